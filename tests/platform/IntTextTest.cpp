/*
 * Checks TryStrToInt, which parses a whole string as a signed 32-bit integer in decimal, or in hex
 * after $ or 0x, and HexDigitValue on single characters.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/IntText.h"

using namespace irt;

TEST(TryStrToInt, AcceptsWhatSettingsFilesHold) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // $FFFFFFFF reads as -1 because hex fills all 32 bits, while decimal 2147483648 and nine hex
    // digits overflow. Leading spaces pass, but trailing ones fail.
    const Case cases[] = {
        {"0", true, 0},
        {"8000", true, 8000},
        {"  12", true, 12},
        {"-7", true, -7},
        {"+7", true, 7},
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12 ", false, 0},
        {"1.5", false, 0},
        {"True", false, 0},
        {"1e3", false, 0},
    };
    for (const auto& c : cases) {
        // 4242 marks v, so a failed parse can be seen to leave it untouched.
        int32_t v = 4242;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 4242) << c.text;
    }
}

TEST(HexDigitValue, TakesBothCasesAndNothingElse) {
    const struct {
        char c;
        int value;
    } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'f', 15}, {'g', -1}, {'G', -1},
                 {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1}, {'\xB0', -1}};
    // '/', ':', '@' and '`' lie just outside the digit and letter ranges, and '\xB0' tests a byte
    // above 127.
    for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.c), c.value) << c.c;
}
