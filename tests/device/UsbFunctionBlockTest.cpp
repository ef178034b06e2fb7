/*
 * Checks the USB-family encoding in two layers. The first is the timer conversions that turn mark
 * and space durations in microseconds into stored bytes and back, together with the carrier byte
 * pair. The second is BuildFunctionBlock, which packs a protocol view into a block whose fields
 * are read through named offsets. Sample builders supply the views, and each case edits one to
 * reach its refusal code.
 */
#include <gtest/gtest.h>

#include "device/UsbFunctionBlock.h"
#include "device/UsbTimerValues.h"
#include "support/SampleProtocols.h"

namespace irt {
namespace {

using namespace usbblock;

// Marks are stored as two bytes and spaces as three. The carrier flag and the last mark change how
// a space converts, as the two -50 cases show.
TEST(UsbTimerValues, MarksAndSpacesToTicksAndBack) {
    struct Case {
        int64_t us;
        bool mark;
        bool carrier;
        uint32_t lastMark;
        Bytes stored;
    };
    const Case cases[] = {
        {560, true, true, 0, {0xA4, 0xF9}},        // Y = 1628
        {10, true, true, 0, {0xFD, 0xFF}},         // Y raised to 3
        {-560, false, true, 0, {0xCA, 0xF9, 0x00}}, // a = 1590
        {-50, false, true, 0, {0xE3, 0xFE, 0x00}},  // 117 raised to 285
        {-50, false, false, 100, {0x47, 0xFF, 0x00}}, // 285 - 100 = 185
        {-100000, false, true, 0, {0x7A, 0x6C, 0x04}}, // 299,910 ticks
    };
    for (const Case& c : cases) {
        Bytes out;
        uint32_t t;
        if (c.mark) {
            ASSERT_TRUE(UsbMarkTicks(c.us, t));
            WriteUsbMark(out, t);
        } else {
            ASSERT_TRUE(UsbSpaceTicks(c.us, c.carrier, c.lastMark, t));
            WriteUsbSpace(out, t);
        }
        EXPECT_EQ(out, c.stored) << c.us;
    }
    // Reading back takes the 16-bit timer value, so the stored pair {0xA4, 0xF9} returns as
    // 0xF9A4. The second argument alters the result: 3 and 2 give -560 and -530 for the same
    // space.
    EXPECT_EQ(UsbMarkFromTimer(0xFFFD, 1), 10);
    EXPECT_EQ(UsbMarkFromTimer(0xF9A4, 3), 560);
    EXPECT_EQ(UsbSpaceFromTimer(0xF9CA, 0, 3, true), -560);
    EXPECT_EQ(UsbSpaceFromTimer(0xF9CA, 0, 2, true), -530);
    EXPECT_EQ(UsbSpaceFromTimer(0xFFFF, 0, 1, false), -90); // a short space without carrier plays 270 ticks
}

// The mark limit sits at 21862 us, which gives 65534 ticks, and one microsecond more is refused.
// Spaces, with their third byte, reach much further.
TEST(UsbTimerValues, ValuesBeyondTheTimerAreRefused) {
    uint32_t t;
    EXPECT_TRUE(UsbMarkTicks(21862, t));
    EXPECT_EQ(t, 65534u);
    EXPECT_FALSE(UsbMarkTicks(21863, t));
    EXPECT_TRUE(UsbSpaceTicks(-5592435, true, 0, t));
    EXPECT_FALSE(UsbSpaceTicks(-5592436, true, 0, t));
}

// Reading back uses only the first byte and is not exact, so 38000 Hz returns 40000. Zero is
// accepted as two zero bytes, while frequencies too high or too low are refused.
TEST(UsbTimerValues, CarrierBytes) {
    struct Case {
        int32_t hz;
        bool ok;
        uint8_t a, b;
        int32_t readBack;
    };
    const Case cases[] = {{38000, true, 238, 211, 40000}, {36000, true, 236, 207, 37037}, {0, true, 0, 0, 0},
                          {455000, false, 0, 0, 0},        {5000, false, 0, 0, 0}};
    for (const Case& c : cases) {
        uint8_t a, b;
        EXPECT_EQ(UsbCarrierBytes(c.hz, a, b), c.ok) << c.hz;
        if (!c.ok) continue;
        EXPECT_EQ(a, c.a) << c.hz;
        EXPECT_EQ(b, c.b) << c.hz;
        EXPECT_EQ(UsbCarrierFromByte(a), c.readBack) << c.hz;
    }
}

// Drops the symbol and fill counts. Tests treat a positive result as success and compare refusals
// against named codes.
int32_t build(TMyTeeView& v, TSSByteArray& block, std::string* error = nullptr) {
    int32_t symbols = 0, fill = 0;
    return BuildFunctionBlock(v, symbols, fill, block, error);
}

// Adds the first n bytes with 8-bit wraparound, which matches the checksum stored as the block's
// last byte.
uint8_t sum(const TSSByteArray& b, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = uint8_t(s + b[i]);
    return s;
}

// Header fields come first, then the code list starting at CodesPos. The repeat section runs from
// code 7 up to 10, which is also the code count.
TEST(UsbFunctionBlock, NecBlock) {
    TMyTeeView v;
    test::buildNec(v);
    TSSByteArray b;
    ASSERT_GT(build(v, b), 0);
    EXPECT_EQ(b[CarrierA], 238);
    EXPECT_EQ(b[CarrierB], 211);
    EXPECT_EQ(b[StateCount], 0);
    EXPECT_EQ(b[DigitWidth], 1);
    EXPECT_EQ(b[LayoutByte], 0x22); // two fill groups, uniform symbols and lists
    // lead list, four data codes, mark list and fill; ditto list, mark list, fill.
    const Bytes codes = {0x00, 0xC7, 0xC7, 0xC7, 0xC7, 0x01, 0x40, 0x02, 0x01, 0x41};
    ASSERT_EQ(b[CodeCount], codes.size());
    EXPECT_EQ(Bytes(b.begin() + b[CodesPos], b.begin() + b[CodesPos] + ptrdiff_t(codes.size())), codes);
    EXPECT_EQ(b[RepeatFirst], 7);
    EXPECT_EQ(b[RepeatEnd], 10);
    EXPECT_EQ(b[KeyBytesBeforeRepeat], 4);
    EXPECT_EQ(b.back(), sum(b, b.size() - 1));
}

TEST(UsbFunctionBlock, OnRequestElementSetsTheStateCount) {
    TMyTeeView v;
    test::buildRc5(v);
    TSSByteArray b;
    ASSERT_GT(build(v, b), 0);
    EXPECT_EQ(b[StateCount], 2); // 2 symbols ^ 1 digit
    EXPECT_EQ(b[LayoutByte] & 0x0F, 3); // symbol 1 starts with a space
    // The first symbol offset points at its timings; symbol 1's start with a stored 0.
    size_t s1 = b[Header + 1];
    EXPECT_EQ(b[s1], 0);
    EXPECT_EQ(b[s1 + 1], 0);
}

// Each case rebuilds a fresh NEC view and applies one edit. It then expects its own refusal code
// plus a non-empty error message.
TEST(UsbFunctionBlock, RefusalsNameTheirReason) {
    struct Case {
        const char* name;
        std::function<void(TMyTeeView&)> edit;
        int32_t result;
    };
    const Case cases[] = {
        {"symbol 2 without 3", [](TMyTeeView& v) { v.RootRec()->Symbols[2] = "1,-5"; }, Symbol2WithoutSymbol3},
        {"one symbol", [](TMyTeeView& v) { v.RootRec()->Symbols[1] = ""; }, TooFewSymbols},
        {"17 digits", [](TMyTeeView& v) { v.Frame(0)->GetChild(1)->ElementRec()->Durations = "17"; }, BeyondFormat},
        {"long mark", [](TMyTeeView& v) { v.Frame(0)->GetChild(0)->ElementRec()->Durations = "30000,-4512"; },
         BeyondFormat},
        {"low carrier", [](TMyTeeView& v) { v.RootRec()->Carrier = 2000; }, BeyondFormat},
        {"33 lists",
         [](TMyTeeView& v) {
             for (int i = 0; i < 33; ++i) test::lit(v, v.Frame(0), 100 + i, std::to_string(600 + i).c_str());
         },
         BeyondFormat},
    };
    for (const Case& c : cases) {
        TMyTeeView v;
        test::buildNec(v);
        c.edit(v);
        TSSByteArray b;
        std::string error;
        EXPECT_EQ(build(v, b, &error), c.result) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// Twenty-five extra lists of five durations each are expected to yield BeyondFormat with a
// message.
TEST(UsbFunctionBlock, BlockLongerThanItsLengthByteIsRefused) {
    TMyTeeView v;
    test::buildNec(v);
    for (int i = 0; i < 25; ++i) test::lit(v, v.Frame(0), 100 + i, std::to_string(600 + i).append(",-700,800,-900,1000").c_str());
    TSSByteArray b;
    std::string error;
    EXPECT_EQ(build(v, b, &error), BeyondFormat);
    EXPECT_FALSE(error.empty());
}

// Two keys give two key-data records. The first 16 bytes belong to the first key and the rest to
// the second.
TEST(UsbFunctionBlock, Pid0119FixedBlockAndKeyData) {
    TSSByteArray fb, kd;
    BuildPid0119Block({{0x7F, 0x1F}, {0, 0}}, fb, kd);
    ASSERT_EQ(fb.size(), 90u);
    EXPECT_EQ(fb[0], 0x59);
    EXPECT_EQ(fb[89], 0x34);
    ASSERT_EQ(kd.size(), 2 * Pid0119KeyBytes);
    // 7 ones as "13" pairs: base four 13131313131313 = 0x7777777 (low 4 bytes).
    EXPECT_EQ(Bytes(kd.begin(), kd.begin() + 16),
              (Bytes{0, 0x77, 0x77, 0x77, 0x07, 0x77, 0x77, 0x07, 0x88, 0x88, 0x88, 0x08, 0x88, 0x88, 0x0C, 0}));
    EXPECT_EQ(Bytes(kd.begin() + 16, kd.end()),
              (Bytes{0, 0x88, 0x88, 0x88, 0x08, 0x88, 0x88, 0x08, 0x77, 0x77, 0x77, 0x07, 0x77, 0x77, 0x03, 0}));
}

} // namespace
} // namespace irt
