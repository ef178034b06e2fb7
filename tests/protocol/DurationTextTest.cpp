/*
 * Tests the text parsers in DurationText: separated integer lists, duration counts, digit ranges,
 * splitting and parenthesis stripping. Each case feeds literal text and checks both the success
 * flag and the output. Together the cases fix the grammar: an optional sign, the hex prefixes $, x
 * and 0x, and at most one trailing separator. Empty fields, stray characters and values beyond 32
 * bits are rejected.
 */
#include <gtest/gtest.h>

#include "protocol/DurationText.h"

using namespace irt;

struct ParseCase {
    const char* text;
    char sep;
    bool ok;
    UserStrArray values;
};

TEST(ParseIntList, Grammar) {
    const ParseCase cases[] = {
        {"100,-x, X", ',', true, {100, -16777215, 16777215}},
        {"1,2,", ',', true, {1, 2}},
        {" 560 , -1690 ", ',', true, {560, -1690}},
        {"$1F,x1F,X1f,0x10,0X10,-$10", ',', true, {31, 31, 31, 16, 16, -16}},
        {"+5", ',', true, {5}},
        {"2147483647,-2147483648", ',', true, {2147483647, INT32_MIN}},
        {"2147483648", ',', false, {}},
        {"1,,2", ',', false, {}},
        {",1", ',', false, {}},
        {"1,2,,", ',', false, {}},
        {"1,a", ',', false, {}},
        {"1 2", ',', false, {}},
        {"0x", ',', false, {}},
        {"$", ',', false, {}},
        {"", ',', false, {}},
        {"   ", ',', false, {}},
        {"7-0", '-', true, {7, 0}},
    };
    for (const auto& c : cases) {
        // The list starts as {99} and the flag as the opposite of the expected result, so a parser
        // that neither writes the flag nor replaces the list fails the checks.
        UserStrArray list = {99};
        bool ok = !c.ok;
        ParseIntList(c.text, c.sep, ok, list);
        EXPECT_EQ(ok, c.ok) << c.text;
        // Lists are compared only on success, because failed parses differ in what they leave
        // behind; the next two tests pin those cases down.
        if (c.ok) {
            EXPECT_EQ(list, c.values) << c.text;
        }
    }
}

TEST(ParseIntList, AlternativesAreRefusedAndLeaveTheListAsItWas) {
    UserStrArray list = {1, 2, 3};
    bool ok = true;
    ParseIntList("560|1690", ',', ok, list);
    EXPECT_FALSE(ok);
    EXPECT_EQ(list, (UserStrArray{1, 2, 3}));
}

TEST(ParseIntList, BlankTextEmptiesTheList) {
    UserStrArray list = {1};
    bool ok = true;
    ParseIntList("  ", ',', ok, list);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(list.empty());
}

TEST(ParseIntList, ValueCountIsCapped) {
    std::string text;
    // Each of the MaxDurationValues entries ends with a comma, and one trailing separator is
    // allowed, so this text hits the cap exactly; appending "1" goes one past it.
    for (size_t i = 0; i < MaxDurationValues; ++i) text += "1,";
    UserStrArray list;
    bool ok;
    ParseIntList(text, ',', ok, list);
    EXPECT_TRUE(ok);
    EXPECT_EQ(list.size(), MaxDurationValues);
    ParseIntList(text + "1", ',', ok, list);
    EXPECT_FALSE(ok);
}

TEST(ParseDurations, CountsOrZero) {
    UserStrArray list = {42};
    // Empty text returns 0 and leaves the list as it was, while "9000,," returns 0 because of its
    // doubled separator.
    EXPECT_EQ(ParseDurations("", list), 0);
    EXPECT_EQ(list, UserStrArray{42});
    EXPECT_EQ(ParseDurations("9000,-4500", list), 2);
    EXPECT_EQ(ParseDurations("9000,,", list), 0);
}

TEST(ParseDigitRange, Cases) {
    struct {
        const char* text;
        bool ok;
        int32_t lo, hi;
    } cases[] = {{"7-0", true, 0, 7}, {"0-7", true, 0, 7}, {"3", true, 3, 3}, {"1-2-3", false, 0, 0},
                 {"", false, 0, 0},   {"a-3", false, 0, 0}, {"15-8", true, 8, 15}};
    for (const auto& c : cases) {
        int32_t lo = -1, hi = -1;
        EXPECT_EQ(ParseDigitRange(c.text, lo, hi), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(lo, c.lo) << c.text;
            EXPECT_EQ(hi, c.hi) << c.text;
        }
    }
}

TEST(Split, TrimmedDropsEmptyPartsUntrimmedKeepsThem) {
    TStrArray parts;
    SplitTrimmed("  a | b ||c  ", '|', parts);
    EXPECT_EQ(parts, (TStrArray{"a", "b", "c"}));
    SplitTrimmed("   ", '|', parts);
    EXPECT_TRUE(parts.empty());

    // Spaces and inner empty parts are kept here, but a blank final part is dropped: "a,," gives
    // "a" and "".
    SplitUntrimmed(" a |b||c| ", '|', parts);
    EXPECT_EQ(parts, (TStrArray{" a ", "b", "", "c"}));
    SplitUntrimmed("a,,", ',', parts);
    EXPECT_EQ(parts, (TStrArray{"a", ""}));
    SplitUntrimmed(" ", ',', parts);
    EXPECT_TRUE(parts.empty());
}

// Each parenthesis becomes a space before the outer trim, so " NEC   1 " ends as "NEC   1".
TEST(StripParens, ReplacesAndTrims) { EXPECT_EQ(StripParens("(NEC) (1)"), "NEC   1"); }
