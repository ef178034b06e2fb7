#pragma once
// The USB-family function block: for one protocol, its carrier, the timer values
// of its symbols and literal timing lists, and the string of codes that tells the
// remote, element by element, what to send. Also the fixed block and key data of
// the remote's built-in no-carrier code "PID0119".

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/IrTypes.h"
#include "protocol/ProtocolTree.h"

namespace irt {

// Results of BuildFunctionBlock below 0: the protocol cannot be encoded.
namespace usbblock {
inline constexpr int32_t Symbol2WithoutSymbol3 = -1;
inline constexpr int32_t TooFewSymbols = -2;
// The protocol needs more than the block's fields can hold (a count, position,
// timer value or code that would overflow its width), or its texts do not parse.
inline constexpr int32_t BeyondFormat = -3;

// Block bytes (after the length byte the image puts in front).
inline constexpr size_t StateCount = 0, LayoutByte = 1, CarrierA = 2, CarrierB = 3, DigitWidth = 4,
                        CodeCount = 5, RepeatFirst = 6, RepeatEnd = 7, KeyBytesBeforeRepeat = 8, CodesPos = 9,
                        Pos10 = 10, Pos11 = 11, Pos12 = 12, Header = 13;
// Codes: 0x00..0x1F timing list, 0x25 alternatives, 0x40/0x41 fill, 0xC0.. data.
inline constexpr uint8_t AltCode = 0x25, FillFirstGroup = 0x40, FillOtherGroup = 0x41, DataCode = 0xC0,
                         SpecialDataCode = 0xE0;
// The remote reads a list code's low five bits and a data code's low four.
inline constexpr size_t MaxTimingLists = 32;
inline constexpr int32_t MaxDataDigits = 16;
inline constexpr size_t MaxCodes = 255;
// The image stores the block with a one-byte length (the block length - 1).
inline constexpr size_t MaxBlockLength = 256;
} // namespace usbblock

// Digit width of a symbol count: 1 for 2 symbols, 2 for 3-4, 3 for 5-8, 4 for 9-16.
int32_t UsbDigitWidth(int32_t SymbolCount);

// View is a copy of the group's protocol (its symbol 3 may be moved into an
// empty symbol 2 here). Returns the block length, or a usbblock result below 0
// with Error naming the reason.
int32_t BuildFunctionBlock(TMyTeeView& View, int32_t& SymbolCount, int32_t& FillCorrection, TSSByteArray& Block,
                           std::string* Error = nullptr);

// "PID0119": the fixed function block (with its length byte) and 16 bytes of key
// data per key, from each key's first two values.
inline constexpr size_t Pid0119KeyBytes = 16;
void BuildPid0119Block(const std::vector<TInt64Arr>& Keys, TSSByteArray& FunctionBlock, TSSByteArray& KeyData);
bool IsPid0119(std::string_view Pid);

} // namespace irt
