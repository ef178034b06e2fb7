/*
 * Exercises conversion between UTF-8 and code page 936 in both directions. The strict form fails
 * on any bad input, and the lenient form drops what it cannot convert. Cp936Prefix and ShortString
 * cut CP936 text without ever splitting a double-byte character.
 */
#include <gtest/gtest.h>

#include "platform/Cp936Text.h"
#include "platform/ShortString.h"

using namespace irt;

namespace {

const std::string ChineseUtf8 = "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87"; // 简体中文
// The same text as ChineseUtf8 in eight bytes, as four double-byte characters.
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
    // Each case goes through all four converters, so strict and lenient forms must agree on valid
    // input.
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
    // The expected output is 15000 bytes for 5000 input bytes.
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
    // In the last case, a lone lead byte follows a and one whole character, so the lenient output
    // keeps a and that character's three UTF-8 bytes.
    for (const auto& c : cases) {
        if (c.fromCp936) {
            // The strict call gives a false result, while the lenient call keeps the readable
            // bytes on both sides of the bad one.
            EXPECT_FALSE(Cp936ToUtf8(c.in)) << c.what;
            EXPECT_EQ(Cp936ToUtf8Lenient(c.in), c.lenient) << c.what;
        } else {
            EXPECT_FALSE(Utf8ToCp936(c.in)) << c.what;
            EXPECT_EQ(Utf8ToCp936Lenient(c.in), c.lenient) << c.what;
        }
    }
}

// Cuts fall between characters: a double-byte character is kept or dropped whole.
TEST(Cp936Text, CutsOnlyAtCharacterBoundaries) {
    struct Case {
        std::string Text;
        size_t Max;
        std::string Kept;
    };
    // Max 7 on eight bytes keeps 6, because the fourth character needs bytes 7 and 8. Max 1 keeps
    // nothing, because no character fits in one byte.
    const Case cases[] = {
        {ChineseCp936, 8, ChineseCp936},
        {ChineseCp936, 7, ChineseCp936.substr(0, 6)},
        {ChineseCp936, 1, ""},
        {"a" + ChineseCp936, 2, "a"},
        {"ab" + ChineseCp936, 4, "ab" + ChineseCp936.substr(0, 2)},
        {"\xB0\x7F" "ab", 2, "\xB0\x7F"}, // 0x7F is no trail byte: two single bytes
    };
    // In the last row 0x7F cannot follow a lead byte, so 0xB0 and 0x7F count as two single bytes
    // and Max 2 keeps both of them.
    for (const Case& c : cases) {
        EXPECT_EQ(Cp936Prefix(c.Text, c.Max), c.Kept) << c.Text << " " << c.Max;
        // ShortString<7> must cut exactly as Cp936Prefix does at 7. This is checked only for rows
        // with Max from 1 to 8.
        if (c.Max >= 1 && c.Max <= 8) {
            ShortString<7> field(c.Text);
            EXPECT_EQ(field.view(), Cp936Prefix(c.Text, 7)) << c.Text;
        }
    }
    // 17 Chinese characters in a field of 32 bytes keep 16 of them.
    std::string seventeen;
    for (int i = 0; i < 17; ++i) seventeen += ChineseCp936.substr(0, 2);
    // Seventeen characters make 34 bytes. Capacity 32 keeps 16 whole characters, but capacity 31
    // keeps only 15 (30 bytes), because the 16th would cross the limit.
    EXPECT_EQ(ShortString<32>(seventeen).view(), seventeen.substr(0, 32));
    EXPECT_EQ(ShortString<31>(seventeen).view(), seventeen.substr(0, 30));
}

} // namespace
