// What a read from the remote gives, split and applied to a code set. The first
// byte picks the family (bit 0: USB) and the double pages (bit 1), the next two
// the key data offset (low byte first); the rest is the read data.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzFixtures.h"
#include "codedata/CodeSet.h"
#include "device/ReadBack.h"

using namespace irt;
using namespace irt::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 3) return 0;
    const bool usb = (Data[0] & 1) != 0;
    const bool doublePages = (Data[0] & 2) != 0;
    const uint32_t keyDataOffset = uint32_t(Data[1] | Data[2] << 8);
    const std::span<const uint8_t> read(Data + 3, Size - 3);
    TReadData split;
    if (!SplitReadData(read, usb, doublePages, keyDataOffset, split)) return 0;
    TMyModelRecord model = SmallModel(usb ? 1 : 0);
    model.DoublePages = doublePages;
    TCurrCodeInfo info = EditedCodeSet(model);
    // Odd code ids come from the factory set, even ones are not there.
    ApplyReadBack(info, split, [](TCurrCodeInfo&, int32_t, uint16_t Id) { return (Id & 1) != 0; }, NecLibrary());
    return 0;
}
