#pragma once
// The protocol block of the IR-family memory image: a compact description of a
// protocol's timing (carrier, symbols, literal mark/space pairs) with the string
// of element codes the remote walks when it sends, and the key data that carry
// the values differing from key to key. Durations are stored in device ticks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ShortString.h"
#include "protocol/IRDecoding.h"
#include "protocol/IrTypes.h"
#include "protocol/ProtocolTree.h"

namespace irt {

// Device tick in microseconds: chip type 5 has its own clock.
long double IrTickMicros(uint8_t ChipType);
// Microseconds to ticks: rounded halves to even, made non-negative.
int64_t IrTicks(int64_t Micros, long double Tick);
// A tick value as stored: a low byte of 0 becomes 1 (the remote reads 0 as an end mark).
uint32_t IrStoredTicks(uint32_t Ticks);
// The carrier divisor of byte 2 before it is cut to its low byte; 0 for no carrier.
int64_t IrCarrierDivisor(int32_t Carrier, uint8_t ChipType);

// One key of a protocol group.
struct TGSKeyValue {
    int32_t Slot = 0;  // device page of the key
    int32_t KeyId = 0; // the key's code
    TInt64Arr Values;
    TSSByteArray KeyData;
};

// One protocol and the keys of the code set that use it.
struct TAnlsysStru {
    int32_t LibIndex = -1; // in the builder's local protocol list
    ShortString<8> PID;
    uint8_t ParamCount = 0;
    TSSByteArray Block;
    int32_t KeyCount = 0;
    std::vector<uint8_t> DigitCounts;
    std::vector<bool> SameFlags; // per user parameter: every key has the same value
    std::vector<TGSKeyValue> Keys;
};
using TAnlsyDataLists = std::vector<TAnlsysStru>;

// One entry of the element list the block encoder builds before it writes codes.
struct TTransCodeRec {
    bool IsData = false;
    bool Special = false; // data: sent on request; literal: its text holds alternatives
    bool InRepeatFrame = false;
    uint8_t FrameIndex = 0;
    bool InBlock = false; // the value is stored once in the block's value area
    uint8_t DigitCount = 0;
    int32_t Period = 0;
    std::string Durations;
    uint8_t Ordinal = 0;
    int64_t Value = 0;
};

// Results of BuildProtocolBlock below 1. -1 and -2 are the format's own refusals;
// the others refuse what would not fit the block's fields instead of cutting it.
namespace irblock {
inline constexpr int32_t NotExpressible = -1;  // no symbol-kind code, bad symbols or alternatives
inline constexpr int32_t TooFewSymbols = -2;
inline constexpr int32_t TooLong = -3;         // block longer than 255 bytes
inline constexpr int32_t TooManyCodes = -4;    // more than 255 code bytes
inline constexpr int32_t TooManyPairs = -5;    // more than 64 distinct mark/space pairs
inline constexpr int32_t TickOverflow = -6;    // a duration beyond its 16- or 20-bit tick field
inline constexpr int32_t BadDigitCount = -7;   // a data element's digit count is not a usable number
inline constexpr int32_t EncodeFailed = -8;    // the engine could not encode the protocol
inline constexpr int32_t BadReference = -9;    // a copy of a frame or element that does not exist
inline constexpr int32_t BadCarrier = -10;     // the carrier divisor does not fit its byte
inline constexpr int32_t ValueTooWide = -11;   // a value of more than 32 bits
inline constexpr int32_t SymbolTooLong = -12;  // a symbol of more values than its field holds
inline constexpr int32_t ValueNotInBlock = -13; // a value the block reads that neither block nor key data hold
} // namespace irblock
// The reason behind a result of BuildProtocolBlock or BuildProtocolKeyData.
std::string IrBlockErrorText(int32_t Code);

// Key-data bytes a block's codes read: one per data code (0x8n). Block starts
// after its length byte; 0 when its code count or codes lie beyond it.
size_t IrBlockKeyDataBytes(std::span<const uint8_t> Block);

// Encodes View (possibly a rescaled copy) as a block for Group (at least one key).
// Result: the block length (23 or more), or a negative code of irblock.
// Engine is the builder's own decoder.
int32_t BuildProtocolBlock(TIRDecoding& Engine, TMyTeeView& View, const TAnlsysStru& Group, TSSByteArray& Block,
                           int32_t& SymbolCount, int32_t& BitsPerDigit, bool& Flip, bool Symbol3Moved,
                           uint8_t ChipType);
// Fills KeyData of every key of Group from the library's own protocol View.
// Result 0, or a negative code of irblock.
int32_t BuildProtocolKeyData(TIRDecoding& Engine, TMyTeeView& View, bool Symbol3Moved, bool Flip,
                             int32_t SymbolCount, int32_t BitsPerDigit, TAnlsysStru& Group);

} // namespace irt
