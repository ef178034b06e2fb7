/*
 * Keeps the path of the file behind the registry functions under a mutex, so the file can be
 * switched while other threads read it. String values are written and read through IniFile on that
 * path. Each call looks the path up again, so a switch applies from the next call on.
 */
#include "platform/UserRegistry.h"

#include <filesystem>
#include <mutex>

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

namespace irt {

namespace {

std::mutex pathLock;
std::string overridePath;

} // namespace

std::string DefaultRegistryFile() { return DefaultUserConfigPath() + "registry.ini"; }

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
    // The folder is created before every write, because the default file sits under the user's
    // config folder, which may not exist yet. A failure here returns false before the file is
    // opened.
    if (!MakeUserFolders(std::filesystem::path(file).parent_path().string())) return false;
    // Quoted, so that blanks at either end and quotes of the value itself survive.
    std::string quoted = "\"" + std::string(Value) + "\"";
    return IniFile(file, 0600).WriteString(KeyPath, ValueName, quoted);
}

std::string ReadRegString(std::string_view KeyPath, std::string_view ValueName) {
    return IniFile(RegistryFile()).ReadString(KeyPath, ValueName, "");
}

} // namespace irt
