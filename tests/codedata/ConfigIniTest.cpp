/*
 * Tests how program settings are read from and written to config.ini. Each test points AppPath at
 * a fresh temporary folder, where the shipped file goes, and UserConfigPath at a user-config
 * subfolder inside it. Reads use the user's copy once it exists and otherwise the shipped file,
 * then the built-in defaults. The first write copies the shipped file into the user's folder and
 * changes only there. The language tests also write Data/Language.sil beside the shipped file.
 */
#include <gtest/gtest.h>

#include "codedata/ConfigIni.h"
#include "codedata/UiTexts.h"
#include "codedata/SharedRoutines.h"
#include "platform/AppPaths.h"
#include "support/TempDir.h"

#include <filesystem>

using namespace irt;
using irt::test::ScopedValue;
using irt::test::TempDir;

namespace {

class ConfigIniTest : public ::testing::Test {
protected:
    TempDir dir;
    // ScopedValue sets each path global for the test's life and restores it afterwards; the
    // user-config subfolder is only named, not made, so a test can check that reading creates
    // nothing.
    ScopedValue<std::string> app{AppPath, dir.folder()};
    ScopedValue<std::string> config{UserConfigPath, dir.folder() + "user-config/"};
};

// A language list naming two languages, so only lang values 1 and 2 count as listed.
const char* const TwoLanguages =
    "[Language names]\nLanguage_1=English\nLanguage_2=\xD6\xD0\xCE\xC4\n";

} // namespace

TEST_F(ConfigIniTest, MissingFileGivesEveryDefault) {
    struct B {
        BoolSetting s;
        bool expected;
    };
    for (const B& b : {B{CfgIgnoreKey, true}, B{CfgAutoIdentify, false}, B{CfgAutoSearch, false},
                       B{CfgBrandLeft, true}, B{CfgTypeByPage, false}, B{CfgDirect, true},
                       B{CfgNoModelQuestion, false}})
        EXPECT_EQ(ReadSetting(b.s), b.expected) << b.s.Key;
    struct I {
        IntSetting s;
        int32_t expected;
    };
    for (const I& i : {I{CfgLang, 0}, I{CfgModelIdx, 0}, I{CfgModelUSBIdx, 0}, I{CfgProxyPort, 8000}})
        EXPECT_EQ(ReadSetting(i.s), i.expected) << i.s.Key;
    struct T {
        TextSetting s;
        const char* expected;
    };
    for (const T& t : {T{CfgIgnore, "202D2E"}, T{CfgProxyServer, ""}, T{CfgProxyPortText, "8000"},
                       T{CfgAppDate, "19/06/2017"}, T{CfgKeysDataDate, "2016-11-15"}})
        EXPECT_EQ(ReadSetting(t.s), t.expected) << t.s.Key;
    // The default ignore list is stored as hex text, two digits per character, and reads back as
    // three characters.
    EXPECT_EQ(HexTextToStr(ReadSetting(CfgIgnore)), " -.");
    EXPECT_EQ(ReadConfigInt("Config", "lang"), 0);
    // With no config file the stored lang is 0, and the language number still falls back to 1.
    EXPECT_EQ(ConfiguredLanguageNumber(), 1);
}

TEST_F(ConfigIniTest, WrittenSettingsReadBackFromTheUsersCopy) {
    ASSERT_TRUE(WriteSetting(CfgIgnoreKey, false));
    ASSERT_TRUE(WriteSetting(CfgProxyPort, 3128));
    ASSERT_TRUE(WriteSetting(CfgProxyServer, "proxy.lan"));
    ASSERT_TRUE(WriteSetting(CfgIgnore, StrToHexText(" _")));
    EXPECT_FALSE(ReadSetting(CfgIgnoreKey));
    EXPECT_EQ(ReadSetting(CfgProxyPort), 3128);
    EXPECT_EQ(ReadSetting(CfgProxyPortText), "3128");
    // The section is written as "Config" but found under "CONFIG", so section lookup ignores case.
    EXPECT_EQ(ReadConfigInt("CONFIG", "proxtport"), 3128);
    EXPECT_EQ(ReadSetting(CfgProxyServer), "proxy.lan");
    EXPECT_EQ(HexTextToStr(ReadSetting(CfgIgnore)), " _");
    EXPECT_NE(dir.read("user-config/config.ini").find("[Config]"), std::string::npos);
    EXPECT_EQ(ConfigIniFile(), dir.file("user-config/config.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("config.ini"))); // nothing beside the program
}

TEST_F(ConfigIniTest, TheUsersCopyStartsAsTheShippedFileWhichStaysAsItIs) {
    // The shipped text has a comment line and CRLF endings, so the byte-for-byte checks below show
    // the user's copy keeps everything except the changed value.
    const std::string shipped = "; shipped\r\n[Config]\r\nAppDate=01/02/2020\r\nlang=2\r\n[updateinfo]\r\nkeysData.rif=2020-01-01\r\n";
    dir.write("config.ini", shipped);
    EXPECT_EQ(ReadSetting(CfgLang), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("user-config"))); // reading makes nothing

    ASSERT_TRUE(WriteSetting(CfgLang, 1));
    EXPECT_EQ(dir.read("config.ini"), shipped);
    EXPECT_EQ(dir.read("user-config/config.ini"),
              "; shipped\r\n[Config]\r\nAppDate=01/02/2020\r\nlang=1\r\n[updateinfo]\r\nkeysData.rif=2020-01-01\r\n");
    EXPECT_EQ(ReadSetting(CfgLang), 1);
    EXPECT_EQ(ReadSetting(CfgAppDate), "01/02/2020");
    EXPECT_EQ(ReadSetting(CfgKeysDataDate), "2020-01-01");
    // Later changes to the shipped file no longer show through the user's copy.
    dir.write("config.ini", "[Config]\nlang=2\n");
    EXPECT_EQ(ReadSetting(CfgLang), 1);
}

TEST_F(ConfigIniTest, AFailedWriteIsReported) {
    // A plain file sits where the settings folder would go, so the user's copy cannot be created
    // and both writes must return false.
    dir.write("blocked", "a file where the settings folder should go");
    ScopedValue<std::string> blocked(UserConfigPath, dir.folder() + "blocked/");
    EXPECT_FALSE(WriteSetting(CfgLang, 2));
    EXPECT_FALSE(WriteSetting(CfgProxyServer, "proxy.lan"));
    // The failed write left nothing behind, so the read gives the default 0.
    EXPECT_EQ(ReadSetting(CfgLang), 0);
}

TEST_F(ConfigIniTest, ReadConfigIntGivesZeroForWhatIsNoNumber) {
    dir.write("config.ini", "[Config]\nModelIdx=abc\nModelUSBIdx=12\n");
    // A value that is not a number reads as 0, the same result as a missing section.
    EXPECT_EQ(ReadConfigInt("Config", "ModelIdx"), 0);
    EXPECT_EQ(ReadConfigInt("Config", "ModelUSBIdx"), 12);
    EXPECT_EQ(ReadConfigInt("Nowhere", "ModelUSBIdx"), 0);
}

TEST_F(ConfigIniTest, LanguageFallsBackToOneOutsideTheListedLanguages) {
    struct Case {
        const char* config; // nullptr: no config.ini
        bool languages;     // whether Data\Language.sil lists two languages
        int expected;
    };
    // Only 1 up to the number of listed languages is kept; 258 would become 2 if cut to a byte, so
    // it checks that the full value is compared.
    const Case cases[] = {
        {nullptr, true, 1},
        {"[Config]\n", true, 1},
        {"[Config]\nlang=0\n", true, 1},
        {"[Config]\nlang=1\n", true, 1},
        {"[Config]\nlang=2\n", true, 2},
        {"[Config]\nlang=3\n", true, 1},
        {"[Config]\nlang=-1\n", true, 1},
        {"[Config]\nlang=258\n", true, 1}, // must not wrap to 2 in a byte
        {"[Config]\nlang=x\n", true, 1},
        {"[Config]\nlang=2\n", false, 1},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so no config.ini or language list carries over from an
        // earlier case.
        TempDir d;
        ScopedValue<std::string> app(AppPath, d.folder());
        if (c.config) d.write("config.ini", c.config);
        if (c.languages) d.write("Data/Language.sil", TwoLanguages);
        EXPECT_EQ(ConfiguredLanguageNumber(), c.expected) << (c.config ? c.config : "(none)") << c.languages;
    }
}
