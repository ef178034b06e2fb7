/*
 * Covers reading a language file in ini layout: the list of language names, an index's local list
 * of names, the name=value lines that translate a form, and the helpers that parse a bracketed
 * index and split text. Each loader reads the file from the folder a TempDir gives; the fixture
 * Sil holds every case in one file.
 */
#include <gtest/gtest.h>

#include "codedata/FormTranslation.h"
#include "support/TempDir.h"

using namespace irt;
using irt::test::TempDir;

namespace {

// Turns each IniValue back into a "Name=Value" line so that whole lists compare as strings.
std::vector<std::string> render(const std::vector<IniValue>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.Name + "=" + l.Value);
    return out;
}

// Language_3 is empty, which ends the names list before "Lost". The sections named
// "<index>_frmCat" hold translations per language index: 2 has no lines, and 3 has only an empty
// value.
const char* const Sil =
    "[Language names]\n"
    "Language_1=English\n"
    "Language_2=Chinese\n"
    "Language_3=\n"
    "Language_4=Lost\n"
    "[Language names_1]\n"
    "Language_1=Yingwen\n"
    "[Language names_2]\n"
    "Language_2=gap before me\n"
    "[0_frmCat]\n"
    "Caption=Remote tool\n"
    "Font.Name=Tahoma\n"
    "Label1.Caption=\n"
    "MyGrid.ColWidths[2]=80\n"
    "[1_frmCat]\n"
    "Caption=\xD2\xA3\xBF\xD8\n"
    "[2_frmCat]\n"
    "[3_frmCat]\n"
    "Label1.Caption=\n"
    "[0_frmEmpty]\n";

} // namespace

TEST(LanguageSil, NamesEndAtTheFirstMissingOrEmptyKey) {
    TempDir dir;
    dir.write("data/LANGUAGE.sil", Sil);
    TStrArray names{"old"};
    // Reading stops at the empty Language_3, so Language_4 is never taken, and the former content
    // "old" is replaced.
    ASSERT_TRUE(LoadLanguageNames(dir.folder(), names));
    EXPECT_EQ(names, (TStrArray{"English", "Chinese"}));
    ASSERT_TRUE(LoadLocalLanguageNames(dir.folder(), 1, names));
    EXPECT_EQ(names, TStrArray{"Yingwen"});
    // No Language_1 in the local section: no names there, so the plain list.
    ASSERT_TRUE(LoadLocalLanguageNames(dir.folder(), 2, names));
    EXPECT_EQ(names, (TStrArray{"English", "Chinese"}));
    ASSERT_TRUE(LoadLocalLanguageNames(dir.folder(), 0, names));
    EXPECT_EQ(names, (TStrArray{"English", "Chinese"}));
}

TEST(LanguageSil, MissingFileLeavesTheListAlone) {
    TempDir dir;
    TStrArray names{"old"};
    EXPECT_FALSE(LoadLanguageNames(dir.folder(), names));
    EXPECT_FALSE(LoadLocalLanguageNames(dir.folder(), 1, names));
    EXPECT_EQ(names, TStrArray{"old"});
    EXPECT_TRUE(FormTranslationLines(dir.folder(), 0, "frmCat").empty());
}

TEST(LanguageSil, WhichLinesTranslateAForm) {
    TempDir dir;
    // The path is spelled in a different letter case than in the first test, and it is still
    // expected to load.
    dir.write("Data/Language.sil", Sil);
    const std::vector<std::string> defaults{"Caption=Remote tool", "Font.Name=Tahoma", "MyGrid.ColWidths[2]=80"};
    struct Case {
        int32_t index;
        const char* form;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, "frmCat", defaults},                         // empty values left out
        {1, "frmCat", {"Caption=\xD2\xA3\xBF\xD8"}},
        {2, "frmCat", defaults},                         // empty section: the default
        {7, "frmCat", defaults},                         // missing section: the default
        {3, "frmCat", {}},                               // a line, though empty: no default
        {0, "frmEmpty", {}},                             // index 0 and empty: nothing
        {0, "frmNone", {}},
        {1, "FRMCAT", {"Caption=\xD2\xA3\xBF\xD8"}},     // section names ignore case
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(FormTranslationLines(dir.folder(), c.index, c.form)), c.expected) << c.index << c.form;
}

TEST(ParseBracketIndex, NumberBetweenTheFirstBrackets) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"ColWidths[2]", 2}, {"Col[12]", 12},    {"x[0]", 0},       {"[-3]", -3},
        {"ColWidths[]", -1}, {"ColWidths", -1},  {"ColWidths[2", -1}, {"ColWidths2]", -1},
        {"]2[", -1},         {"Col[a]", -1},     {"Col[2][5]", 2},  {"Col[2]]", 2},
        {"[ 4]", 4},         {"[4 ]", -1},       {"[$A]", 10},      {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseBracketIndex(c.text), c.expected) << c.text;
}

TEST(SplitToStrArray, PartsOfTheTrimmedText) {
    struct Case {
        const char* text;
        TStrArray expected;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a,b,c", {"a", "b", "c"}},
        {" a , b ", {"a ", " b"}}, // only the whole text is trimmed
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {"a,b, ", {"a", "b"}},
        {",a", {"", "a"}},
        {",", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitToStrArray(c.text, ','), c.expected) << c.text;
}

TEST(SplitToStrArray, StopsAtTheMostParts) {
    std::string text;
    for (int i = 0; i < 1500; ++i) text += std::to_string(i) + ";";
    TStrArray parts = SplitToStrArray(text, ';');
    ASSERT_EQ(parts.size(), MaxSplitParts);
    // 1500 parts are cut off after "1023". Since the parts are numbered from 0, that makes
    // MaxSplitParts 1024.
    EXPECT_EQ(parts.back(), "1023");
}
