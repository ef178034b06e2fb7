/*
 * Opens the user's settings and print files, falling back to the shipped copies, and reads or
 * writes one typed setting per call, opening config.ini anew each time.
 */
#include "codedata/ConfigIni.h"

#include "platform/AppPaths.h"

namespace irt {

std::string ConfigIniFile() { return ResolvePathIn(UserConfigPath, "config.ini"); }

IniFile ConfigIni() { return IniFile::UserCopy(ConfigIniFile(), ResolveAppPath("config.ini")); }

IniFile PrintIni() {
    return IniFile::UserCopy(ResolvePathIn(UserConfigPath, "print.ini"), ResolveAppPath("data\\print.ini"));
}

// Every read builds a fresh IniFile, so a change made elsewhere shows at the next read. The
// setting's default is returned when the key is absent.
int32_t ReadSetting(const IntSetting& S) { return ConfigIni().ReadInteger(S.Section, S.Key, S.Default); }

bool ReadSetting(const BoolSetting& S) { return ConfigIni().ReadBool(S.Section, S.Key, S.Default); }

std::string ReadSetting(const TextSetting& S) { return ConfigIni().ReadString(S.Section, S.Key, S.Default); }

// The result is the IniFile write's own result, so false passes straight to the caller.
bool WriteSetting(const IntSetting& S, int32_t Value) { return ConfigIni().WriteInteger(S.Section, S.Key, Value); }

bool WriteSetting(const BoolSetting& S, bool Value) { return ConfigIni().WriteBool(S.Section, S.Key, Value); }

bool WriteSetting(const TextSetting& S, std::string_view Value) {
    return ConfigIni().WriteString(S.Section, S.Key, Value);
}

} // namespace irt
