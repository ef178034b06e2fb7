/*
 * Finds the running program's folder by resolving /proc/self/exe, falling back to "./" when that
 * link cannot be read.
 */
#include "platform/ExePath.h"

#include <filesystem>
#include <system_error>

namespace irt {

std::string GetExePath() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    std::string dir = exe.parent_path().string();
    if (dir.empty() || dir.back() != '/') dir.push_back('/');
    return dir;
}

} // namespace irt
