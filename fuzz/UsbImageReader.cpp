// The USB-family image reader on arbitrary bytes, as a whole image and as a body
// behind a valid info block; then a round trip of an image built from the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "FuzzFixtures.h"
#include "codedata/CodeSet.h"
#include "device/DeviceRecords.h"
#include "device/UsbImageBuilder.h"
#include "device/UsbImageReader.h"
#include "protocol/ProtocolLibrary.h"

using namespace irt;

namespace {

using namespace irt::fuzz;

TMyClientGsList& library() { return NecLibrary(); }

TCurrCodeInfo codeSet() {
    TMyModelRecord m = SmallModel(1);
    m.Keys[19].KeyType = MacroKeyType;
    m.DoublePages = (m.KeyCount % 2) == 0;
    return EditedCodeSet(m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::span<const uint8_t> input(Data, Size);
    {
        TCurrCodeInfo out = codeSet();
        ReadUsbRemoteImage(input, out, library(), [](int32_t, uint16_t) { return false; });
    }
    {
        uint8_t info[InfoBlockSize] = {};
        for (size_t p = 0; p < 8; ++p) info[27 + p] = 1;
        TCurrCodeInfo out = codeSet();
        ParseUsbRemoteImage({1, 1, 1}, input, info, out, library());
    }
    // Round trip: keys with values from the input.
    TCurrCodeInfo in = codeSet();
    PutInputKeys(in, Data, Size);
    TUsbBuildError error;
    if (!BuildUsbRemoteImage(in, library(), error)) return 0;
    TCurrCodeInfo out = codeSet();
    if (!ReadUsbRemoteImage(in.Image, out, library(), {})) std::abort();
    // Slot 19 is a macro definition without a macro on page 0.
    if (!SameInputKeys(in, out, 19)) std::abort();
    return 0;
}
