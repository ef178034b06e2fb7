// The IR-family image reader on arbitrary bytes, as a whole image and as a body
// behind a header that names two groups; then a round trip of an image built
// from the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzFixtures.h"
#include "codedata/CodeSet.h"
#include "device/DeviceRecords.h"
#include "device/IrImageBuilder.h"
#include "device/IrImageReader.h"

using namespace irt;
using namespace irt::fuzz;

namespace {

TCurrCodeInfo codeSet() { return EditedCodeSet(SmallModel(0)); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const TSSByteArray input(Data, Data + Size);
    {
        TCurrCodeInfo out = codeSet();
        ReadIrRemoteImage(input, out, NecLibrary(), [](int32_t, uint16_t) { return false; });
    }
    {
        TSSByteArray header(IrHeaderSize, 0);
        header[29] = 2;
        for (size_t p = 0; p < 4; ++p) header[15 + p] = 1;
        TCurrCodeInfo out = codeSet();
        ParseIrRemoteImage({1, 292}, input, header, out, NecLibrary());
    }
    // Round trip: keys with values from the input.
    TCurrCodeInfo in = codeSet();
    PutInputKeys(in, Data, Size);
    if (!BuildIrRemoteImage(in, NecLibrary(), IrImageDecoder()).ok()) return 0;
    TCurrCodeInfo out = codeSet();
    if (ReadIrRemoteImage(in.Image, out, NecLibrary(), {}) != IrReadStatus::Ok) std::abort();
    if (!SameInputKeys(in, out)) std::abort();
    return 0;
}
