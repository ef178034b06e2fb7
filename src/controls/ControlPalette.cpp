#include "controls/ControlPalette.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace irt {

namespace {

std::string convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::string(in);
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
        if (errno == E2BIG) break;
        // Skip a byte that does not convert (or a cut-off sequence at the end).
        ++src;
        --srcLeft;
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

} // namespace

QString FromCp936(std::string_view Text) {
    return QString::fromStdString(convert("UTF-8", "GBK", Text));
}

std::string ToCp936(const QString& Text) {
    return convert("GBK", "UTF-8", Text.toStdString());
}

} // namespace irt
