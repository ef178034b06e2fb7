/*
 * Tests the model-list and settings code behind the model choice and configure dialogs. Model rows
 * are filtered by USB family and model id. Applying a model record fills the shared CurrCodeInfo
 * and stores the list index in the config file. Configure values go out to and back from the
 * stored settings, and are applied to the search globals at start-up and on OK. Help-document, web
 * and mail links are checked for what they accept. ProgramFolder gives each test its own program
 * folder, and tests that change globals put them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codedata/ConfigIni.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "device/HidUsbManager.h"
#include "support/TempDir.h"
#include "platform/AppPaths.h"
#include "ui/dialogs/ConfigureValues.h"
#include "ui/dialogs/ModelChoice.h"
#include "ui/SafeLinks.h"
#include "ui/UiFixtures.h"

namespace irt::test {
namespace {

TEST(ModelList, FamilyAndFilter) {
    // OwnKeyModel takes a model id, a USB family, a key count and page names, as the checks at
    // 64-68 show; here records 0 and 2 share id 1, and only record 1 is of family 1.
    TMyModelRecords recs{OwnKeyModel(1, 0, 2, {"A"}), OwnKeyModel(2, 1, 2, {"A"}), OwnKeyModel(1, 0, 3, {"B"}),
                         OwnKeyModel(3, 0, 2, {"A"})};
    // Each case lists which record indexes survive. Non-USB keeps the family-0 records 0, 2 and 3.
    // Filter {1} keeps the id-1 records 0 and 2. Filter {2} matches only record 1, which is USB,
    // so the non-USB list is empty.
    struct Case {
        bool Usb;
        std::vector<int32_t> Filter;
        std::vector<int32_t> Indexes;
    } cases[] = {
        {false, {}, {0, 2, 3}}, {true, {}, {1}}, {false, {1}, {0, 2}}, {false, {2}, {}}, {true, {2, 3}, {1}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> got;
        for (const TModelRow& r : ModelListRows(recs, c.Usb, c.Filter)) got.push_back(r.Index);
        EXPECT_EQ(got, c.Indexes);
    }
    // The result is a row position, not a record index: id 3 is record 3, the third row of [0, 2,
    // 3]. An absent id gives -1.
    EXPECT_EQ(RowOfModelId(ModelListRows(recs, false), 3), 2);
    EXPECT_EQ(RowOfModelId(ModelListRows(recs, false), 9), -1);
    EXPECT_TRUE(UsbModeFromArguments({"USB"}));
    EXPECT_FALSE(UsbModeFromArguments({"ir"}));
    // Only the first argument counts; a later "usb" does not switch USB mode on.
    EXPECT_FALSE(UsbModeFromArguments({"x", "usb"}));
    EXPECT_FALSE(UsbModeFromArguments({}));
}

// A model is applied whole for either family, whether its picture loads or not.
TEST(ApplyModel, EachFamilyWholeWithOrWithoutPicture) {
    struct Case {
        uint8_t Family;
        bool Picture;
        const char* Key;
    } cases[] = {{0, false, "ModelIdx"}, {1, false, "ModelUSBIdx"}, {0, true, "ModelIdx"}};
    for (const Case& c : cases) {
        ProgramFolder folder;
        TMyModelRecord m = OwnKeyModel(0x0A3F, c.Family, 4, {"TV", "SAT"});
        if (c.Picture) {
            m.Data = {0xFF, 0xD8, 0x00}; // not a decodable picture: the model still applies
            m.PictureSize = int32_t(m.Data.size());
            m.DataSize = m.PictureSize;
        }
        // Set to a non-zero value so that check 69 proves applying the model resets the page
        // source.
        CurrCodeInfo.Source[1] = 2;
        // 7 is the list index written to ModelIdx for family 0 and to ModelUSBIdx for family 1.
        TAppliedModel shown = ApplyModelRecord(CurrCodeInfo, m, 7);
        EXPECT_EQ(shown.HasPicture, c.Picture);
        // The hot-map name carries the model id as four hex digits.
        EXPECT_NE(shown.HotMapFile.find("Model0A3F.hmt"), std::string::npos);
        EXPECT_EQ(CurrCodeInfo.ModelId, 0x0A3F);
        EXPECT_EQ(CurrCodeInfo.PageCount, 2);
        EXPECT_EQ(CurrCodeInfo.NetKeys.size(), 4u);
        EXPECT_EQ(CurrCodeInfo.KeySlots[1].size(), 4u);
        EXPECT_EQ(CurrCodeInfo.UsbFamily, c.Family);
        EXPECT_EQ(CurrCodeInfo.Source[1], 0);
        EXPECT_EQ(ConfigIni().ReadInteger("Config", c.Key, -1), 7);
    }
}

TEST(ConfigureValues, DefaultsAndRoundTrip) {
    ProgramFolder folder;
    // The argument is the current language number; the index shown is one less, so 2 gives 1.
    TConfigureValues v = LoadConfigureValues(2);
    EXPECT_TRUE(v.Direct);
    EXPECT_TRUE(v.ProxyServer.empty());
    EXPECT_TRUE(v.ProxyPort.empty());
    EXPECT_EQ(v.LanguageIndex, 1);
    EXPECT_TRUE(v.IgnoreKey);
    EXPECT_FALSE(v.AutoIdentify);
    EXPECT_EQ(v.IgnoreChars, " -.");
    EXPECT_FALSE(v.AutoSearch);
    EXPECT_TRUE(v.BrandLeft);
    EXPECT_FALSE(v.TypeByPage);

    v.Direct = false;
    v.ProxyServer = "proxy.local";
    v.ProxyPort = "3128";
    // -1 means no language chosen and is stored as 0.
    v.LanguageIndex = -1;
    v.IgnoreChars = "_";
    v.Address = "Street 1";
    v.AutoIdentify = true;
    ASSERT_TRUE(SaveConfigureValues(v));
    EXPECT_FALSE(ReadSetting(CfgDirect));
    EXPECT_EQ(ReadSetting(CfgProxyPort), 3128);
    EXPECT_EQ(ReadSetting(CfgLang), 0);
    // Ignored characters are stored as hex byte pairs; '_' is 0x5F.
    EXPECT_EQ(ReadSetting(CfgIgnore), "5F");
    // The print keys are one key whatever their letter case.
    EXPECT_EQ(PrintIni().ReadString("Print", "Address", ""), "Street 1");
    TConfigureValues back = LoadConfigureValues(1);
    EXPECT_FALSE(back.Direct);
    EXPECT_EQ(back.ProxyServer, "proxy.local");
    EXPECT_EQ(back.IgnoreChars, "_");
    EXPECT_EQ(back.Address, "Street 1");
    EXPECT_TRUE(back.AutoIdentify);
}

TEST(ConfigureValues, BadIgnoreTextShowsTheFallback) {
    ProgramFolder folder;
    // "ZZ" is not hex, so the stored text cannot be decoded and the load falls back.
    WriteSetting(CfgIgnore, "ZZ");
    EXPECT_EQ(LoadConfigureValues(1).IgnoreChars, "-. ");
}

// Search keys of the loaded models built with the given ignored characters.
std::vector<ShortString<48>> SearchKeysWith(std::string_view Ignore) {
    // A value copy, so building keys here leaves FactoryDb's own keys untouched for the
    // comparisons.
    TMDFYFile db = FactoryDb.RemoteDb();
    BuildModelSearchKeys(Ignore, db);
    return db.SearchKeys;
}

// Start-up takes the stored search settings; an OK of the settings dialog takes
// its language and search settings, rebuilding the keys only for new characters.
TEST(ConfigureValues, StartAndOkTakeTheSearchSettings) {
    ProgramFolder folder;
    ASSERT_EQ(FactoryDb.LoadRemoteDb(std::string(IRT_DATA_DIR) + "/remote.db"), RemoteDbOk);
    ASSERT_FALSE(FactoryDb.RemoteDb().Models.empty());
    // These are the globals the settings code writes. ScopedValue restores two of them at scope
    // end, and 162-163 restore the other two by hand.
    ScopedValue<std::string> ignore{IgnoreChars, ""};
    const bool savedIgnoreKey = IgnoreKey;
    IgnoreKey = false;
    ScopedValue<bool> identify{AutoIdentify, false};
    const uint8_t savedLanguage = LanguageNumber;
    LanguageNumber = 1;

    // "2D" is the hex form of '-'.
    WriteSetting(CfgIgnore, "2D");
    WriteSetting(CfgAutoIdentify, true);
    LoadSearchSettings();
    EXPECT_EQ(IgnoreChars, "-");
    EXPECT_TRUE(IgnoreKey);
    EXPECT_TRUE(AutoIdentify);
    // The stored characters must also have rebuilt the loaded models' search keys.
    EXPECT_EQ(FactoryDb.RemoteDb().SearchKeys, SearchKeysWith("-"));

    TConfigureValues v = LoadConfigureValues(LanguageNumber);
    v.LanguageIndex = 1;
    v.IgnoreChars = " ";
    v.IgnoreKey = false;
    v.AutoIdentify = false;
    ApplyConfigureValues(v);
    EXPECT_EQ(LanguageNumber, 2);
    EXPECT_EQ(IgnoreChars, " ");
    EXPECT_FALSE(IgnoreKey);
    EXPECT_FALSE(AutoIdentify);
    EXPECT_EQ(FactoryDb.RemoteDb().SearchKeys, SearchKeysWith(" "));

    // No language chosen keeps the current one; the same characters keep the keys.
    FactoryDb.BuildModelSearchKeys("");
    v.LanguageIndex = -1;
    ApplyConfigureValues(v);
    EXPECT_EQ(LanguageNumber, 2);
    EXPECT_EQ(FactoryDb.RemoteDb().SearchKeys, SearchKeysWith(""));
    LanguageNumber = savedLanguage;
    IgnoreKey = savedIgnoreKey;
}

TEST(SafeLinks, OnlyWhatTheyClaimToBe) {
    ProgramFolder folder;
    // Two documents inside Help and one file outside it, to check that paths cannot leave the
    // folder.
    std::filesystem::create_directories(folder.root() + "Help/sub");
    std::ofstream(folder.root() + "Help/help.pdf") << "x";
    std::ofstream(folder.root() + "Help/sub/usb.pdf") << "x";
    std::ofstream(folder.root() + "secret.txt") << "x";
    EXPECT_TRUE(HelpDocumentPath("help.pdf"));
    EXPECT_TRUE(HelpDocumentPath("sub\\usb.pdf"));
    // Rejected: empty, missing, escaping with either separator, absolute, or naming a folder.
    for (const char* bad : {"", "missing.pdf", "..\\secret.txt", "../secret.txt", "/etc/passwd", "sub"})
        EXPECT_FALSE(HelpDocumentPath(bad)) << bad;

    // Surrounding spaces are trimmed and an upper-case scheme is kept as written.
    EXPECT_EQ(WebLink(" https://example.com/a "), "https://example.com/a");
    EXPECT_EQ(WebLink("HTTP://example.com"), "HTTP://example.com");
    // Only http-style links with a host and no spaces pass.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "example.com", "http://", "http://a b"})
        EXPECT_FALSE(WebLink(bad)) << bad;
    // The mailto: prefix is added only when it is not already there.
    EXPECT_EQ(MailLink("me@example.com"), "mailto:me@example.com");
    EXPECT_EQ(MailLink("mailto:me@example.com"), "mailto:me@example.com");
    for (const char* bad : {"", "a b@c", "me@example.com?attach=/etc/passwd", "x&y"}) EXPECT_FALSE(MailLink(bad)) << bad;
}

} // namespace
} // namespace irt::test
