/*
 * Hands out the build-time name, version and date as C strings, and resolves the program's own
 * path through /proc/self/exe.
 */
#include "platform/ProgramInfo.h"

#include <filesystem>
#include <system_error>

#include "ProgramVersion.h"

namespace irt {

const char* ProgramName() { return IRT_PROGRAM_NAME; }

const char* ProgramVersionText() { return IRT_VERSION_TEXT; }

const char* ProgramBuildDate() { return IRT_BUILD_DATE; }

std::string ProgramFile() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

} // namespace irt
