#pragma once
// Reading an IR-family memory image back: each key of the pages that hold no
// factory code set is found by the page bitmap, its wave is rebuilt from the
// protocol block and key data and decoded with the protocol the image names,
// so that the key slots get their protocols and values back. Every position,
// count and length taken from the image is checked before it is used.

#include <cstdint>
#include <functional>
#include <span>

#include "codedata/CodeSet.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

// Rebuilds a key's wave (microseconds, marks positive) from its group's block
// (without the length byte) and its key record. Tolerance starts at the caller's
// value and is adjusted for short or long symbols. LibraryView gives the symbols
// of a 16-symbol protocol. Empty for a block it cannot read.
UserStrArray RebuildIrKeyWave(std::span<const uint8_t> Block, std::span<const uint8_t> Record,
                              const TMyTeeView* LibraryView, uint8_t ChipType, double& Tolerance);

// Fills the key slots of the pages without a factory code set. Body is the image
// from position 32 up to the end of the key records. False when the wave of some
// key did not decode, or when the image is malformed.
bool ParseIrRemoteImage(const TIRWORDArry& Pids, const TSSByteArray& Body, std::span<const uint8_t> Header,
                        TCurrCodeInfo& Info, TMyClientGsList& Library);
bool ParseIrRemoteImage(const TIRWORDArry& Pids, const TSSByteArray& Body, std::span<const uint8_t> Header,
                        TCurrCodeInfo& Info);

// Fills page Page from the factory database by its code id (setting the page's
// CodeId); false when the database has no such code set.
using IrFactoryPageFiller = std::function<bool(int32_t Page, uint16_t CodeId)>;

enum class IrReadStatus {
    Ok,
    Malformed,      // header seal, positions or sums do not hold
    KeysNotDecoded, // some key's wave did not decode with its protocol
};

// A whole image as the builder lays it out: factory pages through Factory (may be
// empty), brand and model texts, then the keys (ParseIrRemoteImage).
IrReadStatus ReadIrRemoteImage(const TSSByteArray& Image, TCurrCodeInfo& Info, TMyClientGsList& Library,
                               const IrFactoryPageFiller& Factory);

} // namespace irt
