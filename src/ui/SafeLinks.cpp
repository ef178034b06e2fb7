/*
 * Checks addresses before anything opens them. Each checker trims its input and returns either the
 * address to open or nullopt. OpenLinkOrSay takes that result, passes it to the caller's opener,
 * and shows a message naming the trimmed address when there is no link or opening fails.
 */
#include "ui/SafeLinks.h"

#include <algorithm>
#include <filesystem>

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

// Bytes up to the space (0x20) and DEL count as blank or control; bytes of 0x80 and above, such as
// those of code page 936 characters, do not.
bool HasBlankOrControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCaseAscii(s.substr(0, prefix.size()), prefix);
}

} // namespace

std::optional<std::string> HelpDocumentPath(std::string_view Name) {
    namespace fs = std::filesystem;
    std::string name = TrimBlanks(Name);
    if (name.empty()) return std::nullopt;
    std::error_code ec;
    // weakly_canonical resolves ".." and symbolic links in the existing part of each path, so the
    // folder test below compares real locations.
    const fs::path folder = fs::weakly_canonical(fs::path(ResolveAppPath("Help")), ec);
    if (ec) return std::nullopt;
    const fs::path file = fs::weakly_canonical(fs::path(ResolveAppPath("Help\\" + name)), ec);
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    auto rel = file.lexically_relative(folder);
    // A file outside the folder gives a relative path that starts with "..", e.g. folder
    // "/app/Help" and file "/app/x.txt" give "../x.txt"; an empty result means the two paths share
    // no root.
    if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return std::nullopt;
    return file.string();
}

std::optional<std::string> WebLink(std::string_view Address) {
    std::string a = TrimBlanks(Address);
    if (HasBlankOrControl(a)) return std::nullopt;
    for (std::string_view scheme : {"http://", "https://"})
        if (StartsWithNoCase(a, scheme) && a.size() > scheme.size()) return a;
    return std::nullopt;
}

std::optional<std::string> MailLink(std::string_view Address) {
    std::string a = TrimBlanks(Address);
    if (a.empty() || HasBlankOrControl(a) || a.find_first_of("?&") != std::string::npos) return std::nullopt;
    // A prefix already present is removed so it is not doubled; "mailto:" alone leaves nothing and
    // is refused below.
    if (StartsWithNoCase(a, "mailto:")) a = a.substr(7);
    if (a.empty()) return std::nullopt;
    return "mailto:" + a;
}

bool OpenLinkOrSay(const std::optional<std::string>& Link, std::string_view Address, int32_t FailText,
                   const std::function<bool(const std::string&)>& Open) {
    constexpr int32_t TxtMessageCaption = 10;
    // Open runs only on a checked link; an empty Open counts as a failure and leads to the
    // message.
    if (Link && Open && Open(*Link)) return true;
    ShowMessageBox(GetLangText(FailText, TrimBlanks(Address)), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
    return false;
}

} // namespace irt
