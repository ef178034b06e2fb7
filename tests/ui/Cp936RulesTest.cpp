// Filters and look-ups on code page 936 texts: a double-byte character is one
// character, whatever its trail byte looks like.

#include <gtest/gtest.h>

#include "codedata/KeyNameLibrary.h"
#include "platform/AsciiCase.h"
#include "ui/browser/BrowserRules.h"
#include "ui/editors/AliasGrid.h"
#include "ui/editors/KeyChoice.h"
#include "ui/editors/PageFill.h"

namespace irt {
namespace {

// Double-byte characters whose trail bytes are the ASCII letters 'b' and 'a'.
const std::string TrailB = "\xB0\x62", TrailA = "\xC4\x61";

TEST(Cp936Rules, BrandsTypedAsShownAreFound) {
    const std::string brand = TrailB + "TV" + TrailA;
    EXPECT_TRUE(SharedBrandPasses(brand, PrepareFilter(brand), true));
    EXPECT_TRUE(SharedBrandPasses(brand, PrepareFilter(TrailB), false));
    EXPECT_TRUE(BrandPasses(brand, PrepareFilter(brand + ""), true));
    EXPECT_TRUE(MatchNameIgnoring(TrailB + "x-1", PrepareFilter(TrailB + "X1"), "-"));
}

TEST(Cp936Rules, IgnoredCharactersLeaveDoubleByteCharactersWhole) {
    // 'a' and 'b' are ignored: the characters ending in those bytes stay.
    const std::string name = "a" + TrailA + "-" + TrailB;
    EXPECT_TRUE(MatchNameIgnoring(name, PrepareFilter(TrailA + TrailB), "ab-"));
    EXPECT_FALSE(MatchNameIgnoring(name, PrepareFilter("\xC4\xB0"), "ab-"));
    // An ignored double-byte character goes as a whole.
    EXPECT_TRUE(MatchNameIgnoring("X" + TrailA + "Y", "XY", TrailA));
}

TEST(Cp936Rules, CaseFoldsOnlySingleByteLetters) {
    struct Case {
        std::string In, Upper, Lower;
    };
    const Case cases[] = {
        {"ab", "AB", "ab"},
        {TrailB + "b", TrailB + "B", TrailB + "b"},
        {"X" + TrailA, "X" + TrailA, "x" + TrailA},
        {"\xB0", "\xB0", "\xB0"},      // a lead byte at the end stands alone
        {"\xB0\x7F" "a", "\xB0\x7F" "A", "\xB0\x7F" "a"}, // 0x7F is no trail byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUpperAscii(c.In), c.Upper) << c.In;
        EXPECT_EQ(ToLowerAscii(c.In), c.Lower) << c.In;
    }
    EXPECT_TRUE(EqualsNoCaseAscii("x" + TrailB, "X" + TrailB));
    EXPECT_FALSE(EqualsNoCaseAscii(TrailB, "\xB0\x42"));
}

// Aliases (14 bytes) and library names (13 bytes) are cut between characters.
TEST(Cp936Rules, NamesAreCutBetweenCharacters) {
    std::string eight;
    for (int i = 0; i < 8; ++i) eight += TrailA;
    TIRKeyNameItem aliases(1);
    TAliasRows rows(1);
    rows[0].Item = 0;
    rows[0].Cells[1] = "a" + eight;
    RowsToAliases(rows, aliases);
    EXPECT_EQ(aliases[0].Names[1].view(), "a" + eight.substr(0, 12));
    TKeyNameItemsG library;
    ASSERT_TRUE(AddToLibrary(library, "b" + eight));
    EXPECT_EQ(library.back(), "B" + eight.substr(0, 12));
    // The key selector's label and a copied key's name.
    const std::string ten = eight + TrailA + TrailA;
    EXPECT_EQ(RemoteLabel(ten, "M1"), ten.substr(0, 18) + "M1");
    EXPECT_EQ(CopiedKeyName("a" + ten + ten, "X"), "a" + (ten + ten).substr(0, 30));
}

} // namespace
} // namespace irt
