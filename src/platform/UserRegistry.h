#pragma once
// Stands in for the machine registry: string values in a per-user settings file
// (mode 0600) in the XDG config folder. A key path ("SOFTWARE\Vantor") is a
// section of the file, a value name a key in it; both match without regard to
// ASCII letter case, as registry names do.

#include <string>
#include <string_view>

namespace irt {

// DefaultUserConfigPath() + "registry.ini": $XDG_CONFIG_HOME (or ~/.config)
// + "/<program name>/registry.ini".
std::string DefaultRegistryFile();
// The file in use: the one set below, else the default.
std::string RegistryFile();
// Points the registry at another file (tests); an empty path restores the default.
void SetRegistryFile(std::string Path);

// Creates the key when missing and writes the value. False when the file cannot
// be written, or when a name or the value holds a line break (or the value name
// an "=", the key path a "]"), which the file could not keep apart.
bool WriteRegString(std::string_view KeyPath, std::string_view ValueName, std::string_view Value);
// The value; empty when the key or the value is missing. Reading creates nothing.
std::string ReadRegString(std::string_view KeyPath, std::string_view ValueName);

} // namespace irt
