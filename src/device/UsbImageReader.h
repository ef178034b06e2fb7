#pragma once
// Reads a USB-family image back into the key slots: each key's record gives its
// group and key data, the group's function block is played with those data into
// the key's infrared wave, and the wave is decoded with the protocol that the
// image's protocol list names. Every position, count and length taken from the
// image is checked against it before use.

#include <cstdint>
#include <functional>
#include <span>

#include "codedata/CodeSet.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

// Plays a function block (as stored after its length byte, without its sum) with
// one key's data: Wave gets durations in microseconds, Tolerance the decoding
// tolerance the block's timing asks for (starting from Tolerance as given).
// False when the block or the data are malformed.
bool RebuildUsbKeyWave(std::span<const uint8_t> Block, std::span<const uint8_t> KeyData, UserStrArray& Wave,
                       double& Tolerance);

// Fills the key slots of the pages that the image holds keys for and that no
// factory code set fills (CodeId -1). Body is the image body up to the info
// block, Info the 47-byte info block, Pids the protocol numbers. False when some
// key's wave did not decode or the image is malformed.
bool ParseUsbRemoteImage(const TIRWORDArry& Pids, std::span<const uint8_t> Body, std::span<const uint8_t> Info,
                         TCurrCodeInfo& CodeSet, TMyClientGsList& Library);

// The number of key records page Page of a body holds; -1 when the page is not
// in the body or its table or a record passes the body's end.
int32_t CountUsbKeyRecords(std::span<const uint8_t> Body, size_t Page);

// Whether each page of a body holds the key records the info block counts for
// it, and no more pages than an image can hold are counted.
bool UsbKeyCountsMatch(std::span<const uint8_t> Body, std::span<const uint8_t> Info);

// The parts of a whole image as the builder writes it (wrapper and body).
struct TUsbImagePieces {
    std::span<const uint8_t> Body; // up to the info block
    std::span<const uint8_t> Info;
    std::span<const uint8_t> Text;
    TIRWORDArry Pids;
    std::span<const uint8_t> Trailer;
};
// False when the wrapper, the trailer's positions or the info block do not hold.
bool SplitUsbImage(std::span<const uint8_t> Image, TUsbImagePieces& Pieces);

// Fills a model page from the factory code set with the given slot code; true
// when it did. The factory database is connected by the caller.
using TUsbFactoryFill = std::function<bool(int32_t Page, uint16_t SlotCode)>;

// A whole image read back: the factory pages through Factory (pages whose slot
// code names one), the brand and model text, then the other pages' keys. False
// as ParseUsbRemoteImage, or when the image does not split.
bool ReadUsbRemoteImage(std::span<const uint8_t> Image, TCurrCodeInfo& CodeSet, TMyClientGsList& Library,
                        const TUsbFactoryFill& Factory);

} // namespace irt
