/*
 * Checks the decoding of the two layouts in which a learning device reports a captured signal, and
 * of its acknowledgement. timingReport builds a table of mark/space pairs in ticks of 1/3 us plus
 * a stream of 4-bit indexes into that table. packedReport writes each duration as 7-bit groups.
 * Decoded durations come out in tenths of a microsecond, marks positive and spaces negative, with
 * a carrier in hertz or 0. Refused reports are also checked to leave no durations behind.
 */
#include <gtest/gtest.h>

#include <limits>

#include "device/LearnReports.h"
#include "platform/ByteIO.h"

using namespace irt;

namespace {

struct Entry {
    uint16_t mark;   // ticks of 1/3 us
    uint32_t space;  // ticks of 1/3 us, 24 bits
};

// The header is 0xAA, 0, the table size and the index count, then the carrier cycle count and the
// closing mark as 16-bit fields. Each entry takes eight bytes: the mark, the low byte of the
// space, its upper 16 bits and three zero bytes. Indexes are packed two per byte, the first in the
// low nibble; an odd count leaves the last high nibble 0. The result is cut or zero-padded to the
// size TimingReportSize computes.
Bytes timingReport(const std::vector<Entry>& table, const std::vector<uint8_t>& indexes, uint16_t cycles,
                   uint16_t closing) {
    Bytes b;
    ByteWriter w(b);
    w.u8(0xAA);
    w.u8(0);
    w.u8(static_cast<uint8_t>(table.size()));
    w.u8(static_cast<uint8_t>(indexes.size()));
    w.u16(cycles);
    w.u16(closing);
    for (const Entry& e : table) {
        w.u16(e.mark);
        w.u8(e.space & 0xFF);
        w.u16(static_cast<uint16_t>(e.space >> 8));
        w.zeros(3);
    }
    for (size_t k = 0; k < indexes.size(); k += 2)
        w.u8(static_cast<uint8_t>(indexes[k] | (k + 1 < indexes.size() ? indexes[k + 1] << 4 : 0)));
    b.resize(TimingReportSize(b.data(), b.size()));
    return b;
}

// The header is 0xAA, the kind, the 16-bit value count low byte first, and a 16-bit total length
// filled in after the values. Each value is written in 7-bit groups, lowest first, with 0x80 on
// every group but the last: 10080 becomes 0xE0, 0x4E.
Bytes packedReport(uint8_t kind, const std::vector<uint32_t>& values) {
    Bytes b{0xAA, kind, static_cast<uint8_t>(values.size()), static_cast<uint8_t>(values.size() >> 8), 0, 0};
    for (uint32_t v : values) {
        do {
            uint8_t g = v & 0x7F;
            v >>= 7;
            b.push_back(v ? g | 0x80 : g);
        } while (v);
    }
    b[4] = static_cast<uint8_t>(b.size());
    b[5] = static_cast<uint8_t>(b.size() >> 8);
    return b;
}

} // namespace

TEST(LearnReports, TimingReportFollowsItsIndexStream) {
    // 560 us mark / 560 us space and 560 / 1690, 38 kHz: 21 cycles in 560 us.
    Bytes r = timingReport({{1680, 1680}, {1680, 5070}}, {0, 1, 0, 1, 0}, 21, 1680);
    LearnedSignal s;
    ASSERT_TRUE(DecodeTimingReport(r.data(), r.size(), s));
    // Five indexes give five mark/space pairs, ten durations, and the closing 1680 adds an
    // eleventh. Ticks of 1/3 us become tenths of a microsecond: 1680 becomes 5600 and 5070 becomes
    // 16900. 21 cycles in 560 us give 37500 Hz.
    EXPECT_EQ(s.Durations, (UserStrArray{5600, -5600, 5600, -16900, 5600, -5600, 5600, -16900, 5600, -5600, 5600}));
    EXPECT_EQ(s.Carrier, 37500);
}

TEST(LearnReports, TimingReportWithoutCarrierTakesTheLastPairsMark) {
    // Zero cycles give no carrier. Four pairs make eight durations; the ninth is 5600, the mark of
    // the last pair (index 1), not the closing 999.
    Bytes r = timingReport({{1500, 1680}, {1680, 5070}}, {0, 1, 0, 1}, 0, 999);
    LearnedSignal s;
    ASSERT_TRUE(DecodeTimingReport(r.data(), r.size(), s));
    EXPECT_EQ(s.Carrier, 0);
    EXPECT_EQ(s.Durations.back(), 5600);
    EXPECT_EQ(s.Durations.size(), 9u);
}

// The most cycles the report can count, in a mark of 1 us: a carrier far beyond
// any Integer, held at the largest one rather than left undefined.
TEST(LearnReports, TimingReportCarrierBeyondTheIntegerRangeIsHeldAtItsTop) {
    // A mark of 3 ticks is 1 us, or 10 tenths; 65535 cycles in it would be about 65.5 GHz.
    Bytes r = timingReport({{3, 1680}, {1680, 5070}}, {0, 1, 0, 1, 0}, 0xFFFF, 1680);
    LearnedSignal s;
    ASSERT_TRUE(DecodeTimingReport(r.data(), r.size(), s));
    EXPECT_EQ(s.Durations.front(), 10);
    EXPECT_EQ(s.Carrier, std::numeric_limits<int32_t>::max());
}

TEST(LearnReports, TimingReportsThatAreDropped) {
    LearnedSignal s;
    // Index 2 points past the two-entry table, and two indexes make fewer than three pairs. After
    // these, the full report is passed one byte short, and then only three bytes.
    Bytes beyond = timingReport({{1680, 1680}, {1680, 5070}}, {0, 1, 2, 1}, 21, 1680);
    EXPECT_FALSE(DecodeTimingReport(beyond.data(), beyond.size(), s));
    Bytes twoPairs = timingReport({{1680, 1680}, {1680, 5070}}, {0, 1}, 21, 1680);
    EXPECT_FALSE(DecodeTimingReport(twoPairs.data(), twoPairs.size(), s));
    Bytes ok = timingReport({{1680, 1680}, {1680, 5070}}, {0, 1, 0, 1}, 21, 1680);
    EXPECT_FALSE(DecodeTimingReport(ok.data(), ok.size() - 1, s));
    EXPECT_FALSE(DecodeTimingReport(ok.data(), 3, s));
    // A table and index count that claim more than arrived.
    Bytes lying{0xAA, 0, 200, 255, 0, 0, 0, 0};
    EXPECT_FALSE(DecodeTimingReport(lying.data(), lying.size(), s));
    EXPECT_TRUE(s.Durations.empty());
}

TEST(LearnReports, PackedReportCarriers) {
    // Eight values of 162 sum to 1296. With kind 4 the carrier is estimated from the sum of the
    // first eight values: 72,000,000 / 1296 = 55555.6, rounded to 55556. Eight 540s sum to 4320,
    // which leaves carrier 0; only in that case is the length checked.
    std::vector<uint32_t> ten{162, 162, 162, 162, 162, 162, 162, 162, 20000, 30000};
    struct Case {
        uint8_t kind;
        std::vector<uint32_t> values;
        int32_t carrier;
        size_t length;
    } cases[] = {
        {2, {20000, 10000, 20000, 10000, 20000, 10000}, 38000, 7}, // fixed carrier, closing 0 added
        {4, {20000, 10000, 20000, 10000, 20000, 10000}, 0, 6},    // eight values or fewer: none estimated
        {4, ten, 55556, 10},                 // 72,000,000 / 1296
        {4, {540, 540, 540, 540, 540, 540, 540, 540, 9000}, 0, 9}, // sum 4320: too slow
    };
    for (const Case& c : cases) {
        Bytes r = packedReport(c.kind, c.values);
        LearnedSignal s;
        ASSERT_TRUE(DecodePackedReport(r.data(), r.size(), s)) << int(c.kind);
        EXPECT_EQ(s.Carrier, c.carrier) << int(c.kind);
        if (c.carrier == 0) {
            EXPECT_EQ(s.Durations.size(), c.length);
        }
    }
}

TEST(LearnReports, PackedValuesInTenthsOfAMicrosecond) {
    // Each raw value is divided by 1.8: 10080 gives 5600 and 30240 gives 16800.
    Bytes r = packedReport(4, {10080, 30240, 10080, 30240, 10080, 30240});
    LearnedSignal s;
    ASSERT_TRUE(DecodePackedReport(r.data(), r.size(), s));
    EXPECT_EQ(s.Durations, (UserStrArray{5600, -16800, 5600, -16800, 5600, -16800}));
}

TEST(LearnReports, PackedReportsThatAreRefused) {
    LearnedSignal s;
    Bytes r = packedReport(4, {10080, 30240, 10080});
    Bytes cut = r;
    cut[4] = static_cast<uint8_t>(r.size() - 1); // end inside the last value
    EXPECT_FALSE(DecodePackedReport(cut.data(), cut.size(), s));
    Bytes past = r;
    past[4] = static_cast<uint8_t>(r.size() + 40); // end beyond what arrived
    EXPECT_FALSE(DecodePackedReport(past.data(), r.size(), s));
    // Five groups carry the continuation bit and a sixth follows, one group more than a value may
    // take.
    Bytes sixGroups{0xAA, 4, 1, 0, 12, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    EXPECT_FALSE(DecodePackedReport(sixGroups.data(), sixGroups.size(), s));
    // Five groups, but more than a signed 32-bit duration holds.
    for (uint32_t tooLong : {0xFFFFFFFFu, 0x80000000u, 0x90000000u}) {
        Bytes big = packedReport(4, {tooLong});
        EXPECT_FALSE(DecodePackedReport(big.data(), big.size(), s)) << tooLong;
    }
    // Five bytes are fewer than the six-byte header.
    EXPECT_FALSE(DecodePackedReport(r.data(), 5, s));
    EXPECT_TRUE(s.Durations.empty());
}

TEST(LearnReports, BothLayoutsRefuseFewerThanThreePairs) {
    LearnedSignal s;
    // For either kind, six values (three pairs) is the fewest accepted. One to five values are
    // refused, and so is a report of none.
    const Bytes empty{0xAA, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_FALSE(DecodePackedReport(empty.data(), empty.size(), s));
    for (uint8_t kind : {2, 4}) {
        for (size_t n : {1, 2, 3, 4, 5}) {
            Bytes r = packedReport(kind, std::vector<uint32_t>(n, 9000));
            EXPECT_FALSE(DecodePackedReport(r.data(), r.size(), s)) << int(kind) << " " << n;
        }
        Bytes three = packedReport(kind, std::vector<uint32_t>(6, 9000));
        EXPECT_TRUE(DecodePackedReport(three.data(), three.size(), s)) << int(kind);
    }
}

// A report whose durations are all zero, or whose marks all are, holds no signal:
// in the packed layout the zero-length pulses fold away to nothing after the
// pair count has passed. Both layouts refuse it as damaged.
TEST(LearnReports, BothLayoutsRefuseAReportWithoutAMark) {
    LearnedSignal s;
    struct Case {
        const char* what;
        Bytes report;
        bool packed;
    } cases[] = {
        {"packed kind 4, six zero durations", {0xAA, 4, 6, 0, 12, 0, 0, 0, 0, 0, 0, 0}, true},
        {"packed kind 2, all zero", packedReport(2, std::vector<uint32_t>(8, 0)), true},
        {"packed, only spaces", packedReport(4, {0, 9000, 0, 9000, 0, 9000}), true},
        {"timing, all zero", timingReport({{0, 0}, {0, 0}}, {0, 1, 0, 1}, 0, 0), false},
        {"timing, only spaces", timingReport({{0, 1680}, {0, 5070}}, {0, 1, 0, 1}, 21, 0), false},
    };
    for (const Case& c : cases) {
        // s is reset, so each case starts with no durations.
        s = {};
        const bool decoded = c.packed ? DecodePackedReport(c.report.data(), c.report.size(), s)
                                      : DecodeTimingReport(c.report.data(), c.report.size(), s);
        EXPECT_FALSE(decoded) << c.what;
        EXPECT_TRUE(s.Durations.empty()) << c.what;
    }
    // One mark is enough, however short the rest.
    Bytes oneMark = packedReport(4, {0, 0, 0, 0, 1800, 9000});
    ASSERT_TRUE(DecodePackedReport(oneMark.data(), oneMark.size(), s));
    // 1800 and 9000 become 1000 and -5000, and the four leading zeros fold away.
    EXPECT_EQ(s.Durations, (UserStrArray{1000, -5000}));
}

TEST(LearnReports, AcknowledgementOnlyAlone) {
    // Kind 0xF0 counts as an acknowledgement only when the report is as long as the length passed,
    // 8. The same bytes with more after them, or another kind, do not.
    Bytes ack{0xAA, 0xF0, 0x00, 0, 0, 0, 0, 0};
    EXPECT_TRUE(IsLearnAcknowledgement(ack.data(), ack.size(), 8));
    Bytes more = ack;
    more.resize(16);
    EXPECT_FALSE(IsLearnAcknowledgement(more.data(), more.size(), 8));
    Bytes other{0xAA, 0xF4, 0x00, 0, 0, 0, 0, 0};
    EXPECT_FALSE(IsLearnAcknowledgement(other.data(), other.size(), 8));
}
