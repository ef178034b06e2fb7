#pragma once
// The program folder, the user's own folders, and the mapping of Windows-style
// data paths onto real files.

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

// The shipped data beside the program stay read-only; every file the program
// writes for its user goes to one of two per-user folders, and a reader takes the
// user's copy when there is one, else the shipped file.

// The per-user folder for the data the program writes (key-id maps, alias files,
// user database, history), with a trailing '/': $XDG_DATA_HOME/<program>/, else
// ~/.local/share/<program>/. Tests point it at a fixture folder.
extern std::string UserDataPath;
// The per-user folder for settings, with a trailing '/': $XDG_CONFIG_HOME/<program>/,
// else ~/.config/<program>/. Tests point it at a fixture folder.
extern std::string UserConfigPath;
// Both as the environment gives them now (a relative XDG setting is ignored).
std::string DefaultUserDataPath();
std::string DefaultUserConfigPath();

// Where a file the user may have rewritten is read from: the user's copy when it
// exists, else the shipped file below AppPath.
std::string ResolveUserReadPath(std::string_view WinPath);
// The same with the shipped file below Base (a program folder given by a test).
std::string ResolveUserReadPathIn(std::string_view Base, std::string_view WinPath);
// Where the user's copy of a file is written, below UserDataPath; the folders on the
// way are created (mode 0700 for the ones made here). Empty when they cannot be made.
std::string ResolveUserWritePath(std::string_view WinPath);
// The same for settings files, below UserConfigPath.
std::string ResolveUserConfigReadPath(std::string_view WinPath);
std::string ResolveUserConfigWritePath(std::string_view WinPath);

// Creates Folder and the missing folders above it; each one made here is private
// to the user (0700), folders that exist keep their permissions. True when Folder
// is a folder afterwards.
bool MakeUserFolders(const std::string& Folder);

} // namespace irt
