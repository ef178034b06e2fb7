#pragma once
#include <string>

namespace irt {
// The folder of the running program with a trailing '/'.
std::string GetExePath();
} // namespace irt
