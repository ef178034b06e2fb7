/*
 * Tests the language-text lookup: how GetLangText reads numbered con_str keys from the program's
 * Language.ini, falls back to language 1, fills in one argument without formatting, and keeps the
 * file after the first load until ReleaseLangTexts. It also tests how language names and their
 * count come from Language.sil. Each test writes its files into a temporary folder that AppPath
 * points at.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "codedata/UiTexts.h"
#include "platform/AppPaths.h"
#include "support/TempDir.h"

using namespace irt;
using irt::test::ScopedValue;
using irt::test::TempDir;

namespace {

// Sections come out of order and include an empty value, a whitespace-only value and a quoted
// value, so the cases below reach each fallback rule.
const char* const Texts =
    "[1]\n"
    "con_str005=Text five\n"
    "con_str114=Found %s keys\n"
    "con_str1000=Text thousand\n"
    "con_str007=\n"
    "con_str008=English only\n"
    "con_str009=\"  padded  \"\n"
    "con_str010=100%d %s %s\n"
    "[3]\n"
    "con_str005=Texte cinq\n"
    "con_str008=   \n"
    "[2]\n"
    "con_str005=\xCE\xC4\xB1\xBE\xCE\xE5\n";

class LangTextTest : public ::testing::Test {
protected:
    // Released before and after, since loaded texts persist across tests in the process.
    void SetUp() override { ReleaseLangTexts(); }
    void TearDown() override {
        ReleaseLangTexts();
        LanguageNumber = 1;
    }
    TempDir dir;
    // Declared after dir so dir exists when its folder is taken; AppPath is restored when the
    // fixture is destroyed.
    ScopedValue<std::string> app{AppPath, dir.folder()};
};

} // namespace

TEST_F(LangTextTest, KeysAndLanguageFallback) {
    dir.write("data/Language.ini", Texts);
    struct Case {
        uint8_t lang;
        int32_t number;
        const char* expected;
    };
    // The number is padded to three digits, so 5 reads con_str005 and 1000 reads con_str1000; a
    // value empty or only spaces falls back to language 1, but an empty language-1 value is
    // returned empty.
    const Case cases[] = {
        {1, 5, "Text five"},     // key con_str005
        {1, 1000, "Text thousand"}, // four digits kept
        {3, 5, "Texte cinq"},
        {2, 5, "\xCE\xC4\xB1\xBE\xCE\xE5"},
        {3, 8, "English only"},  // blank in language 3: from language 1
        {3, 1000, "Text thousand"}, // missing in language 3: from language 1
        {1, 7, ""},              // blank in language 1 stays blank
        {3, 7, ""},
        {4, 5, "Text five"},     // a language without a section
        {1, 9, "  padded  "},    // untrimmed
        {1, 6, ""},              // no such text
    };
    for (const auto& c : cases) {
        LanguageNumber = c.lang;
        EXPECT_EQ(GetLangText(c.number), c.expected) << int(c.lang) << "/" << c.number;
    }
}

TEST_F(LangTextTest, MissingFileIsLookedForAgainUntilFoundThenKept) {
    // Without the file the error text comes back and nothing is kept, so the next call looks
    // again; the file is then found under a differently cased folder and name.
    EXPECT_EQ(GetLangText(5), "error in language.ini");
    dir.write("Data/language.INI", Texts);
    EXPECT_EQ(GetLangText(5), "Text five");
    // Kept for the program's life: a changed file is read only after a release.
    dir.write("Data/language.INI", "[1]\ncon_str005=Changed\n");
    EXPECT_EQ(GetLangText(5), "Text five");
    ReleaseLangTexts();
    EXPECT_EQ(GetLangText(5), "Changed");
}

TEST_F(LangTextTest, ArgumentsAreFilledInNotFormatted) {
    dir.write("data/Language.ini", Texts);
    EXPECT_EQ(GetLangText(114, "12"), "Found 12 keys");
    // A text is never a format: other "%" sequences and a second "%s" stay as they are,
    // and an argument holding "%s" is not expanded again.
    EXPECT_EQ(GetLangText(10, "%s%n"), "100%d %s%n %s");
    EXPECT_EQ(GetLangText(5, "x"), "Text five");
    struct Case {
        const char* text;
        const char* arg;
        const char* expected;
    };
    // Only the first %s is replaced, once: "a%s%s" with "b" gives "ab%s", and in "%%s" the %s
    // starting at the second character is replaced, giving "%b".
    const Case cases[] = {
        {"", "a", ""}, {"%s", "a", "a"}, {"%", "a", "%"}, {"a%s%s", "b", "ab%s"}, {"%%s", "b", "%b"},
    };
    for (const auto& c : cases) EXPECT_EQ(SubstituteText(c.text, c.arg), c.expected) << c.text;
}

TEST_F(LangTextTest, WorkerThreadsShareTheKeptFile) {
    dir.write("data/Language.ini", Texts);
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    // Eight threads load and read at once right after SetUp released the texts, each with its own
    // argument, so a mix-up between calls shows in the results.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] {
            for (int k = 0; k < 50; ++k) results[i] = GetLangText(114, std::to_string(i));
        });
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], "Found " + std::to_string(i) + " keys");
}

TEST_F(LangTextTest, LanguageNamesInTheCurrentLanguage) {
    // Unlike Language.ini, the count is not kept: once the file is written the same process reads
    // 3 without a release.
    EXPECT_EQ(GetLanguageCount(), 0);
    TStrArray names{"untouched"};
    GetLanguageNames(names);
    EXPECT_EQ(names, TStrArray{"untouched"});

    dir.write("Data/Language.sil",
              "[Language names]\nLanguage_1=English\nLanguage_2=Chinese\nLanguage_3=German\n"
              "[Language names_1]\nLanguage_1=\xD3\xA2\xCE\xC4\nLanguage_2=\xD6\xD0\xCE\xC4\n"
              "Language_3=\xB5\xC2\xCE\xC4\n");
    EXPECT_EQ(GetLanguageCount(), 3);
    // LanguageNumber 2 takes its names from the "[Language names_1]" section; with 3 the plain
    // "[Language names]" list comes back.
    LanguageNumber = 2;
    GetLanguageNames(names);
    EXPECT_EQ(names, (TStrArray{"\xD3\xA2\xCE\xC4", "\xD6\xD0\xCE\xC4", "\xB5\xC2\xCE\xC4"}));
    LanguageNumber = 3; // no names written in German: the plain list
    GetLanguageNames(names);
    EXPECT_EQ(names, (TStrArray{"English", "Chinese", "German"}));
}
