// An upload body as the server reads it, and the hexadecimal check code: the
// header read from a body comes back equal when a body is built from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/ShareRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    irt::Bytes body(Data, Data + Size);
    for (bool serviceA : {true, false}) {
        auto h = serviceA ? irt::ReadShareAUpload(body) : irt::ReadShareBUpload(body);
        if (!h) continue;
        irt::Bytes rebuilt = serviceA ? irt::BuildShareAUpload(*h, {}) : irt::BuildShareBUpload(*h, {});
        auto back = serviceA ? irt::ReadShareAUpload(rebuilt) : irt::ReadShareBUpload(rebuilt);
        if (!back || back->AccountName != h->AccountName || back->AccountPassword != h->AccountPassword ||
            back->Model != h->Model || back->ExtraText != h->ExtraText || back->GuestType != h->GuestType)
            std::abort();
    }
    std::string text(body.begin(), body.end());
    if (auto decoded = irt::HexDecodeText(text))
        if (irt::HexDecodeText(irt::HexEncodeText(*decoded)) != decoded) std::abort();
    return 0;
}
