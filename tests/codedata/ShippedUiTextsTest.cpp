// The shipped UI texts: every number the program uses has a text in every
// language, exactly the texts that take an argument hold one "%s", and the
// shipped code page 936 bytes read back to the UTF-8 sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "codedata/FormTranslation.h"
#include "codedata/UiTexts.h"
#include "lib/SourceText.h"
#include "platform/AppPaths.h"
#include "platform/Cp936Text.h"
#include "platform/IniFile.h"
#include "protocol/DurationText.h"
#include "support/TempDir.h"

using namespace irt;
using irt::test::ScopedValue;

namespace {

// The numbers the dialogs, messages and status texts name.
const std::set<int32_t> ProgramTexts{
    3,   4,   5,   6,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  22,  23,  24,  25,
    26,  27,  28,  29,  31,  32,  36,  37,  38,  41,  42,  43,  44,  46,  47,  48,  49,  50,  52,  53,
    56,  57,  58,  60,  61,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,
    78,  80,  81,  90,  91,  92,  93,  94,  100, 101, 105, 106, 108, 109, 110, 111, 112, 113, 114, 115,
    117, 120, 121, 122, 123, 124, 125, 126, 130, 131, 132, 133, 134, 135, 140, 141, 200, 201, 202,
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259,
    260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 290,
    297, 298, 299, 300, 301, 302, 303, 304, 320, 321, 322, 323, 324, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 351,
    352, 353, 354, 355, 356, 357, 358, 359, 360, 361, 362, 363, 370, 371, 372, 390, 391, 392, 393, 394,
    400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413, 414, 420, 421, 422, 423, 424, 425, 426, 427};
// The texts formatted with one argument.
const std::set<int32_t> TextsWithArgument{26,  73,  108, 130, 131, 132, 133, 134, 135, 245, 251, 252,
                                          255, 277, 290, 322, 341, 342, 343, 346, 347, 362, 363,
                                          370, 372, 390, 402, 403, 404, 409, 420, 422, 423, 424, 425, 426, 440, 443, 473};
// The languages of the shipped file: English, Simplified Chinese.
const std::vector<std::string> Languages{"1", "2"};
// The parent of the data folder, which plays the program folder when AppPath or the language-name
// loaders need one.
const std::string ProgramFolder = std::string(IRT_DATA_DIR) + "/..";

// Formats the ini key with three zero-padded digits: key(7) is "con_str007", and key(300) is
// "con_str300".
std::string key(int32_t n) {
    char k[16];
    std::snprintf(k, sizeof k, "con_str%03d", n);
    return k;
}

// Each '%' counts, and the search resumes two characters later. So "%%" counts once, and "%s of
// %s" counts 2.
size_t countArgs(const std::string& s) {
    size_t n = 0;
    for (size_t at = s.find('%'); at != std::string::npos; at = s.find('%', at + 2)) ++n;
    return n;
}

// Numbers the sources pass to GetLangText or keep as named text numbers.
std::set<int32_t> numbersInSources() {
    std::set<int32_t> numbers;
    // Group 1 captures a number passed directly to GetLangText, and group 2 a constexpr int32_t
    // constant whose name ends in Text. Exactly one of them matches each time.
    const std::regex use(R"(GetLangText\((\d+)|constexpr int32_t \w*Text = (\d+);)");
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(IRT_TESTS_DIR) + "/../src")) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator m(s.begin(), s.end(), use), end; m != end; ++m)
            numbers.insert(std::stoi((*m)[1].matched ? (*m)[1].str() : (*m)[2].str()));
    }
    return numbers;
}

// The text numbers of one section.
std::set<int32_t> numbersOf(const IniDocument& Doc, const std::string& Section) {
    std::set<int32_t> numbers;
    // substr(7) skips the seven letters of "con_str", so "con_str042" gives 42.
    for (const IniValue& v : Doc.ReadSectionValues(Section))
        if (v.Name.starts_with("con_str")) numbers.insert(std::stoi(v.Name.substr(7)));
    return numbers;
}

std::string readFile(const std::string& Path) {
    std::string text;
    EXPECT_TRUE(ReadTextFile(Path, text)) << Path;
    return text;
}

class ShippedUiTexts : public ::testing::Test {
protected:
    // doc is the shipped file in code page 936, and source is the UTF-8 file it is built from.
    void SetUp() override {
        ASSERT_TRUE(IniFile::Load(std::string(IRT_DATA_DIR) + "/Language.ini", doc));
        ASSERT_TRUE(IniFile::Load(std::string(IRT_DATASRC_DIR) + "/Language.ini", source));
    }
    IniDocument doc, source;
};

TEST_F(ShippedUiTexts, EveryNumberHasAText) {
    std::set<int32_t> numbers = ProgramTexts;
    const std::set<int32_t> used = numbersInSources();
    EXPECT_FALSE(used.empty());
    numbers.insert(used.begin(), used.end());
    // The required set is the listed numbers plus every number found in the sources, and each
    // needs a non-empty English text.
    for (int32_t n : numbers) EXPECT_FALSE(doc.ReadString("1", key(n), "").empty()) << n;
    // A translation gives every text of the first language and no other.
    for (const std::string& lang : Languages) {
        // Every language must hold exactly the numbers of language "1", and none of its texts may
        // be only blanks.
        EXPECT_EQ(numbersOf(doc, lang), numbersOf(doc, "1")) << "language " << lang;
        for (int32_t n : numbersOf(doc, lang))
            EXPECT_FALSE(TrimBlanks(doc.ReadString(lang, key(n), "")).empty()) << lang << ": " << n;
    }
}

TEST_F(ShippedUiTexts, ArgumentsMatch) {
    for (const std::string& lang : Languages) {
        // Numbers 0 to 999 are scanned, so texts outside ProgramTexts are checked as well. A text
        // with an argument must hold exactly one '%', and that '%' must begin "%s".
        for (int32_t n = 0; n < 1000; ++n) {
            const std::string text = doc.ReadString(lang, key(n), "");
            if (text.empty()) continue;
            EXPECT_EQ(countArgs(text), TextsWithArgument.count(n)) << lang << ": " << n << ": " << text;
            if (TextsWithArgument.count(n)) {
                EXPECT_NE(text.find("%s"), std::string::npos) << lang << ": " << n;
            }
        }
    }
}

TEST_F(ShippedUiTexts, ShippedInCodePage936AsTheSourceSays) {
    // English stays ASCII; the Chinese texts are code page 936 that reads back to the source.
    for (int32_t n : numbersOf(doc, "1")) {
        const std::string english = doc.ReadString("1", key(n), "");
        EXPECT_TRUE(std::all_of(english.begin(), english.end(), [](char c) { return uint8_t(c) < 0x80; })) << n;
        const std::string chinese = doc.ReadString("2", key(n), "");
        // An empty result means the bytes do not decode as code page 936.
        const std::optional<std::string> utf8 = Cp936ToUtf8(chinese);
        ASSERT_TRUE(utf8) << n;
        EXPECT_EQ(*utf8, source.ReadString("2", key(n), "")) << n;
    }
    // The converted text of number 24 must differ from its bytes. Otherwise the comparisons above
    // would also pass on text left unconverted.
    EXPECT_NE(Cp936ToUtf8(doc.ReadString("2", key(24), "")), doc.ReadString("2", key(24), ""));
    // Both whole shipped files must convert back to their sources exactly, including lines outside
    // the text sections.
    for (const char* file : {"/Language.ini", "/Language.sil"})
        EXPECT_EQ(Cp936ToUtf8(readFile(IRT_DATA_DIR + std::string(file))),
                  readFile(IRT_DATASRC_DIR + std::string(file)))
            << file;
}

TEST_F(ShippedUiTexts, GetLangTextGivesTheCurrentLanguage) {
    // AppPath points at the program folder only for this test. Texts already loaded are released
    // first, and at the end the language is set back to 1 and the texts released again, so later
    // tests start from the first language.
    ScopedValue<std::string> app{AppPath, ProgramFolder};
    ReleaseLangTexts();
    for (const std::string& language : Languages) {
        LanguageNumber = uint8_t(std::stoi(language));
        for (int32_t n : numbersOf(source, "1"))
            EXPECT_EQ(GetLangText(n), Utf8ToCp936(source.ReadString(language, key(n), ""))) << language << ": " << n;
    }
    LanguageNumber = 1;
    ReleaseLangTexts();
}

TEST(ShippedLanguageNames, EnglishAndSimplifiedChinese) {
    // Each language is named in its own script, whatever the current language.
    const TStrArray expected{"English", "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4"};
    TStrArray names;
    ASSERT_TRUE(LoadLanguageNames(ProgramFolder, names));
    EXPECT_EQ(names, expected);
    // Whichever language index is passed, the local names must come back identical, each language
    // keeping its own spelling.
    for (int32_t index : {0, 1}) {
        names.clear();
        ASSERT_TRUE(LoadLocalLanguageNames(ProgramFolder, index, names));
        EXPECT_EQ(names, expected) << index;
    }
    // GetLanguageCount takes no folder argument, so AppPath is pointed at the program folder
    // before it is called.
    ScopedValue<std::string> app{AppPath, ProgramFolder};
    EXPECT_EQ(GetLanguageCount(), 2);
}

} // namespace
