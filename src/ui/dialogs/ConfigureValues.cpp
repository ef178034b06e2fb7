/*
 * Moves the settings dialog's values between the settings files and the running program.
 * LoadConfigureValues reads config.ini and the print settings with their defaults,
 * CheckConfigureValues vets the proxy entries, and SaveConfigureValues writes everything back.
 * LoadSearchSettings and ApplyConfigureValues set the globals IgnoreChars, IgnoreKey, AutoIdentify
 * and LanguageNumber, and rebuild the factory database's model search keys.
 */
#include "ui/dialogs/ConfigureValues.h"

#include "codedata/ConfigIni.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/SharedRoutines.h"
#include "codedata/UiTexts.h"
#include "device/HidUsbManager.h"
#include "platform/IntText.h"
#include "protocol/DurationText.h"

namespace irt {

int32_t CheckConfigureValues(const TConfigureValues& Values) {
    if (Values.Direct) return 0;
    if (TrimBlanks(Values.ProxyServer).empty()) return TxtProxyServerMissing;
    const std::string port = TrimBlanks(Values.ProxyPort);
    int32_t n = 0;
    // At most five digits keeps the text below 100000 before conversion. "8080" passes, "080"
    // reads as 80, "123456" and "80a" fail, and "0" fails the n < 1 test.
    const bool digits = !port.empty() && port.size() <= 5 &&
                        port.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || !TryStrToInt(port, n) || n < 1 || n > 65535) return TxtProxyPortRange;
    return 0;
}

TConfigureValues LoadConfigureValues(uint8_t LanguageNumber) {
    TConfigureValues v;
    IniDocument config = ConfigIni().Load();
    auto readBool = [&](const BoolSetting& s) { return config.ReadBool(s.Section, s.Key, s.Default); };
    v.Direct = readBool(CfgDirect);
    v.ProxyServer = config.ReadString(CfgProxyServer.Section, CfgProxyServer.Key, "");
    v.ProxyPort = config.ReadString(CfgProxyPortText.Section, CfgProxyPortText.Key, "");
    // LanguageNumber 0 gives -1, which shows no language selected.
    v.LanguageIndex = int32_t(LanguageNumber) - 1;
    // The ignored characters are stored as hexadecimal text and converted here to the characters
    // themselves.
    v.IgnoreChars = HexTextToStr(config.ReadString(CfgIgnore.Section, CfgIgnore.Key, CfgIgnore.Default));
    v.AutoSearch = readBool(CfgAutoSearch);
    v.BrandLeft = readBool(CfgBrandLeft);
    v.TypeByPage = readBool(CfgTypeByPage);
    v.IgnoreKey = readBool(CfgIgnoreKey);
    v.AutoIdentify = readBool(CfgAutoIdentify);
    IniDocument print = PrintIni().Load();
    v.Company = print.ReadString(PrintCompany.Section, PrintCompany.Key, "");
    v.Address = print.ReadString(PrintAddress.Section, PrintAddress.Key, "");
    v.Contact = print.ReadString(PrintContact.Section, PrintContact.Key, "");
    return v;
}

bool SaveConfigureValues(const TConfigureValues& v) {
    bool ok = WriteSetting(CfgDirect, v.Direct);
    // Each write comes before "&& ok", so a failed write never skips the writes after it; the
    // result is false if any of them failed.
    ok = WriteSetting(CfgProxyServer, v.ProxyServer) && ok;
    ok = WriteSetting(CfgProxyPortText, v.ProxyPort) && ok;
    // No selected language is written as 0.
    ok = WriteSetting(CfgLang, int32_t(LanguageNumberOf(v))) && ok;
    ok = WriteSetting(CfgIgnore, StrToHexText(v.IgnoreChars)) && ok;
    ok = WriteSetting(CfgAutoSearch, v.AutoSearch) && ok;
    ok = WriteSetting(CfgBrandLeft, v.BrandLeft) && ok;
    ok = WriteSetting(CfgTypeByPage, v.TypeByPage) && ok;
    ok = WriteSetting(CfgIgnoreKey, v.IgnoreKey) && ok;
    ok = WriteSetting(CfgAutoIdentify, v.AutoIdentify) && ok;
    IniFile print = PrintIni();
    ok = print.WriteString(PrintCompany.Section, PrintCompany.Key, v.Company) && ok;
    ok = print.WriteString(PrintAddress.Section, PrintAddress.Key, v.Address) && ok;
    ok = print.WriteString(PrintContact.Section, PrintContact.Key, v.Contact) && ok;
    return ok;
}

void LoadSearchSettings() {
    IgnoreChars = HexTextToStr(ReadSetting(CfgIgnore));
    IgnoreKey = ReadSetting(CfgIgnoreKey);
    AutoIdentify = ReadSetting(CfgAutoIdentify);
    // Keys are built only when there are ignored characters; an empty set builds none.
    if (!IgnoreChars.empty()) FactoryDb.BuildModelSearchKeys(IgnoreChars);
}

void ApplyConfigureValues(const TConfigureValues& Values) {
    if (const uint8_t language = LanguageNumberOf(Values); language != 0) LanguageNumber = language;
    // The keys are rebuilt only on a change, including a change to an empty set.
    if (Values.IgnoreChars != IgnoreChars) {
        IgnoreChars = Values.IgnoreChars;
        FactoryDb.BuildModelSearchKeys(IgnoreChars);
    }
    IgnoreKey = Values.IgnoreKey;
    AutoIdentify = Values.AutoIdentify;
}

} // namespace irt
