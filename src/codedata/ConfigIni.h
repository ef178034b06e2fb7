#pragma once
// The settings file "config.ini": its keys and defaults. The user's copy in the
// per-user settings folder is read when it exists, else the one shipped in the
// program folder; a change goes to the user's copy, which starts as the shipped
// file. The file is opened anew for every access; a missing file gives every
// default and writing creates it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

namespace irt {

struct IntSetting {
    const char* Section;
    const char* Key;
    int32_t Default;
};
struct BoolSetting {
    const char* Section;
    const char* Key;
    bool Default;
};
struct TextSetting {
    const char* Section;
    const char* Key;
    const char* Default;
};

// UI language number, 1-based; 0 (or beyond the languages) means language 1.
inline constexpr IntSetting CfgLang{"Config", "lang", 0};
// Characters left out of model search keys, as hexadecimal digit pairs (space, "-", ".").
inline constexpr TextSetting CfgIgnore{"Config", "ignore", "202D2E"};
// Skip the key-data area when reading a remote of the IR family.
inline constexpr BoolSetting CfgIgnoreKey{"Config", "IgnoreKey", true};
inline constexpr BoolSetting CfgAutoIdentify{"Config", "AutoIdentify", false};
// The code-database browser's filters search while the user types.
inline constexpr BoolSetting CfgAutoSearch{"Config", "AutoSearch", false};
// Brand filters match the start of a brand name instead of any part.
inline constexpr BoolSetting CfgBrandLeft{"Config", "BrandLeft", true};
// Device-type lists follow the main window's current page.
inline constexpr BoolSetting CfgTypeByPage{"Config", "TypeByPage", false};
// List index of the last model chosen, IR family and USB family.
inline constexpr IntSetting CfgModelIdx{"Config", "ModelIdx", 0};
inline constexpr IntSetting CfgModelUSBIdx{"Config", "ModelUSBIdx", 0};
// Connect directly, without a proxy.
inline constexpr BoolSetting CfgDirect{"Config", "direct", true};
inline constexpr TextSetting CfgProxyServer{"Config", "proxySvr", ""};
// The key is spelled "proxtPort" in every installed config.ini.
inline constexpr IntSetting CfgProxyPort{"Config", "proxtPort", 8000};
inline constexpr TextSetting CfgProxyPortText{"Config", "proxtPort", "8000"};
// Program date shown in the About box.
inline constexpr TextSetting CfgAppDate{"Config", "AppDate", "19/06/2017"};
// Do not ask when the remote's model differs from the chosen one.
inline constexpr BoolSetting CfgNoModelQuestion{"mimi", "igxh", false};

// Date of the installed copy of each file the update site lists: one key per file
// name, empty when missing; the About box shows the date of "keysData.rif" with a
// default of its own.
inline constexpr const char* UpdateInfoSection = "updateinfo";
inline constexpr TextSetting CfgKeysDataDate{"updateinfo", "keysData.rif", "2016-11-15"};

// The user's "config.ini" (below UserConfigPath), where changes are written.
std::string ConfigIniFile();
// The settings, read from the user's copy, else from AppPath "config.ini".
IniFile ConfigIni();

// The print header texts "\data\print.ini" [Print]: the user's copy in the
// settings folder, else the shipped one. Key names match without regard to case.
inline constexpr TextSetting PrintCompany{"Print", "company", ""};
inline constexpr TextSetting PrintAddress{"Print", "address", ""};
inline constexpr TextSetting PrintContact{"Print", "contact", ""};
IniFile PrintIni();

int32_t ReadSetting(const IntSetting& S);
bool ReadSetting(const BoolSetting& S);
std::string ReadSetting(const TextSetting& S);
// False when the user's config.ini cannot be written (the caller tells the user).
bool WriteSetting(const IntSetting& S, int32_t Value);
bool WriteSetting(const BoolSetting& S, bool Value);
bool WriteSetting(const TextSetting& S, std::string_view Value);

} // namespace irt
