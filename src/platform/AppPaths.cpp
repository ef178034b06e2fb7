#include "platform/AppPaths.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/ExePath.h"

namespace irt {

std::string AppPath = GetExePath();

namespace {

std::vector<std::string> components(std::string_view p) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : p) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

} // namespace

std::string ResolvePathIn(std::string_view Base, std::string_view WinPath) {
    namespace fs = std::filesystem;
    fs::path cur(Base);
    for (const std::string& comp : components(WinPath)) {
        if (comp == "." ) continue;
        fs::path exact = cur / comp;
        std::error_code ec;
        if (comp == ".." || fs::exists(exact, ec)) {
            cur = exact;
            continue;
        }
        fs::path match;
        for (fs::directory_iterator it(cur, ec), end; !ec && it != end; it.increment(ec)) {
            if (EqualsNoCaseAscii(it->path().filename().string(), comp)) {
                match = it->path();
                break;
            }
        }
        cur = match.empty() ? exact : match;
    }
    return cur.string();
}

std::string ResolveAppPath(std::string_view WinPath) { return ResolvePathIn(AppPath, WinPath); }

} // namespace irt
