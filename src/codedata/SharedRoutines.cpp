/*
 * Small stateless text and lookup helpers; the integer and version helpers defer to the config
 * reader and the program-info module, the rest work only on their arguments.
 */
#include "codedata/SharedRoutines.h"

#include <filesystem>
#include <system_error>

#include "codedata/ConfigIni.h"
#include "platform/IntText.h"
#include "platform/ProgramInfo.h"

namespace irt {

int32_t ReadConfigInt(std::string_view Section, std::string_view Key) {
    // Zero is the default returned for a missing or non-integer value.
    return ConfigIni().ReadInteger(Section, Key, 0);
}

std::string StrToHexText(std::string_view Text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Text.size() * 2);
    for (char c : Text) {
        auto b = static_cast<unsigned char>(c);
        // High nibble first, so byte 255 becomes "FF" and byte 10 becomes "0A".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string HexTextToStr(std::string_view Text) {
    std::string out;
    // The bound i + 1 < size stops before an unpaired last digit.
    for (size_t i = 0; i + 1 < Text.size(); i += 2) {
        int hi = HexDigitValue(Text[i]), lo = HexDigitValue(Text[i + 1]);
        if (hi < 0 || lo < 0) return "-. ";
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string DashDateToSlashDate(std::string_view Text) {
    size_t first = Text.find('-');
    if (first == std::string_view::npos) return std::string(Text);
    size_t second = Text.find('-', first + 1);
    // Exactly two dashes are required; "1-2" and "1-2-3-4" both come back as given.
    if (second == std::string_view::npos || Text.find('-', second + 1) != std::string_view::npos)
        return std::string(Text);
    std::string out(Text.substr(second + 1));
    out += '/';
    out += Text.substr(first + 1, second - first - 1);
    out += '/';
    out += Text.substr(0, first);
    return out;
}

std::string GetFileVersionText(const std::string& FileName) {
    std::error_code ec;
    // The error_code overloads turn filesystem failures into an empty result instead of an
    // exception.
    if (FileName.empty() || !std::filesystem::exists(FileName, ec)) return "";
    std::string self = ProgramFile();
    // Only the running program's own file reports a version; any error from equivalent also counts
    // as no match.
    if (self.empty() || !std::filesystem::equivalent(FileName, self, ec) || ec) return "";
    return ProgramVersionText();
}

} // namespace irt
