#pragma once
// The memory image of an IR-family remote: every device page of the code set in
// one image, keys grouped by protocol, one protocol block per group, one key
// record per key with a protocol. The builder has an engine instance of its own
// so that encoding here never disturbs the shared decoder's settings.

#include <cstdint>
#include <string>
#include <vector>

#include "codedata/CodeSet.h"
#include "device/IrProtocolBlock.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

// One key slot of one page.
struct TIRVantorKey {
    uint8_t KeyId = 0;       // the key's code
    int32_t GroupIndex = -1; // in the build's local protocol list; -1: no protocol
    TInt64Arr Values;
};
using TIRVantorKeys = std::vector<TIRVantorKey>;

struct TIRVantorKSrc {
    int32_t PageCount = 0;
    int32_t KeyCount = 0; // keys per page
    std::vector<TIRVantorKeys> Pages;
};

// The header describes at most this many pages.
inline constexpr int32_t IrImagePageSlots = 4;
inline constexpr size_t IrImageBufferSize = 20240;
inline constexpr size_t IrBitmapSize = 14;
inline constexpr int32_t IrBitmapKeys = 112;
// Positions the remote sees are image positions plus this.
inline constexpr int32_t IrAddressShift = 16;
inline constexpr const char* IrTestCodeText = "ABCD";
inline constexpr const char* IrTestProtocol = "PID0051";

enum class IrBuildStatus {
    Ok,
    NoProtocolKeys, // no key of any page has a protocol
    GroupFailed,    // a protocol could not be encoded
    TooManyPages,   // more pages than the header has room for
    ImageTooLarge,  // the image or a field of its layout overflows
    NoTestProtocol, // the test image's protocol is not in the library
};

struct TIrBuildResult {
    IrBuildStatus Status = IrBuildStatus::Ok;
    std::string Message; // for a message box ("Unknown error founded", PID + " error!", ...)
    std::string Reason;  // what exactly failed
    // Assigned keys the image does not hold (a raw wave no protocol can be made for).
    TKeySlotRefs LeftOut;
    bool ok() const { return Status == IrBuildStatus::Ok; }
};

// The image builder's own engine.
TIRDecoding& IrImageDecoder();

// Builds the image of Info into Info.Image from Library (read only). On failure
// Info.Image keeps what it held.
TIrBuildResult BuildIrRemoteImage(TCurrCodeInfo& Info, const TMyClientGsList& Library, TIRDecoding& Engine);
// The same on CurrCodeInfo, ProtocolLibrary and the builder's engine.
TIrBuildResult BuildIrRemoteImage();

// Encodes one group: the block from a copy of its protocol (symbols edited,
// carrier-less protocols rescaled), then the key data. 0 or a code of irblock;
// IrRefusedProtocol for the protocol the remote cannot send.
inline constexpr int32_t IrRefusedProtocol = -100;
int32_t EncodeImageProtocol(TIRDecoding& Engine, TMyClientGsList& LocalList, TAnlsysStru& Group, uint8_t ChipType);

// Rescales a protocol without carrier for the remote (carrier 33,623 Hz, time
// unit 1). False when a rewritten text would not fit its field.
bool RescaleWithoutCarrier(TMyTeeView& View);

// Lays the image out; returns its length, or 0 with Error set.
int32_t AssembleIrRemoteImage(const TCurrCodeInfo& Info, const TIRVantorKSrc& Keys, const TAnlsyDataLists& Groups,
                              const std::vector<uint8_t>& KeyCodes, uint8_t BaseCode, TSSByteArray& Image,
                              std::string& Error);

} // namespace irt
