#include "platform/AppPaths.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/ExePath.h"

namespace irt {

std::string AppPath = GetExePath();

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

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
            if (equalsNoCase(it->path().filename().string(), comp)) {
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
