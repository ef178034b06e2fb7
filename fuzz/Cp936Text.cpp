// Stored text from outside, turned to UTF-8 and back: no over-read, the lenient
// forms never fail, and what decodes strictly encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Cp936Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string_view text(reinterpret_cast<const char*>(Data), Size);
    if (auto utf8 = irt::Cp936ToUtf8(text)) {
        if (irt::Cp936ToUtf8Lenient(text) != *utf8) std::abort();
        if (irt::Utf8ToCp936(*utf8) != text) std::abort();
    }
    if (auto cp936 = irt::Utf8ToCp936(text)) {
        if (irt::Cp936ToUtf8(*cp936) != text) std::abort();
    }
    // What the lenient decoder gives is valid UTF-8 that code page 936 can hold.
    if (!irt::Utf8ToCp936(irt::Cp936ToUtf8Lenient(text))) std::abort();
    (void)irt::Utf8ToCp936Lenient(text);
    return 0;
}
