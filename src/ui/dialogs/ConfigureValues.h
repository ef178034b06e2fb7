#pragma once
// What the settings dialog shows and stores: config.ini [Config] and the print
// header texts, read with their defaults and written back together.

#include <cstdint>
#include <string>

namespace irt {

struct TConfigureValues {
    bool Direct = true; // stored for the online clients, which connect without proxy when set
    std::string ProxyServer;
    std::string ProxyPort;
    int32_t LanguageIndex = 0; // 0-based; -1 when none is selected
    bool IgnoreKey = true;
    bool AutoIdentify = false;
    std::string Company, Address, Contact;
    std::string IgnoreChars = " -."; // the characters themselves, not their hexadecimal text
    bool AutoSearch = false;
    bool BrandLeft = true;
    bool TypeByPage = false;
};

constexpr int32_t TxtProxyServerMissing = 247;
constexpr int32_t TxtProxyPortRange = 248;
// Why the values cannot be stored: 0 when they can, else the UI text that says
// why. A proxy needs a server and a port of 1 to 65535; without one nothing is checked.
int32_t CheckConfigureValues(const TConfigureValues& Values);

// The stored values; the language shown is LanguageNumber - 1.
TConfigureValues LoadConfigureValues(uint8_t LanguageNumber);
// Writes every value; false when a settings file could not be written.
bool SaveConfigureValues(const TConfigureValues& Values);

// The search settings the program runs with: the ignored characters (the model
// search keys built with them when there are any), IgnoreKey and AutoIdentify.
// The factory database must be loaded.
void LoadSearchSettings();
// Takes an OK of the dialog into the running program: the chosen language (none
// keeps the current one) and the search settings, rebuilding the model search keys
// only when the ignored characters changed.
void ApplyConfigureValues(const TConfigureValues& Values);

// The language number an OK of the dialog stands for (list index + 1; 0 for none).
inline uint8_t LanguageNumberOf(const TConfigureValues& Values) {
    return Values.LanguageIndex < 0 || Values.LanguageIndex > 254 ? 0 : uint8_t(Values.LanguageIndex + 1);
}

} // namespace irt
