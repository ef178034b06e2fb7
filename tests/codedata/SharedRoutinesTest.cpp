/*
 * Checks shared helpers against fixed cases. They convert text to hex digits and back, turn dash
 * dates into slash dates, and read a file's version text.
 */
#include <gtest/gtest.h>

#include "codedata/SharedRoutines.h"
#include "platform/ProgramInfo.h"
#include "support/TempDir.h"

using namespace irt;

// Each case is checked both ways, two upper-case digits per byte. The last text is built with an
// explicit length of 3 so its leading zero byte is kept.
TEST(HexText, BytesToDigitPairsAndBack) {
    struct Case {
        std::string text;
        const char* hex;
    };
    const Case cases[] = {
        {"", ""},
        {" -.", "202D2E"},
        {"\xD6\xD0", "D6D0"},
        {std::string("\0\x7F\xFF", 3), "007FFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToHexText(c.text), c.hex);
        EXPECT_EQ(HexTextToStr(c.hex), c.text) << c.hex;
    }
}

// Only whole digit pairs are read. One bad pair turns the entire result into the marker text. A
// lone trailing character is dropped before any check, so "202DZ" decodes only "202D".
TEST(HexText, OddDigitsAndBadPairs) {
    struct Case {
        const char* hex;
        std::string text;
    };
    const Case cases[] = {
        {"2D2", "-"},    // an odd last digit is dropped
        {"2", ""},
        {"2d2e", "-."},  // lower-case digits are digits too
        {"GG", "-. "},   // not hexadecimal: the marker text
        {"202DZZ", "-. "}, // the whole result, not only the bad pair
        {"2 2D", "-. "},
        {"202DZ", " -"}, // the odd last character is never looked at
    };
    for (const auto& c : cases) EXPECT_EQ(HexTextToStr(c.hex), c.text) << c.hex;
}

// Only exactly three dash-separated parts are reversed, whatever they hold, so "a-b-c" becomes
// "c/b/a". Every other input comes back unchanged.
TEST(DashDateToSlashDate, ReversesExactlyThreeParts) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"2016-11-15", "15/11/2016"},
        {"2016-11", "2016-11"},
        {"2016", "2016"},
        {"", ""},
        {"2016-11-15-01", "2016-11-15-01"},
        {"19/06/2017", "19/06/2017"},
        {"a-b-c", "c/b/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(DashDateToSlashDate(c.in), c.out) << c.in;
}

// Only the running program's file yields a version. A two-byte file, a missing path and an empty
// path all give empty text.
TEST(GetFileVersionText, OnlyTheProgramCarriesAVersion) {
    irt::test::TempDir dir;
    std::string other = dir.write("other.exe", "MZ");
    EXPECT_EQ(GetFileVersionText(ProgramFile()), ProgramVersionText());
    EXPECT_EQ(GetFileVersionText(other), "");
    EXPECT_EQ(GetFileVersionText(dir.file("missing.exe")), "");
    EXPECT_EQ(GetFileVersionText(""), "");
}
