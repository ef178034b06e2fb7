// A chunked request body as it comes from outside, read strictly: never a crash
// or over-read, the same framing however the bytes arrive, a body that ends
// only at its blank line and takes no byte past it, one that reaches the cap
// unended refused there, and any body sent in chunks read back whole, with the
// bytes after it left for what follows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "server/ChunkedBody.h"

namespace {

constexpr size_t Cap = 64 * 1024;

struct Outcome {
    bool Done, Failed;
    size_t Used;
    std::string Body;
};

Outcome readAll(std::string_view in, size_t piece) {
    irt::server::ChunkedBody body(Cap);
    size_t used = 0;
    for (size_t at = 0; at < in.size() && !body.Done() && !body.Failed(); at += piece) {
        std::string_view part = in.substr(at, piece);
        size_t n = body.Feed(part);
        FUZZ_CHECK(n <= part.size());
        used += n;
        // Bytes are left over only once the body has ended (or failed).
        FUZZ_CHECK(n == part.size() || body.Done() || body.Failed());
    }
    FUZZ_CHECK(used == body.Sent());
    return {body.Done(), body.Failed(), used, body.Done() ? body.Body() : std::string()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    Outcome whole = readAll(bytes, bytes.size() + 1);
    size_t piece = 1 + (Size ? Data[0] % 13 : 0);
    Outcome pieces = readAll(bytes, piece);
    FUZZ_CHECK(whole.Done == pieces.Done && whole.Failed == pieces.Failed && whole.Body == pieces.Body);
    // A body that has neither ended nor failed has taken every byte, and fewer
    // than the cap: at the cap it is refused at once.
    FUZZ_CHECK(whole.Done || whole.Failed || (whole.Used == bytes.size() && bytes.size() < Cap));
    if (whole.Done) {
        FUZZ_CHECK(whole.Used == pieces.Used && whole.Used <= bytes.size());
        FUZZ_CHECK(whole.Used >= 5 && bytes.substr(whole.Used - 4, 4) == "\r\n\r\n");
        FUZZ_CHECK(whole.Body.size() < whole.Used);
    }
    // The input as the body of a lawful chunked request, followed by a request
    // of its own: read back whole, and not one byte of what follows is taken.
    std::string framed = irt::server::EncodeChunked(bytes, piece * 7);
    if (framed.size() < Cap) {
        Outcome back = readAll(framed + "GET / HTTP/1.1\r\n\r\n", piece);
        FUZZ_CHECK(back.Done && back.Used == framed.size() && back.Body == bytes);
    }
    return 0;
}
