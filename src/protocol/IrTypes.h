#pragma once
// The program-wide dynamic array types and the small records that travel with pulse lists.

#include <cstdint>
#include <string>
#include <vector>

namespace irt {

// Pulse list: signed durations in tenths of a microsecond, marks positive, spaces negative.
using UserStrArray = std::vector<int32_t>;
using TWaveGroupData = std::vector<UserStrArray>;
using TStrArray = std::vector<std::string>;
using TSSByteArray = std::vector<uint8_t>;
using TInt64Arr = std::vector<int64_t>;
using TIRIntegerArr = std::vector<int32_t>;
using TIRWORDArry = std::vector<uint16_t>;
using TIRDWORDArry = std::vector<uint32_t>;

// One unpacked mark/space pair, tenths of a microsecond (space negative).
struct TIRWaveStru {
    int64_t Mark = 0;
    int64_t Space = 0;
    bool operator==(const TIRWaveStru&) const = default;
};
using TIRWaveStruArr = std::vector<TIRWaveStru>;

// A learned waveform that has no protocol.
struct TIR_RawWave {
    int32_t Carrier = 0; // Hz
    UserStrArray Durations;
    bool operator==(const TIR_RawWave&) const = default;
};
using TIR_RawWaves = std::vector<TIR_RawWave>;

// A labelled stretch of a generated pulse list.
struct TWaveSpitItem {
    enum : uint8_t { KindFrame = 0, KindElement = 1, KindDigit = 2 };
    int32_t FirstIndex = 0; // inclusive
    int32_t LastIndex = 0;  // inclusive
    uint8_t Kind = 0;
    uint8_t Number = 0;
    std::string Name; // at most 12 characters
    int64_t Value = 0;
    uint8_t BitCount = 0;
    bool operator==(const TWaveSpitItem&) const = default;
};
using TWaveSpitList = std::vector<TWaveSpitItem>;

// The "x" fill duration: fills up to the frame period.
constexpr int32_t FillDuration = 16777215;

} // namespace irt
