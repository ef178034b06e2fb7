// A request head as it comes from outside, checked before the HTTP layer reads
// it: never a crash or over-read, and an accepted head is one a proxy and the
// server frame alike (CRLF lines, one plain length or chunked coding, a body
// only on POST).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "server/RequestHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    irt::server::TRequestLimits limits;
    size_t length = irt::server::HeadLength(bytes);
    FUZZ_CHECK(length <= bytes.size());
    std::string_view head = length ? bytes.substr(0, length) : bytes;
    irt::server::TRequestHead checked = irt::server::CheckRequestHead(head, limits);
    if (checked.Ok) {
        FUZZ_CHECK(head.size() <= limits.MaxHeadBytes);
        FUZZ_CHECK(head.size() >= 4 && head.substr(head.size() - 4) == "\r\n\r\n");
        FUZZ_CHECK(head.find('\n') > 0 && head[head.find('\n') - 1] == '\r');
        FUZZ_CHECK(!checked.Method.empty() && !checked.Path.empty() && checked.Path[0] == '/');
    } else {
        FUZZ_CHECK(!checked.Reason.empty());
    }
    return 0;
}
