#pragma once
// The program folder and the mapping of Windows-style data paths onto real files.

#include <string>
#include <string_view>

namespace irt {

// The program's folder with a trailing '/'; tests point it at a fixture folder.
extern std::string AppPath;

// Maps a relative Windows-style path ("data\sys02.lib", "\data\print.ini") below
// Base onto a real path, matching each component without regard to ASCII letter
// case. Components that do not exist yet keep the spelling given, so the result
// also serves for files about to be created.
std::string ResolvePathIn(std::string_view Base, std::string_view WinPath);
// The same below AppPath.
std::string ResolveAppPath(std::string_view WinPath);

} // namespace irt
