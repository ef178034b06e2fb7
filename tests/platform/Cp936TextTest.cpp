#include <gtest/gtest.h>

#include "platform/Cp936Text.h"

using namespace irt;

namespace {

const std::string ChineseUtf8 = "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87"; // 简体中文
const std::string ChineseCp936 = "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4";

TEST(Cp936Text, ConvertsBothWays) {
    struct Case {
        const char* what;
        std::string utf8, cp936;
    } cases[] = {
        {"empty", "", ""},
        {"ASCII stays as it is", "Key %s\r\n", "Key %s\r\n"},
        {"Chinese", ChineseUtf8, ChineseCp936},
        {"mixed, full-width quotes", "Press \xE2\x80\x9C%s\xE2\x80\x9D", "Press \xA1\xB0%s\xA1\xB1"},
        {"euro sign, one byte for three", "\xE2\x82\xAC", "\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp936(c.utf8), c.cp936) << c.what;
        EXPECT_EQ(Cp936ToUtf8(c.cp936), c.utf8) << c.what;
        EXPECT_EQ(Utf8ToCp936Lenient(c.utf8), c.cp936) << c.what;
        EXPECT_EQ(Cp936ToUtf8Lenient(c.cp936), c.utf8) << c.what;
    }
}

TEST(Cp936Text, LongTextsGrowTheOutput) {
    // Every byte becomes three: the output outgrows any first guess.
    const std::string cp936(5000, '\x80');
    std::string utf8;
    for (int i = 0; i < 5000; ++i) utf8 += "\xE2\x82\xAC";
    EXPECT_EQ(Cp936ToUtf8(cp936), utf8);
    EXPECT_EQ(Cp936ToUtf8Lenient(cp936), utf8);
    EXPECT_EQ(Utf8ToCp936(utf8), cp936);
}

TEST(Cp936Text, BadInputFailsStrictAndIsDroppedLeniently) {
    struct Case {
        const char* what;
        std::string in, lenient;
        bool fromCp936;
    } cases[] = {
        {"byte that is no UTF-8", "a\xFF" "b", "ab", false},
        {"UTF-8 cut off at the end", "a\xE4\xB8", "a", false},
        {"character code page 936 lacks", "a\xF0\x9F\x98\x80" "b", "ab", false},
        {"byte that is no code page 936", "a\xFF" "b", "ab", true},
        {"lead byte cut off at the end", "a" + ChineseCp936.substr(0, 3), "a" + ChineseUtf8.substr(0, 3), true},
    };
    for (const auto& c : cases) {
        if (c.fromCp936) {
            EXPECT_FALSE(Cp936ToUtf8(c.in)) << c.what;
            EXPECT_EQ(Cp936ToUtf8Lenient(c.in), c.lenient) << c.what;
        } else {
            EXPECT_FALSE(Utf8ToCp936(c.in)) << c.what;
            EXPECT_EQ(Utf8ToCp936Lenient(c.in), c.lenient) << c.what;
        }
    }
}

} // namespace
