#pragma once
// The three fixed-size records of a protocol tree, stored byte for byte in the
// library files (little-endian, field by field).

#include <array>
#include <cstdint>

#include "platform/ByteIO.h"
#include "platform/ShortString.h"

namespace irt {

struct TProtocolRootRec {
    static constexpr size_t Size = 442;
    uint8_t Reserved0 = 0;
    ShortString<7> PID;
    ShortString<30> Name;
    int32_t Carrier = 0;   // Hz; 1000 or less: no carrier
    uint16_t TimeUnit = 0; // microseconds per symbol unit
    std::array<ShortString<20>, 16> Symbols; // digit values 0..15
    int32_t DigitOrder = 0; // non-zero: least significant digit first
    uint8_t Reserved386 = 0;
    ShortString<54> ChipName;

    void write(ByteWriter& w) const;
    bool read(ByteReader& r);
};

struct TProtocolFrameRec {
    static constexpr size_t Size = 98;
    int32_t Id = 0;
    ShortString<12> Name;
    int32_t SameAsFrame = -1;
    int32_t InverseOfFrame = -1;
    ShortString<30> LastDigit0;
    ShortString<30> LastDigit1;
    int32_t Duration = 0; // microseconds, written by each encoding
    uint8_t NoLastDigitAlt = 0;
    int32_t Period = 0; // microseconds, up to which an "x" fills
    uint8_t Reserved96 = 0;
    uint8_t IsRepeat = 0;

    void write(ByteWriter& w) const;
    bool read(ByteReader& r);
};

struct TProtocolElementRec {
    static constexpr size_t Size = 136;
    enum : uint8_t { KindOnRequest = 4, KindAutoData = 5, KindNeverParam = 6 };
    int32_t Id = 0;
    ShortString<10> Name;
    ShortString<30> Durations; // literal: microseconds; data element: digit count
    uint8_t IsData = 0;
    int32_t SameAsElement = -1;
    int32_t InverseOfElement = -1;
    ShortString<5> DigitRange;
    uint8_t Kind = 0;
    int64_t Value = 0;
    uint8_t Settable = 0;
    ShortString<60> Expression;
    int32_t Generated = 0; // microseconds, written by each encoding

    void write(ByteWriter& w) const;
    bool read(ByteReader& r);
};

} // namespace irt
