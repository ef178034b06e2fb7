/*
 * Converts text between code page 936 and UTF-8 with iconv, through one helper that the four
 * public functions call with a fixed pair of encodings and a strict or lenient flag. The output
 * buffer doubles whenever iconv runs out of room, and a bad byte either ends the strict conversion
 * or is stepped over.
 */
#include "platform/Cp936Text.h"

#include <iconv.h>

#include <cerrno>

namespace irt {

namespace {

// Converts In; a byte that does not convert (or a sequence cut off at the end)
// fails the strict conversion and is skipped by the lenient one.
std::optional<std::string> convert(const char* To, const char* From, std::string_view In, bool Strict) {
    iconv_t cd = iconv_open(To, From);
    if (cd == iconv_t(-1)) return std::nullopt;
    // Room for half again the input plus eight; 10 input bytes give 23. Too little is no error,
    // since E2BIG below doubles it.
    std::string out(In.size() + In.size() / 2 + 8, '\0');
    char* src = const_cast<char*>(In.data());
    size_t srcLeft = In.size();
    size_t done = 0;
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = out.data() + done;
        size_t dstLeft = out.size() - done;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        done = out.size() - dstLeft;
        if (rc != size_t(-1)) break;
        // Output full: grow and retry from where src stopped; done keeps the bytes already
        // written.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (Strict) {
            ok = false;
            break;
        }
        // An invalid or cut-off sequence: drop one input byte and resume after it.
        ++src;
        --srcLeft;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(done);
    return out;
}

constexpr const char* Cp936 = "CP936";
constexpr const char* Utf8 = "UTF-8";

} // namespace

std::optional<std::string> Cp936ToUtf8(std::string_view Text) { return convert(Utf8, Cp936, Text, true); }
std::optional<std::string> Utf8ToCp936(std::string_view Text) { return convert(Cp936, Utf8, Text, true); }

std::string Cp936ToUtf8Lenient(std::string_view Text) { return convert(Utf8, Cp936, Text, false).value_or(""); }
std::string Utf8ToCp936Lenient(std::string_view Text) { return convert(Cp936, Utf8, Text, false).value_or(""); }

} // namespace irt
