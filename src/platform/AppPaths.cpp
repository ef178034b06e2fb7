#include "platform/AppPaths.h"

#include <cstdlib>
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

namespace {

std::string defaultUserDataPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    return base + "/IrRemoteTool/";
}

} // namespace

std::string UserDataPath = defaultUserDataPath();

std::string ResolveUserReadPath(std::string_view WinPath) {
    std::string user = ResolvePathIn(UserDataPath, WinPath);
    std::error_code ec;
    if (std::filesystem::is_regular_file(user, ec)) return user;
    return ResolveAppPath(WinPath);
}

std::string ResolveUserWritePath(std::string_view WinPath) {
    namespace fs = std::filesystem;
    std::string path = ResolvePathIn(UserDataPath, WinPath);
    fs::path dir = fs::path(path).parent_path();
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return path;
    if (!fs::create_directories(dir, ec) || ec) return {};
    // Only the user reads what the program keeps for them.
    for (fs::path p = dir; p.string().size() + 1 >= UserDataPath.size() && !p.empty(); p = p.parent_path()) {
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (p.string().size() + 1 == UserDataPath.size()) break;
    }
    return path;
}

} // namespace irt
