// zlib streams of the data files: any bytes inflate or are refused within the cap,
// and deflated data inflates back equal.
#include "FuzzSupport.h"
#include "platform/ZStream.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    Bytes out;
    const size_t cap = size_t(1) << 20;
    if (InflateBytes(Data, Size, out, cap)) FUZZ_CHECK(out.size() <= cap);
    const Bytes plain(Data, Data + Size);
    Bytes back;
    FUZZ_CHECK(InflateBytes(DeflateBytes(plain), back));
    FUZZ_CHECK(back == plain);
    return 0;
}
