/*
 * Tests the capture text parser and AsReceived. A capture line is a carrier followed by signed
 * durations in microseconds, which the parser stores in tenths. Malformed lines fail with an error
 * that gives the line number and the offending token.
 */
#include <gtest/gtest.h>

#include "lib/CaptureText.h"

using namespace irt;

TEST(CaptureText, CarrierThenSignedMicroseconds) {
    std::vector<TCaptureText> captures;
    std::string error;
    ASSERT_TRUE(ParseCaptureText("# NEC power\n"
                                 "38000 9024 -4512 564,-564, +564\n"
                                 "\n"
                                 "; no carrier\n"
                                 "-1\t900 -900\r\n",
                                 captures, error))
        << error;
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[0].Line, 2);
    EXPECT_EQ(captures[0].Carrier, 38000);
    EXPECT_EQ(captures[0].Wave, (UserStrArray{90240, -45120, 5640, -5640, 5640}));
    EXPECT_EQ(captures[1].Line, 5);
    EXPECT_EQ(captures[1].Carrier, -1);
    EXPECT_EQ(captures[1].Wave, (UserStrArray{9000, -9000}));
}

TEST(CaptureText, BadLinesAreNamed) {
    struct Case {
        const char* text;
        const char* error;
    };
    // 214748365 and -214748365 are refused because ten times either falls outside 32 bits. A
    // carrier that does not fit is reported as not an integer, and so is the text 38k.
    const Case cases[] = {
        {"38000\n", "line 1: a capture needs a carrier and at least one duration"},
        {"38000 100 -100\n38k 100\n", "line 2: carrier is not an integer: 38k"},
        {"38000 100 -1x0\n", "line 1: not a duration in microseconds: -1x0"},
        {"38000 100 0\n", "line 1: not a duration in microseconds: 0"},
        {"38000 214748365\n", "line 1: not a duration in microseconds: 214748365"},
        {"99999999999 100\n", "line 1: carrier is not an integer: 99999999999"},
        {"38000 -214748365\n", "line 1: not a duration in microseconds: -214748365"},
        // The lowest 64-bit value: refused like any other, not taken as 0.
        {"38000 -9223372036854775808\n", "line 1: not a duration in microseconds: -9223372036854775808"},
        {"38000 9223372036854775807\n", "line 1: not a duration in microseconds: 9223372036854775807"},
    };
    for (const auto& c : cases) {
        std::vector<TCaptureText> captures;
        std::string error;
        EXPECT_FALSE(ParseCaptureText(c.text, captures, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    TCaptureText one;
    std::string error;
    // 214748364 is the largest magnitude accepted: times 10 it gives 2147483640, which still fits
    // in 32 bits.
    EXPECT_TRUE(ParseCaptureLine("36000 -214748364 214748364", one, error));
    EXPECT_EQ(one.Wave, (UserStrArray{-2147483640, 2147483640}));
}

TEST(CaptureText, AsReceivedStartsWithAMarkAndMergesNeighbours) {
    // A leading space is dropped and neighbours of the same sign are summed: 8890+8890 gives 17780
    // and -8890-8890 gives -17780. Input made only of spaces, or empty input, gives an empty wave.
    EXPECT_EQ(AsReceived({-8890, 8890, 8890, -8890, -8890, 8890, -900000}), (UserStrArray{17780, -17780, 8890, -900000}));
    EXPECT_EQ(AsReceived({-5, -6}), UserStrArray{});
    EXPECT_EQ(AsReceived({}), UserStrArray{});
}
