/*
 * Maps Windows-style relative paths onto real files by walking them one component at a time,
 * matching names without regard to ASCII letter case. It also sets up the per-user data and config
 * folders from the XDG variables. Readers prefer the user's copy and fall back to the shipped
 * file. Writers resolve below the user folder and first create the missing parent folders with
 * mode 0700.
 */
#include "platform/AppPaths.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/ExePath.h"
#include "platform/ProgramInfo.h"

namespace irt {

// Set during static initialisation from GetExePath.
std::string AppPath = GetExePath();

namespace {

// Either slash splits, and empty components are dropped. So "\data\\x" gives {"data", "x"}, and a
// leading separator never makes the path absolute.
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
        // ".." is appended as it stands and is not collapsed. A component that exists in the exact
        // spelling given is taken without scanning the folder.
        if (comp == ".." || fs::exists(exact, ec)) {
            cur = exact;
            continue;
        }
        fs::path match;
        // The first entry that matches wins, in the folder's unspecified listing order. An error
        // while listing ends the scan, leaving no match.
        for (fs::directory_iterator it(cur, ec), end; !ec && it != end; it.increment(ec)) {
            if (EqualsNoCaseAscii(it->path().filename().string(), comp)) {
                match = it->path();
                break;
            }
        }
        // With no match the given spelling stays. Later components below a folder that does not
        // exist then find nothing to list, so they keep their spelling too.
        cur = match.empty() ? exact : match;
    }
    return cur.string();
}

std::string ResolveAppPath(std::string_view WinPath) { return ResolvePathIn(AppPath, WinPath); }

namespace {

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    // The passwd entry is tried only when HOME is unset or empty, and "/tmp" is the last resort.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// The XDG base folder named by Variable, else Fallback below the home folder.
std::string xdgFolder(const char* Variable, const char* Fallback) {
    const char* xdg = std::getenv(Variable);
    // An XDG value counts only when it starts with '/'. For example, XDG_DATA_HOME="rel" is
    // ignored in favour of ~/.local/share.
    std::string base = xdg && *xdg == '/' ? std::string(xdg) : homeFolder() + "/" + Fallback;
    return base + "/" + ProgramName() + "/";
}

std::string userReadPath(const std::string& Folder, std::string_view WinPath, std::string_view Base) {
    std::string user = ResolvePathIn(Folder, WinPath);
    std::error_code ec;
    // Only a regular file counts as the user's copy; a folder of that name falls through to Base.
    if (std::filesystem::is_regular_file(user, ec)) return user;
    return ResolvePathIn(Base, WinPath);
}

std::string userWritePath(const std::string& Folder, std::string_view WinPath) {
    std::string path = ResolvePathIn(Folder, WinPath);
    // The parent folder of the resolved path is created, and the path is returned only when that
    // succeeds.
    if (!MakeUserFolders(std::filesystem::path(path).parent_path().string())) return {};
    return path;
}

} // namespace

std::string DefaultUserDataPath() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string DefaultUserConfigPath() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

// Both are computed once at static initialisation, and tests may reassign them afterwards.
std::string UserDataPath = DefaultUserDataPath();
std::string UserConfigPath = DefaultUserConfigPath();

std::string ResolveUserReadPath(std::string_view WinPath) { return userReadPath(UserDataPath, WinPath, AppPath); }
std::string ResolveUserReadPathIn(std::string_view Base, std::string_view WinPath) {
    return userReadPath(UserDataPath, WinPath, Base);
}
std::string ResolveUserWritePath(std::string_view WinPath) { return userWritePath(UserDataPath, WinPath); }
std::string ResolveUserConfigReadPath(std::string_view WinPath) { return userReadPath(UserConfigPath, WinPath, AppPath); }
std::string ResolveUserConfigWritePath(std::string_view WinPath) { return userWritePath(UserConfigPath, WinPath); }

bool MakeUserFolders(const std::string& Folder) {
    namespace fs = std::filesystem;
    if (Folder.empty()) return false;
    // From the top down, so that each folder made here gets its mode as it is
    // made and no folder that already exists is touched.
    fs::path cur;
    // For an absolute Folder the first element is "/", which mkdir refuses with EEXIST and which
    // passes the directory check.
    for (const fs::path& part : fs::path(Folder)) {
        cur /= part;
        // The mode 0700 is still reduced by the umask.
        if (::mkdir(cur.c_str(), 0700) == 0) continue;
        std::error_code ec;
        // A folder that exists may still refuse mkdir with another error (one above
        // it may not be writable); a file in the way is the failure.
        if (!fs::is_directory(cur, ec)) return false;
    }
    return true;
}

} // namespace irt
