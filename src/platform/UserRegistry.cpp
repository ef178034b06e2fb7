#include "platform/UserRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/IniFile.h"
#include "platform/ProgramInfo.h"

namespace irt {

namespace {

std::mutex pathLock;
std::string overridePath;

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

// Creates the settings folder private to the user; folders above it get the
// usual permissions.
bool ensureFolder(const std::filesystem::path& Folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(Folder, ec)) return true;
    std::filesystem::create_directories(Folder.parent_path(), ec);
    return ::mkdir(Folder.c_str(), 0700) == 0 || std::filesystem::is_directory(Folder, ec);
}

} // namespace

std::string DefaultRegistryFile() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative setting.
    if (xdg && *xdg == '/') base = xdg;
    else base = std::filesystem::path(homeFolder()) / ".config";
    return (base / ProgramName() / "registry.ini").string();
}

std::string RegistryFile() {
    std::lock_guard lock(pathLock);
    return overridePath.empty() ? DefaultRegistryFile() : overridePath;
}

void SetRegistryFile(std::string Path) {
    std::lock_guard lock(pathLock);
    overridePath = std::move(Path);
}

bool WriteRegString(std::string_view KeyPath, std::string_view ValueName, std::string_view Value) {
    std::string file = RegistryFile();
    if (!ensureFolder(std::filesystem::path(file).parent_path())) return false;
    // Quoted, so that blanks at either end and quotes of the value itself survive.
    std::string quoted = "\"" + std::string(Value) + "\"";
    return IniFile(file, 0600).WriteString(KeyPath, ValueName, quoted);
}

std::string ReadRegString(std::string_view KeyPath, std::string_view ValueName) {
    return IniFile(RegistryFile()).ReadString(KeyPath, ValueName, "");
}

} // namespace irt
