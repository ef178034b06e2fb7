// The shipped UI texts: every number the program uses has a text in the first
// language, and exactly the texts that take an argument hold one "%s".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "codedata/FormTranslation.h"
#include "platform/IniFile.h"

using namespace irt;

namespace {

// The numbers the dialogs, messages and status texts name.
const std::set<int32_t> ProgramTexts{
    3,   4,   5,   6,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  22,  23,  24,  25,
    26,  27,  28,  29,  31,  32,  36,  37,  38,  41,  42,  43,  44,  46,  47,  48,  49,  50,  52,  53,
    56,  57,  58,  60,  61,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,
    78,  80,  81,  90,  91,  92,  93,  94,  100, 101, 105, 106, 108, 109, 110, 111, 112, 113, 114, 115,
    117, 120, 121, 122, 123, 124, 125, 126, 130, 131, 200, 201};
// The texts formatted with one argument.
const std::set<int32_t> TextsWithArgument{26, 73, 108, 130, 131};

std::string key(int32_t n) {
    char k[16];
    std::snprintf(k, sizeof k, "con_str%03d", n);
    return k;
}

size_t countArgs(const std::string& s) {
    size_t n = 0;
    for (size_t at = s.find('%'); at != std::string::npos; at = s.find('%', at + 2)) ++n;
    return n;
}

// Numbers the sources pass to GetLangText or keep as named text numbers.
std::set<int32_t> numbersInSources() {
    std::set<int32_t> numbers;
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

class ShippedUiTexts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(IniFile::Load(std::string(IRT_DATA_DIR) + "/Language.ini", doc)); }
    IniDocument doc;
};

TEST_F(ShippedUiTexts, EveryNumberHasAText) {
    std::set<int32_t> numbers = ProgramTexts;
    const std::set<int32_t> used = numbersInSources();
    EXPECT_FALSE(used.empty());
    numbers.insert(used.begin(), used.end());
    for (int32_t n : numbers) EXPECT_FALSE(doc.ReadString("1", key(n), "").empty()) << n;
}

TEST_F(ShippedUiTexts, ArgumentsMatch) {
    for (int32_t n = 0; n < 1000; ++n) {
        const std::string text = doc.ReadString("1", key(n), "");
        if (text.empty()) continue;
        EXPECT_EQ(countArgs(text), TextsWithArgument.count(n)) << n << ": " << text;
        if (TextsWithArgument.count(n)) {
            EXPECT_NE(text.find("%s"), std::string::npos) << n;
        }
    }
}

TEST(ShippedLanguageNames, FirstLanguageIsEnglish) {
    TStrArray names;
    ASSERT_TRUE(LoadLanguageNames(std::string(IRT_DATA_DIR) + "/..", names));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "English");
}

} // namespace
