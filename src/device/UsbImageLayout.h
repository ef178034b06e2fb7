#pragma once
// The byte layout of the USB-family memory image: wrapper, body (page tables,
// function blocks, key records), info block, text, protocol numbers and trailer.

#include <cstdint>
#include <string>
#include <vector>

#include "codedata/CodeSet.h"
#include "device/UsbImageBuilder.h"

namespace irt {

// Info block offsets.
namespace usbinfo {
inline constexpr size_t SlotCodes = 0;   // 8 x u16
inline constexpr size_t PageKinds = 16;  // 8 bytes
inline constexpr size_t TextPos = 24;    // u16
inline constexpr size_t TextLength = 26;
inline constexpr size_t KeyCounts = 27;  // 16 bytes, one per image page
inline constexpr size_t PageCount = 43;
inline constexpr size_t ProtocolCount = 44;
inline constexpr size_t BodySum = 46;
inline constexpr uint16_t NoSlotCode = 0xFFFF;
} // namespace usbinfo

// Trailer offsets.
namespace usbtrailer {
inline constexpr size_t ModelId = 0, InfoPos = 2, OwnPos = 4, ModelIdInverse = 6, TestFlag = 10;
}

inline constexpr uint8_t UsbMacroDelayCodeFirst = 20, UsbMacroDelayCodeLast = 23;
// A macro delay is kept in one byte of 50 ms units; 0 is read as no delay.
inline constexpr uint16_t UsbMacroDelayUnit = 50, UsbMacroDelayMax = 255 * UsbMacroDelayUnit;

// Whether the image keeps the delays of the steps of macro key MacroSlot: only
// the records of a second key set's pages on the macro codes carry them, so a
// model of one key set, an IR-family model or a macro key off those codes
// leaves every delay to the remote.
bool UsbImageKeepsMacroDelays(const TCurrCodeInfo& Info, int32_t MacroSlot);
// A delay such an image keeps exactly: a whole number of units, not 0.
bool UsbMacroDelayFits(uint32_t Milliseconds);

// Everything the layout needs besides the code set.
struct TUsbImageParts {
    TUsbVantorKSrc Keys;
    std::vector<int32_t> CodeMap;    // code c (1..M) -> key position on every page; -1 none; [0] unused
    std::vector<int32_t> GroupOrder; // local protocol index of each group, in group order
    std::vector<TDownData> Groups;   // one per group
    TIRWORDArry PidNumbers;          // one per group
};

// Lays the image out: Image gets wrapper and body, BodyLength the body's length
// (trailer included). False with Error when a field would overflow.
bool AssembleRemoteImage(const TCurrCodeInfo& Info, TUsbImageParts& Parts, TSSByteArray& Image,
                         size_t& BodyLength, std::string& Error);

} // namespace irt
