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

// The per-user folder for every file the program writes for its user, with a
// trailing '/': $XDG_DATA_HOME/IrRemoteTool/, else ~/.local/share/IrRemoteTool/.
// Shipped data beside the program stay read-only. Tests point it at a fixture folder.
extern std::string UserDataPath;
// Where a file the user may have rewritten is read from: the user's copy when it
// exists, else the shipped file below AppPath.
std::string ResolveUserReadPath(std::string_view WinPath);
// Where the user's copy of a file is written, below UserDataPath; the folders on the
// way are created (mode 0700 for the ones made here). Empty when they cannot be made.
std::string ResolveUserWritePath(std::string_view WinPath);

} // namespace irt
