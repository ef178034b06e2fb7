#pragma once
// The USB-family memory image: all device pages of the code set in one image.
// The builder collects the keys of every page, groups them by protocol, has each
// group encoded into a function block and key data, and lays everything out
// behind the image wrapper. It encodes on an engine instance of its own and
// never changes the protocol library.

#include <cstdint>
#include <string>
#include <vector>

#include "codedata/CodeSet.h"
#include "protocol/IRDecoding.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

// One key of one image page.
struct TUsbVantorKey {
    uint8_t KeyId = 0;
    int32_t GroupIndex = -1; // index in the builder's local protocol list
    TInt64Arr Values;
    int32_t Delay = 0; // MacroDelay in units of 50 ms
};
using TUsbVantorKeys = std::vector<TUsbVantorKey>;

struct TUsbVantorKSrc {
    int32_t PageCount = 0; // image pages: the model's, doubled with DoublePages
    int32_t KeyCount = 0;  // keys per image page
    std::vector<TUsbVantorKeys> Pages;
};

// One key of a group.
struct TParaGetGS {
    int32_t GroupIndex = -1;
    uint8_t ParamCount = 0;
    TInt64Arr Values;
};
using TParaGetGSList = std::vector<TParaGetGS>;
using TParaGetGSLists = std::vector<TParaGetGSList>;

// One group's output.
struct TDownData {
    TSSByteArray FunctionBlock; // with its length byte
    uint16_t KeyCount = 0;
    TSSByteArray KeyData; // every key's data, each of the same length
    uint16_t Cursor = 0;
};

enum class UsbBuildFault {
    None,
    NoKeys,            // no key on any page has a protocol
    BadProtocolIndex,  // a slot names a protocol the library does not hold
    GroupFailed,       // a protocol cannot be encoded for the remote
    TooManyPages,      // more pages than the image's info block has entries for
    BeyondFormat,      // a count, length or position would overflow its field
};

struct TUsbBuildError {
    UsbBuildFault Fault = UsbBuildFault::None;
    std::string Text; // the reason, for the caller to show after its own message
};

// Limits of the image.
inline constexpr int32_t UsbMaxModelPages = 8;
inline constexpr int32_t UsbMaxImagePages = 16;
inline constexpr size_t UsbWrapperSize = 8;
inline constexpr size_t UsbMaxBodySize = 0xFFFF;
// The largest image (wrapper included) the remote holds: its last byte may sit at
// address 0x3D00 (with macro keys) or 7920.
inline constexpr size_t UsbImageLimitMacro = 0x3D00 + 1;
inline constexpr size_t UsbImageLimitPlain = 7920 + 1;
size_t UsbImageSizeLimit(bool HasMacroKeys);
bool UsbImageFits(const TSSByteArray& Image, bool HasMacroKeys);

// Builds Info.Image and Info.ImageLength from the slots of Info. False, with the
// image untouched and Error set, when the image cannot be built. LeftOut, when
// given, receives the assigned keys the image does not hold (a raw wave no
// protocol can be made for).
bool BuildUsbRemoteImage(TCurrCodeInfo& Info, const TMyClientGsList& Library, TUsbBuildError& Error,
                         TKeySlotRefs* LeftOut = nullptr);

// One group: the function block (with its length byte) and the key data.
bool BuildGroupImage(const TMyClientGsList& LocalList, TIRDecoding& Decoder, int32_t LibIndex,
                     const TParaGetGSList& Keys, TSSByteArray& FunctionBlock, TSSByteArray& KeyData,
                     std::string& Error);

// The key data of a group. View is a working copy of the protocol (its copy
// elements with a digit range get the range's digit count in their Durations).
bool BuildGroupKeyData(TMyTeeView& View, TIRDecoding& Decoder, int32_t FillCorrection, TSSByteArray& KeyData,
                       const TSSByteArray& FunctionBlock, const TParaGetGSList& Keys, int32_t SymbolCount,
                       bool Symbol3Moved, std::string& Error);

} // namespace irt
