/*
 * Checks that ParseFlipperText turns the text of an IR signals file into one FlipperSignal per
 * "name:" line, each tagged with the given file path. The tests cover parsed signals (protocol,
 * hex address and command), raw ones (frequency, durations), comment lines and keys that come
 * before any name.
 */
#include <gtest/gtest.h>

#include "lib/FlipperIrFile.h"

using namespace irt;

namespace {

// CRLF and LF endings are mixed, and the last line has no newline.
TEST(FlipperIrFile, ParsedAndRawSignalsReadFromText) {
    const char* text = "Filetype: IR signals file\r\n"
                       "#\r\n"
                       "name: Power\r\n"
                       "type: parsed\r\n"
                       "protocol: NECext\r\n"
                       "address: 04 F1 00 00\r\n"
                       "command: 08 00 00 00\r\n"
                       "# comment: not a key\n"
                       "name: Vol_up\n"
                       "type: raw\n"
                       "frequency: 38000\n"
                       "data: 9024 4512 579 zz";
    std::vector<FlipperSignal> out;
    ParseFlipperText(text, "TVs/A/b.ir", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].File, "TVs/A/b.ir");
    EXPECT_EQ(out[0].Name, "Power");
    EXPECT_FALSE(out[0].Raw);
    EXPECT_EQ(out[0].Protocol, "NECext");
    EXPECT_EQ(out[0].Address, (std::array<uint8_t, 4>{0x04, 0xF1, 0, 0}));
    EXPECT_EQ(out[0].Command, (std::array<uint8_t, 4>{0x08, 0, 0, 0}));
    EXPECT_EQ(out[1].Name, "Vol_up");
    // Raw data alternates mark and space; the test expects every second value negated, so 4512
    // reads as -4512.
    EXPECT_TRUE(out[1].Raw);
    EXPECT_EQ(out[1].Frequency, 38000);
    // A malformed number reads as 0.
    EXPECT_EQ(out[1].Data, (std::vector<int32_t>{9024, -4512, 579, 0}));
}

TEST(FlipperIrFile, KeysBeforeTheFirstNameMakeNoSignal) {
    std::vector<FlipperSignal> out;
    // Without a "name:" line nothing starts a signal, so these keys are dropped.
    ParseFlipperText("type: raw\ndata: 1 2\n", "x.ir", out);
    EXPECT_TRUE(out.empty());
}

} // namespace
