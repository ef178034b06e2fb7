/*
 * Tests routines that write and read 64-bit words as digit text in radix 2 to 36, most- or
 * least-significant digit first, and that check, extract, reverse and invert digit fields.
 * Negative values are handled as unsigned 64-bit words, so reading accepts up to 2^64 - 1 and
 * rejects anything larger. The round-trip test runs random words through every writer and reader
 * in every radix.
 */
#include <gtest/gtest.h>

#include <random>

#include "protocol/RadixDigits.h"

using namespace irt;

// Width keeps only the low digits (256 in hex at width 2 gives "00") or pads with zeros; width 0
// writes as many digits as the value needs, and at least one.
TEST(IntToRadixStr, Cases) {
    struct {
        uint8_t radix;
        int32_t width;
        int64_t value;
        const char* text;
    } cases[] = {
        {16, 2, 255, "FF"}, {16, 2, 256, "00"}, {2, 0, 0, "0"}, {10, 4, 7, "0007"},
        {36, 0, 35, "Z"},   {10, 0, 1234567890123, "1234567890123"}, {2, 3, 5, "101"},
        // Negative values are 64-bit words: their digits are the unsigned value's.
        {16, 0, -1, "FFFFFFFFFFFFFFFF"}, {16, 3, -1, "FFF"},
        {2, 0, INT64_MIN, "1000000000000000000000000000000000000000000000000000000000000000"},
        {10, 0, -1, "18446744073709551615"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntToRadixStr(c.radix, c.width, c.value), c.text) << int(c.radix) << " " << c.value;
    std::string t;
    // Least-significant digit first: 6 is 110 in binary, written reversed as 011 and padded on the
    // right to width 4, giving "0110".
    IntToRadixStrLsbFirst(2, 4, t, 6);
    EXPECT_EQ(t, "0110");
    IntToRadixStrLsbFirst(2, 5, t, 1);
    EXPECT_EQ(t, "10000");
}

TEST(RadixStrToInt, ReadsAndRejects) {
    struct {
        const char* text;
        uint8_t radix;
        bool ok;
        int64_t value;
    } cases[] = {
        {"FF", 16, true, 255},      {"ff", 16, true, 255},  {"0007", 10, true, 7}, {"Z", 36, true, 35},
        {"FFFFFFFFFFFFFFFF", 16, true, -1},                  // 2^64 - 1 as a 64-bit word
        {"8000000000000000", 16, true, INT64_MIN},           // 2^63
        {"10000000000000000", 16, false, 0},                 // 2^64 does not fit
        {"18446744073709551616", 10, false, 0},
        {"12", 2, false, 0},        {"G", 16, false, 0},    {"-1", 10, false, 0},  {"", 10, false, 0},
    };
    for (const auto& c : cases) {
        // The flag starts at the opposite of the expected result, so each case proves the call
        // writes it.
        bool ok = !c.ok;
        EXPECT_EQ(RadixStrToInt(c.text, c.radix, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    EXPECT_EQ(RadixStrToIntLsbFirst("0110", 2), 6);
}

TEST(RadixDigits, RoundTripsEveryRadixOnRandom64BitWords) {
    // A fixed seed gives the same random words on every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    for (int radix = 2; radix <= 36; ++radix) {
        for (int i = 0; i < 50; ++i) {
            int64_t v = static_cast<int64_t>(rng());
            std::string msb = IntToRadixStr(uint8_t(radix), 0, v), lsb;
            bool ok;
            EXPECT_EQ(RadixStrToInt(msb, uint8_t(radix), &ok), v);
            EXPECT_TRUE(ok);
            EXPECT_TRUE(IsRadixStr(msb, uint8_t(radix)));
            IntToRadixStrLsbFirst(uint8_t(radix), 0, lsb, v);
            EXPECT_EQ(RadixStrToIntLsbFirst(lsb, uint8_t(radix)), v);
        }
    }
}

TEST(IsRadixStr, Cases) {
    // An empty text counts as valid, and letters are accepted in either case.
    EXPECT_TRUE(IsRadixStr("", 2));
    EXPECT_TRUE(IsRadixStr("aZ", 36));
    EXPECT_FALSE(IsRadixStr("2", 2));
    EXPECT_FALSE(IsRadixStr("1 0", 2));
}

TEST(BinaryAndHexTexts, Cases) {
    std::string t;
    // The first argument is a digit count: 5 in 4 bits is "0101", in 2 bits only its low bits
    // "01", and in 0 bits nothing.
    IntToBinStr(0, t, 5);
    EXPECT_EQ(t, "");
    IntToBinStr(4, t, 5);
    EXPECT_EQ(t, "0101");
    IntToBinStr(2, t, 5);
    EXPECT_EQ(t, "01");
    // Any character other than 0 or 1 makes the whole result 0, not a partial value.
    EXPECT_EQ(BinStrToInt("1011"), 11);
    EXPECT_EQ(BinStrToInt("10a1"), 0);
    EXPECT_EQ(BinStrToInt("102"), 0);
    // Five bits take two hex digits; with the flag set, 12 bits take four digits rather than
    // three.
    IntToHexBits(5, false, t, 3);
    EXPECT_EQ(t, "03");
    IntToHexBits(12, true, t, 3);
    EXPECT_EQ(t, "0003");
    IntToHexBits(8, false, t, 255);
    EXPECT_EQ(t, "FF");
    // Values outside 0 to 3 give "00" rather than their low two bits, as 7 shows.
    EXPECT_EQ(TwoBitText(1), "01");
    EXPECT_EQ(TwoBitText(3), "11");
    EXPECT_EQ(TwoBitText(7), "00");
}

TEST(DigitFields, ExtractReverseInvert) {
    int32_t count = -1;
    bool ok;
    // "4-7" takes binary digits 4 to 7 of 165 (10100101), which are 1010 = 10, and sets count to
    // the 4 digits taken.
    EXPECT_EQ(ExtractDigitRange("4-7", 8, 2, count, 165, &ok), 10);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ExtractDigitRange("0", 8, 16, count, 0xAB, &ok), 0xB);
    EXPECT_EQ(count, 1);
    count = -1;
    // On a bad range the value comes back unchanged, ok is false and count is left as it was.
    EXPECT_EQ(ExtractDigitRange("4-8", 8, 2, count, 165, &ok), 165); // upper digit beyond the width
    EXPECT_FALSE(ok);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(ExtractDigitRange("x", 8, 2, count, 165, &ok), 165);
    EXPECT_FALSE(ok);
    // The whole 64-bit word, top bit set.
    EXPECT_EQ(ExtractDigitRange("63", 64, 2, count, INT64_MIN, &ok), 1);

    // Reverses the order of the low 8 binary digits, so 0x01 becomes 0x80; with the flag set the
    // value is returned as it is.
    EXPECT_EQ(ReverseDigitOrder(8, 2, false, 0x01), 0x80);
    EXPECT_EQ(ReverseDigitOrder(4, 16, false, 0x1234), 0x4321);
    EXPECT_EQ(ReverseDigitOrder(8, 2, true, 0x01), 0x01);

    // Inverting keeps only the width's low bits: 0x1FF over 8 bits gives 0, and width 64 flips
    // every bit of 0 into -1.
    EXPECT_EQ(InvertLowBits64(8, true, 0x0F), 0xF0);
    EXPECT_EQ(InvertLowBits64(8, true, 0x1FF), 0x00); // higher bits cleared
    EXPECT_EQ(InvertLowBits64(64, true, 0), -1);
    EXPECT_EQ(InvertLowBits64(8, false, 0x1FF), 0x1FF);
    EXPECT_EQ(InvertLowBits(0x0F, 8, true), 0xF0);
}
