#pragma once
// The program's own name and version, fixed when the build is configured.

#include <string>

namespace irt {

// Short name of the program, also the name of its per-user settings folder.
const char* ProgramName();
// "major.minor.patch.tweak", missing parts 0.
const char* ProgramVersionText();
// "yyyy-mm-dd" (UTC) of the build's configuration.
const char* ProgramBuildDate();
// The running program file; empty when it cannot be found.
std::string ProgramFile();

} // namespace irt
