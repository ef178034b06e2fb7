/*
 * Tests TIRDecoding::Decode against the output of TIRDecoding::Encode on protocol views built by
 * the sample builders. A signal is encoded with a repeat count and merged with MergeSameSign into
 * signed durations, where negative values are spaces. It is then shaped like a receiver capture
 * and decoded with facts read from the protocol entry: carrier, lead gap and whether symbols start
 * with a mark. Protocols without a carrier also get periods from MergedPeriods. The tests cover
 * round trips over real protocols, the result codes for short, long or mismatching captures, and
 * repeat and gap-mode handling. They also cover how digits are chosen, what each decoded parameter
 * carries, malformed protocols and unusual frame orders.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "protocol/IRDecoding.h"
#include "protocol/PulseCompare.h"
#include "protocol/PulseShape.h"
#include "support/SampleProtocols.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

// What a library entry tells the decoder about a protocol.
struct EntryFacts {
    // hasCarrier is true when the root's Carrier exceeds 1000. Without it the decoder works on
    // periods.
    bool hasCarrier = false;
    // spaceFirst is GetLeadGap's return value, and leadGap is the gap it writes out.
    bool spaceFirst = false;
    int32_t leadGap = 0;
    bool markFirst = false;
};

EntryFacts factsOf(const TMyTeeView& v) {
    EntryFacts f;
    f.hasCarrier = v.RootRec()->Carrier > 1000;
    f.spaceFirst = GetLeadGap(v, f.leadGap);
    f.markFirst = SymbolsStartWithMark(v);
    return f;
}

// The encode result is checked with a non-fatal EXPECT, so on failure the caller still gets
// whatever pulses the encoder holds.
UserStrArray encodeMerged(TIRDecoding& enc, TMyTeeView& v, const TInt64Arr& values, uint8_t repeat) {
    enc.SetProtocol(&v);
    enc.SetParams(values);
    enc.RepeatCount = repeat;
    EXPECT_EQ(enc.Encode(), TIRDecoding::EncodeResult::Ok);
    UserStrArray merged;
    MergeSameSign(enc.Pulses, enc.PulseCount, merged);
    return merged;
}

// A capture as a receiver records it: merged, starting at the first mark,
// with or without the final gap, each duration off by up to Jitter.
UserStrArray receive(UserStrArray merged, bool keepTrailingSpace, double jitter, std::mt19937& rng) {
    // The leading space is dropped because a receiver only starts recording at the first mark.
    // RC5, whose frame starts with a space, relies on this.
    if (!merged.empty() && merged.front() < 0) merged.erase(merged.begin());
    if (!keepTrailingSpace && !merged.empty() && merged.back() < 0) merged.pop_back();
    std::uniform_real_distribution<double> off(-jitter, jitter);
    // Each duration is scaled by a factor in [1 - jitter, 1 + jitter] and truncated toward zero.
    // For example, with jitter 0.1, -5600 lands between -6160 and -5040. With jitter 0 values stay
    // unchanged, but the draw still advances rng.
    for (int32_t& v : merged) v = static_cast<int32_t>(v * (1 + off(rng)));
    return merged;
}

UserStrArray withoutTrailingSpace(UserStrArray merged) {
    if (!merged.empty() && merged.back() < 0) merged.pop_back();
    return merged;
}

struct DecodeSetup {
    // The defaults are relative tolerances of 20%. DecodeDigits passes 1000, which that test
    // treats as absolute.
    float spaceTol = 0.2f, markTol = 0.2f, lengthTol = 0.2f;
    int32_t maxRepeat = 4;
    bool gapMode = false;
};

struct DecodeOutcome {
    bool ok = false;
    int32_t code = 0;
    TTrueParaArray params;
};

// MaxRepeat and GapMode are set on every call because one decoder is reused across rows and
// trials.
DecodeOutcome decode(TIRDecoding& d, TMyTeeView& v, const UserStrArray& capture, const DecodeSetup& s = {}) {
    d.SetProtocol(&v);
    d.MaxRepeat = s.maxRepeat;
    d.GapMode = s.gapMode;
    EntryFacts f = factsOf(v);
    UserStrArray periods;
    // Periods are only computed without a carrier. With a carrier the decoder gets an empty list.
    if (!f.hasCarrier) MergedPeriods(capture, int32_t(capture.size()), periods);
    DecodeOutcome out;
    out.ok = d.Decode(capture, periods, s.spaceTol, s.markTol, s.lengthTol, out.params, f.hasCarrier, f.spaceFirst,
                      f.leadGap, f.markFirst);
    // LastDecodeCode is copied so a later decode on the same decoder cannot overwrite the outcome.
    out.code = d.LastDecodeCode;
    return out;
}

struct RoundTripCase {
    const char* name;
    std::function<void(TMyTeeView&)> build;
    // For example, {256, 256} draws two values, each from 0 to 255.
    std::vector<int64_t> limits; // the user parameters in order: each value lies below its limit
    bool countsRepeats = true;   // RepeatCount comes back as sent
};

std::vector<RoundTripCase> roundTripCases() {
    return {
        {"NEC1", [](TMyTeeView& v) { buildNec(v); }, {256, 256}},
        {"NEC2", [](TMyTeeView& v) { buildNec2(v); }, {256, 256}},
        {"Samsung32", buildSamsung32, {256, 256}},
        {"SIRC12", [](TMyTeeView& v) { buildSirc(v, 5, false); }, {128, 32}},
        {"SIRC15", [](TMyTeeView& v) { buildSirc(v, 8, false); }, {128, 256}},
        {"SIRC20", [](TMyTeeView& v) { buildSirc(v, 5, true); }, {128, 32, 256}},
        // The capture loses RC5's leading space: the second attempt decodes one frame set.
        {"RC5", [](TMyTeeView& v) { buildRc5(v); }, {32, 64}, false},
        {"RC6", buildRc6, {256, 256}},
        {"Kaseikyo", buildKaseikyo, {65536, 16, 16, 1024, 4}},
        {"JVC", buildJvc, {256, 256}},
        {"Sharp", buildSharp, {32, 256}},
        {"RCA", buildRca, {16, 256}},
        {"Nokia32", buildNokia32, {256, 256, 256, 256}},
        {"Hex16", buildHex16, {256, 16}},
        {"SpaceQuad", [](TMyTeeView& v) { buildSpaceSymbols(v, 4); }, {256, 16}},
        {"SpaceRadix5", [](TMyTeeView& v) { buildSpaceSymbols(v, 5); }, {625, 25}},
        // Without carrier, on periods.
        {"Flashes", buildFlashes, {128, 32}},
        {"SpaceFlashes", buildSpaceFlashes, {256}},
    };
}

} // namespace

// Each case runs 48 trials. The repeat count cycles 1 to 3, jitter is on for odd trials, gap mode
// is on when trial % 4 is 2 or 3, and the trailing space is kept when trial % 5 is 0. For example,
// trial 7 sends 2 repeats with jitter and gap mode, without the trailing space.
TEST(DecodeRoundTrip, RealProtocolsReadBackWhatTheEncoderSends) {
    std::mt19937 rng(20240611);
    for (const auto& c : roundTripCases()) {
        TMyTeeView v;
        c.build(v);
        TIRDecoding enc, dec;
        for (int trial = 0; trial < 48; ++trial) {
            TInt64Arr values;
            for (int64_t limit : c.limits) values.push_back(std::uniform_int_distribution<int64_t>(0, limit - 1)(rng));
            const uint8_t repeat = uint8_t(1 + trial % 3);
            const bool jitter = trial % 2 == 1;
            DecodeSetup s;
            s.gapMode = trial % 4 >= 2;
            UserStrArray capture = receive(encodeMerged(enc, v, values, repeat), trial % 5 == 0, jitter ? 0.1 : 0, rng);
            DecodeOutcome out = decode(dec, v, capture, s);
            SCOPED_TRACE(testing::Message() << c.name << " trial " << trial << " repeat " << int(repeat) << " jitter "
                                            << jitter << " gap mode " << s.gapMode << " code " << out.code);
            // This is fatal, so a failed decode does not also report meaningless parameter
            // mismatches.
            ASSERT_TRUE(out.ok);
            EXPECT_EQ(PlainValues(out.params), values);
            if (c.countsRepeats) {
                EXPECT_EQ(dec.RepeatCount, repeat);
            }
            // Decode must leave the caller's MaxRepeat and GapMode as set.
            EXPECT_EQ(dec.MaxRepeat, s.maxRepeat);
            EXPECT_EQ(dec.GapMode, s.gapMode);
        }
    }
}

TEST(DecodeRoundTrip, OutputIsTheEncodingOfTheDecodedValues) {
    // After a match Pulses and Segments are what Encode makes of the values found.
    for (const auto& c : roundTripCases()) {
        TMyTeeView v;
        c.build(v);
        TIRDecoding enc, dec;
        TInt64Arr values;
        // Each value is a third of its limit. For example, 256 gives 85, 65536 gives 21845 and 4
        // gives 1.
        for (int64_t limit : c.limits) values.push_back(limit / 3);
        UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, v, values, 2));
        DecodeOutcome out = decode(dec, v, capture);
        ASSERT_TRUE(out.ok) << c.name << " code " << out.code;
        // The decoded values are re-encoded with the repeat count the decoder found. Its pulses
        // and every segment's range, kind and name must then equal what the decoder holds.
        encodeMerged(enc, v, PlainValues(out.params), dec.RepeatCount);
        EXPECT_EQ(dec.Output(), enc.Output()) << c.name;
        ASSERT_EQ(dec.SegmentCount, enc.SegmentCount) << c.name;
        for (int32_t i = 0; i < dec.SegmentCount; ++i) {
            const auto &a = dec.Segments[size_t(i)], &b = enc.Segments[size_t(i)];
            EXPECT_EQ(a.FirstIndex, b.FirstIndex) << c.name << " segment " << i;
            EXPECT_EQ(a.LastIndex, b.LastIndex) << c.name << " segment " << i;
            EXPECT_EQ(a.Kind, b.Kind) << c.name << " segment " << i;
            EXPECT_EQ(a.Name, b.Name) << c.name << " segment " << i;
        }
    }
}

TEST(DecodeRoundTrip, Rc5WithItsLeadingSpaceCountsRepeats) {
    TMyTeeView v;
    buildRc5(v);
    TIRDecoding enc, dec;
    for (uint8_t repeat = 1; repeat <= 3; ++repeat) {
        UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, v, {21, 45}, repeat));
        // RC5's frame starts with a space, and here the capture keeps it.
        ASSERT_LT(capture.front(), 0); // the first half-bit is a space
        DecodeOutcome out = decode(dec, v, capture);
        ASSERT_TRUE(out.ok) << out.code;
        EXPECT_EQ(PlainValues(out.params), (TInt64Arr{21, 45}));
        EXPECT_EQ(dec.RepeatCount, repeat);
        // Without it, the lead gap is put in front and one frame set decodes.
        capture.erase(capture.begin());
        out = decode(dec, v, capture);
        ASSERT_TRUE(out.ok) << out.code;
        EXPECT_EQ(PlainValues(out.params), (TInt64Arr{21, 45}));
        EXPECT_EQ(out.code, repeat == 1 ? decoding::Match : decoding::CaptureGoesOn);
        EXPECT_EQ(dec.RepeatCount, 1);
    }
}

TEST(DecodeRoundTrip, PeriodsOfAFrameThatStartsWithASpace) {
    // The capture starts at the first flash: the period that holds a digit's
    // space starts at the flash before it.
    TMyTeeView v;
    buildLeadingSpaceFlashes(v);
    TIRDecoding enc, dec;
    std::mt19937 rng(5);
    // d runs 0, 7, 14 ... 252, with jitter on the odd values.
    for (int64_t d = 0; d < 256; d += 7) {
        UserStrArray capture = receive(encodeMerged(enc, v, {d}, 1), false, d % 2 ? 0.1 : 0, rng);
        DecodeOutcome out = decode(dec, v, capture);
        ASSERT_TRUE(out.ok) << d << " code " << out.code;
        EXPECT_EQ(PlainValues(out.params), TInt64Arr{d});
    }
}

TEST(DecodeRoundTrip, PeriodsCannotTellOneValueMarkRunsApart) {
    // Without carrier only the distances between flashes count: with a lone
    // mark for 1 and a lone space for 0, the bits 1000 and 1100 start every
    // flash at the same time, so no decoder can tell such values apart.
    TMyTeeView v;
    buildPctv(v, 0);
    TIRDecoding enc;
    UserStrArray a, b;
    // The values 1 and 3 differ in one bit, and 0x40 stays the same in both.
    UserStrArray ca = withoutTrailingSpace(encodeMerged(enc, v, {1, 0x40}, 1));
    UserStrArray cb = withoutTrailingSpace(encodeMerged(enc, v, {3, 0x40}, 1));
    MergedPeriods(ca, int32_t(ca.size()), a);
    MergedPeriods(cb, int32_t(cb.size()), b);
    EXPECT_NE(ca, cb);
    EXPECT_EQ(a, b);
}

TEST(DecodeRoundTrip, OneDigitIsTakenBackWhenALaterOneFitsNeither) {
    // Symbol 1 is symbol 0 with a longer mark: a 0 fits as long as that mark
    // may still grow, and only the next digit or element shows it was a 1.
    TMyTeeView v;
    // The two symbols share the space and differ only in the mark, whose multiplier doubles from 1
    // to 2.
    setRoot(v, "PID0124", "BackStep", 38000, 500, {"-1,1", "-1,2"}, 0);
    auto* f = addFrame(v, 0, "Data", 0, true);
    lit(v, f, 0, "4000,-2000");
    par(v, f, 1, "D", 3);
    lit(v, f, 2, "-2000,500");
    lit(v, f, 3, "-10000");
    TIRDecoding enc, dec;
    // All eight values of the three-digit parameter must decode, including those that end with a
    // digit whose longer mark first looks like a 0.
    for (int64_t d = 0; d < 8; ++d) {
        DecodeOutcome out = decode(dec, v, withoutTrailingSpace(encodeMerged(enc, v, {d}, 1)));
        ASSERT_TRUE(out.ok) << d << " code " << out.code;
        EXPECT_EQ(PlainValues(out.params), TInt64Arr{d});
    }
}

// ---- the edge cases of the result codes ----

namespace {

// Frames A (own), R (repeat) and B (after the repeats): a frame follows the
// repeat group in the sent order.
void buildRepeatBeforeEnd(TMyTeeView& v, bool paramInEndFrame, bool paramInRepeat = false) {
    // A holds a four-digit D, R is the repeat frame and B comes after the repeats. B gets a
    // parameter E only when paramInEndFrame is set.
    setRoot(v, "PID0900", "ARB", 38000, 100, {"1,-1", "1,-3"}, 1);
    auto* a = addFrame(v, 0, "A", 20000, false);
    lit(v, a, 0, "4000,-2000");
    par(v, a, 1, "D", 4);
    lit(v, a, 2, "100,-x");
    auto* r = addFrame(v, 1, "R", 20000, true);
    lit(v, r, 3, "3000,-3000");
    if (paramInRepeat)
        par(v, r, 4, "T", 2);
    else
        lit(v, r, 4, "100,-100");
    lit(v, r, 5, "100,-x");
    auto* b = addFrame(v, 2, "B", 20000, false);
    lit(v, b, 6, "6000,-2000");
    if (paramInEndFrame)
        par(v, b, 7, "E", 3);
    else
        lit(v, b, 7, "100,-300");
    lit(v, b, 8, "100,-x");
}

} // namespace

TEST(DecodeCodes, TwoRepeatsOfARepeatFrameProtocol) {
    TMyTeeView v;
    buildNec2(v);
    TIRDecoding enc, dec;
    // NEC2 is sent twice and decoded under three MaxRepeat limits.
    UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, v, {0x10, 0x20}, 2));
    struct {
        int32_t maxRepeat;
        int32_t code;
        int repeatCount;
    } rows[] = {{1, decoding::CaptureGoesOn, 1}, {2, decoding::Match, 2}, {4, decoding::Match, 2}};
    for (const auto& row : rows) {
        DecodeSetup s;
        s.maxRepeat = row.maxRepeat;
        DecodeOutcome out = decode(dec, v, capture, s);
        EXPECT_TRUE(out.ok) << row.maxRepeat;
        EXPECT_EQ(out.code, row.code) << row.maxRepeat;
        EXPECT_EQ(dec.RepeatCount, row.repeatCount) << row.maxRepeat;
        EXPECT_EQ(PlainValues(out.params), (TInt64Arr{0x10, 0x20}));
    }
}

TEST(DecodeCodes, CapturesThatEndEarlyOrRunOnFail) {
    TMyTeeView nec1, sony, arb;
    buildNec(nec1);
    buildSirc(sony, 5, false);
    sony.Frame(0)->FrameRec()->IsRepeat = 0; // a protocol without repeat frames
    buildRepeatBeforeEnd(arb, false);
    TIRDecoding enc, dec;
    UserStrArray necFrame = encodeMerged(enc, nec1, {1, 2}, 1);
    // The last four durations are removed, so the ditto that NEC1 sends after the frame is
    // missing.
    necFrame.resize(necFrame.size() - 4); // the ditto is missing
    UserStrArray necShort = necFrame;
    necShort.resize(30);                  // ends inside the data
    UserStrArray sonyTwice = encodeMerged(enc, sony, {5, 1}, 1);
    UserStrArray sonyOnce = sonyTwice;
    // The SIRC frame is appended to itself. Because its repeat flag was cleared, the second copy
    // is surplus capture.
    sonyTwice.insert(sonyTwice.end(), sonyOnce.begin(), sonyOnce.end());
    UserStrArray arbNoEnd = encodeMerged(enc, arb, {9}, 1);
    // The last six durations are removed, which takes away B.
    arbNoEnd.resize(arbNoEnd.size() - 6); // A and R, the end frame lost
    struct {
        const char* name;
        TMyTeeView* view;
        UserStrArray capture;
        int32_t maxRepeat;
        int32_t code;
    } rows[] = {
        {"NEC1 without its ditto", &nec1, necFrame, 4, decoding::GeneratedLonger},
        {"NEC1 cut inside the data", &nec1, necShort, 4, decoding::GeneratedLonger},
        {"no repeat frames, two frames", &sony, sonyTwice, 4, decoding::CaptureLonger},
        // Never made a match at the last repeat count, though a frame follows the repeats.
        {"end frame missing", &arb, arbNoEnd, 1, decoding::GeneratedLonger},
        {"end frame missing, more repeats", &arb, arbNoEnd, 3, decoding::GeneratedLonger},
    };
    for (const auto& row : rows) {
        DecodeSetup s;
        s.maxRepeat = row.maxRepeat;
        DecodeOutcome out = decode(dec, *row.view, row.capture, s);
        EXPECT_FALSE(out.ok) << row.name;
        EXPECT_EQ(out.code, row.code) << row.name;
    }
}

TEST(DecodeCodes, FrameAfterTheRepeatsIsTriedWithMoreRepeats) {
    TMyTeeView v;
    buildRepeatBeforeEnd(v, false);
    TIRDecoding enc, dec;
    UserStrArray twoRepeats = withoutTrailingSpace(encodeMerged(enc, v, {9}, 2));
    // The end frame's leader longer than the protocol allows.
    UserStrArray badEnd = twoRepeats;
    // The value five from the end is B's leader mark, set far beyond the protocol's duration.
    badEnd[badEnd.size() - 5] = 90000;
    // A's leader longer than the protocol allows.
    UserStrArray badStart = twoRepeats;
    badStart[0] = 60000;
    struct {
        const char* name;
        UserStrArray capture;
        int32_t maxRepeat;
        bool ok;
        int32_t code;
        int repeatCount;
    } rows[] = {
        {"two repeats", twoRepeats, 4, true, decoding::Match, 2},
        {"end frame differs: accepted at the last count", badEnd, 2, true, decoding::Match, 2},
        {"end frame differs, one count", badEnd, 1, true, decoding::Match, 1},
        {"an earlier frame differs: final", badStart, 4, false, decoding::ElementFailed(0), 1},
    };
    for (const auto& row : rows) {
        DecodeSetup s;
        s.maxRepeat = row.maxRepeat;
        DecodeOutcome out = decode(dec, v, row.capture, s);
        EXPECT_EQ(out.ok, row.ok) << row.name;
        EXPECT_EQ(out.code, row.code) << row.name;
        EXPECT_EQ(dec.RepeatCount, row.repeatCount) << row.name;
    }
}

TEST(DecodeCodes, FrameAfterTheRepeatsWithAParameterMustMatch) {
    // Accepting a mismatching end frame would leave its parameter unread.
    TMyTeeView v;
    buildRepeatBeforeEnd(v, true);
    TIRDecoding enc, dec;
    UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, v, {9, 5}, 2));
    DecodeOutcome out = decode(dec, v, capture);
    ASSERT_TRUE(out.ok) << out.code;
    EXPECT_EQ(PlainValues(out.params), (TInt64Arr{9, 5}));
    // This is B's leader, which sits further from the end here because E adds durations to B.
    capture[capture.size() - 9] = 90000; // the end frame's leader
    DecodeSetup s;
    s.maxRepeat = 2;
    out = decode(dec, v, capture, s);
    EXPECT_FALSE(out.ok);
    // With a parameter in B, the mismatch is final instead of being accepted at the last count.
    EXPECT_EQ(out.code, decoding::ElementFailed(0));
}

TEST(DecodeCodes, ParameterInARepeatedFrameIsListedOnce) {
    TMyTeeView v;
    buildRepeatBeforeEnd(v, false, true);
    TIRDecoding enc, dec;
    UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, v, {9, 2}, 3));
    DecodeOutcome out = decode(dec, v, capture);
    ASSERT_TRUE(out.ok) << out.code;
    // T is sent in all three repeats but appears once in the parameter list.
    EXPECT_EQ(dec.RepeatCount, 3);
    EXPECT_EQ(PlainValues(out.params), (TInt64Arr{9, 2}));
    // A repeat that sends another value does not match.
    UserStrArray other = withoutTrailingSpace(encodeMerged(enc, v, {9, 1}, 3));
    capture.resize(other.size());
    // Entries 8 to 15 are taken from a capture that sends T = 1, so the first repeat carries
    // another value than the rest.
    std::copy(other.begin() + 8, other.begin() + 16, capture.begin() + 8); // first repeat differs
    out = decode(dec, v, capture);
    EXPECT_FALSE(out.ok);
}

TEST(DecodeCodes, MismatchAtTheFirstValueIsNoMatch) {
    TMyTeeView v;
    buildNec2(v);
    TIRDecoding enc, dec;
    UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, v, {1, 2}, 1));
    // The first element's leader mark is changed. The failure is reported as element 0, with
    // MismatchIndex 0.
    capture[0] = 30000;
    DecodeOutcome out = decode(dec, v, capture);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, decoding::ElementFailed(0));
    EXPECT_EQ(dec.MismatchIndex, 0);
}

TEST(DecodeCodes, RepeatThatDiffersPassesOnWhereItDiffers) {
    TMyTeeView v;
    buildNec2(v);
    TIRDecoding enc, dec;
    UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, v, {1, 2}, 2));
    // This changes the leader of the second frame. The code then encodes that capture position,
    // which MismatchPosition reads back, independent of gap mode.
    capture[68] = 30000; // the second frame's leader
    for (bool gapMode : {false, true}) {
        DecodeSetup s;
        s.gapMode = gapMode;
        DecodeOutcome out = decode(dec, v, capture, s);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.code, MismatchAt(68)) << gapMode;
        EXPECT_EQ(MismatchPosition(out.code), 68);
        EXPECT_EQ(dec.MismatchIndex, 68);
        EXPECT_EQ(dec.RepeatCount, 2);
    }
}

TEST(DecodeCodes, LastValueOutOfToleranceOnlyWithoutGapMode) {
    // A protocol that ends on its stop mark: a longer final mark passes the
    // element's comparison, and only the final check looks at its length.
    TMyTeeView v;
    buildNec2(v);
    // The repeat flag is cleared and element 5's durations are replaced, so the frame ends on a
    // bare stop mark.
    v.Frame(0)->FrameRec()->IsRepeat = 0;
    v.Frame(0)->GetChild(5)->ElementRec()->Durations = "564";
    TIRDecoding enc, dec;
    UserStrArray capture = encodeMerged(enc, v, {1, 2}, 1);
    EXPECT_TRUE(decode(dec, v, capture).ok) << dec.LastDecodeCode;
    // The final mark is lengthened to 9000. Only the check of the last value rejects this, and in
    // gap mode that check lets it pass.
    capture.back() = 9000;
    DecodeOutcome out = decode(dec, v, capture);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, decoding::LastValueDiffers);
    DecodeSetup s;
    s.gapMode = true;
    out = decode(dec, v, capture, s);
    EXPECT_TRUE(out.ok) << out.code;
    EXPECT_EQ(out.code, decoding::Match);
}

TEST(DecodeCodes, GapModeAcceptsAShorterGapBeforeTheNextFrame) {
    TMyTeeView v;
    buildNec2(v);
    TIRDecoding enc, dec;
    UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, v, {1, 2}, 2));
    // This halves the space before the repeat. Without gap mode the shorter gap fails, and with
    // gap mode it passes with CaptureGoesOn, leaving GapLimit at 100000.
    capture[67] /= 2; // the repeat comes early
    DecodeSetup s;
    s.maxRepeat = 1;
    EXPECT_FALSE(decode(dec, v, capture, s).ok);
    s.gapMode = true;
    DecodeOutcome out = decode(dec, v, capture, s);
    EXPECT_TRUE(out.ok) << out.code;
    EXPECT_EQ(out.code, decoding::CaptureGoesOn);
    EXPECT_EQ(dec.GapLimit, 100000);
}

TEST(DecodeCodes, ResultCodesNeverCollide) {
    std::vector<int32_t> fixed = {decoding::CaptureGoesOn, decoding::Match, decoding::GeneratedLonger,
                                  decoding::LastValueDiffers, decoding::CaptureLonger, decoding::NoProtocol,
                                  decoding::BadDigitCount, decoding::BadCheckExpression, decoding::BadDigitRange,
                                  decoding::BrokenReference, decoding::NoLeadFrames, cmp::TotalsDiffer, cmp::CapturedShort,
                                  cmp::LastSignDiffers, cmp::LastOutOfTolerance, cmp::GeneratedLonger,
                                  cmp::GeneratedExtraMark, MismatchAt(0)};
    // The elements range from 0 up past MaxElementIndex. Each element-failure code must lie below
    // -6 and read back its element, which is clamped to MaxElementIndex. It must count as neither
    // a position mismatch nor an engine error, and it must not equal any fixed code.
    for (int32_t e : {0, 1, 243, 244, 245, 246, 5000, decoding::MaxElementIndex, decoding::MaxElementIndex + 1}) {
        const int32_t code = decoding::ElementFailed(e);
        EXPECT_LT(code, -6) << e;
        EXPECT_EQ(decoding::FailedElement(code), std::min(e, decoding::MaxElementIndex)) << e;
        EXPECT_FALSE(IsPositionMismatch(code)) << e;
        EXPECT_FALSE(decoding::IsEngineError(code)) << e;
        for (int32_t f : fixed) EXPECT_NE(code, f) << e;
    }
    // Fixed codes read back as element -1.
    for (int32_t f : fixed) EXPECT_EQ(decoding::FailedElement(f), -1) << f;
}

// ---- the digit search ----

TEST(DecodeDigits, TwoFittingSymbolsDecidedByDeviationThenLowerIndex) {
    TMyTeeView v;
    // With the frame's 1000 mark captured as 10000, the symbols' spaces arrive as -2000 and -3000.
    setRoot(v, "PID0901", "Fit", 38000, 100, {"1,-2", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "Data", 0, false);
    lit(v, f, 0, "1000,-1000");
    par(v, f, 1, "D", 1);
    lit(v, f, 2, "100");
    TIRDecoding dec;
    DecodeSetup s;
    s.spaceTol = 1000; // absolute, tenths of a microsecond: both symbols fit
    s.markTol = 1000;
    struct {
        int32_t space;
        int64_t digit;
    } rows[] = {{-2600, 1}, {-2900, 1}, {-2500, 0}, {-2400, 0}, {-2000, 0}};
    for (const auto& row : rows) {
        DecodeOutcome out = decode(dec, v, {10000, -10000, 1000, row.space, 1000}, s);
        ASSERT_TRUE(out.ok) << row.space << " code " << out.code;
        EXPECT_EQ(PlainValues(out.params), TInt64Arr{row.digit}) << row.space;
    }
}

TEST(DecodeDigits, DeviationCountsOnlyTheDigitsOwnValues) {
    // The previous digit's space is 19.8% off; this digit's space lies nearer
    // symbol 2 than symbol 1, and the old space must not make them tie.
    TMyTeeView v;
    // With the leader's 417 captured as 4170, the spaces of symbols 0 to 3 arrive as -2780, -4440,
    // -6110 and -7780.
    setRoot(v, "PID0904", "Quad", 36000, 1, {"167,-278", "167,-444", "167,-611", "167,-778"}, 0);
    auto* f = addFrame(v, 0, "Data", 0, false);
    lit(v, f, 0, "417,-278");
    par(v, f, 1, "D", 2);
    lit(v, f, 2, "167");
    TIRDecoding dec;
    // -3330 is 550 off symbol 0 (19.8% of 2780). -5300 is 860 off symbol 1 and 810 off symbol 2,
    // so symbol 2 must win.
    DecodeOutcome out = decode(dec, v, {4170, -2780, 1670, -3330, 1670, -5300, 1670});
    ASSERT_TRUE(out.ok) << out.code;
    EXPECT_EQ(PlainValues(out.params), TInt64Arr{2}); // digits 0 and 2
}

TEST(DecodeDigits, SpaceFirstDigitsUseTighterTolerances) {
    // Symbols that start with a space are judged within 15% (20% when symbol 0
    // holds two values), whatever wider tolerance the caller passes.
    TMyTeeView pctv, rc6;
    buildPctv(pctv, 38400);
    buildRc6(rc6);
    TIRDecoding enc, dec;
    DecodeSetup wide;
    wide.spaceTol = wide.markTol = 0.3f;
    struct {
        TMyTeeView* view;
        size_t index; // a value inside the first parameter
        double factor;
        bool ok;
    } rows[] = {
        {&pctv, 3, 1.10, true}, {&pctv, 3, 1.18, false}, {&rc6, 14, 1.17, true}, {&rc6, 14, 1.24, false},
    };
    for (const auto& row : rows) {
        UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, *row.view, {0x11, 0x22}, 1));
        capture[row.index] = static_cast<int32_t>(capture[row.index] * row.factor);
        DecodeOutcome out = decode(dec, *row.view, capture, wide);
        EXPECT_EQ(out.ok, row.ok) << row.view->RootRec()->Name.str() << " x" << row.factor << " code " << out.code;
    }
}

TEST(DecodeDigits, AlternativeLiteralSetsAltIndex) {
    TMyTeeView v;
    buildRc6(v);
    TIRDecoding enc, dec;
    enc.SetProtocol(&v);
    // The encoder picks the alternative literal 1, and the decoder must report the same AltIndex.
    enc.AltIndex = 1; // toggle 0
    enc.SetParams({0x0C, 0x31});
    enc.RepeatCount = 1;
    ASSERT_EQ(enc.Encode(), TIRDecoding::EncodeResult::Ok);
    UserStrArray merged;
    MergeSameSign(enc.Pulses, enc.PulseCount, merged);
    DecodeOutcome out = decode(dec, v, withoutTrailingSpace(merged));
    ASSERT_TRUE(out.ok) << out.code;
    EXPECT_EQ(dec.AltIndex, 1);
    EXPECT_EQ(PlainValues(out.params), (TInt64Arr{0x0C, 0x31}));
    dec.RepeatCount = 1;
    // Re-encoding from the decoder's own state, with AltIndex as decoded, must reproduce the sent
    // pulses.
    ASSERT_EQ(dec.Encode(), TIRDecoding::EncodeResult::Ok);
    EXPECT_EQ(dec.Output(), enc.Output());
}

TEST(DecodeDigits, ParametersCarryBitsNameAndOnRequest) {
    TMyTeeView nokia, hex, rc5;
    buildNokia32(nokia);
    // With 8 base-four digits, D reports a DigitCount of 16, so DigitCount counts bits.
    nokia.Frame(0)->GetChild(1)->ElementRec()->Durations = "8"; // 8 base-four digits
    buildHex16(hex);
    buildRc5(rc5);
    TIRDecoding enc, dec;
    struct Expect {
        const char* name;
        uint8_t digitCount;
        bool onRequest;
    };
    struct {
        TMyTeeView* view;
        TInt64Arr values;
        std::vector<Expect> params;
    } rows[] = {
        {&nokia, {0xBEEF, 1, 2, 3}, {{"D", 16, false}, {"S", 8, false}, {"X", 8, false}, {"F", 8, false}}},
        {&hex, {0xA7, 9}, {{"A", 8, false}, {"B", 4, false}}},
        {&rc5, {3, 9}, {{"T", 1, true}, {"D", 5, false}, {"F", 6, false}}},
    };
    for (const auto& row : rows) {
        // Parameters already in the list stay in front.
        TTrueParaArray params(1);
        // A parameter already in the list stays first, and the decoded parameters are appended
        // after it.
        params[0].Name = "keep";
        UserStrArray capture = encodeMerged(enc, *row.view, row.values, 1);
        dec.SetProtocol(row.view);
        EntryFacts f = factsOf(*row.view);
        ASSERT_TRUE(dec.Decode(capture, {}, 0.2f, 0.2f, 0.2f, params, f.hasCarrier, f.spaceFirst, f.leadGap,
                               f.markFirst))
            << row.view->RootRec()->Name.str() << " code " << dec.LastDecodeCode;
        ASSERT_EQ(params.size(), row.params.size() + 1);
        EXPECT_EQ(params[0].Name, "keep");
        params.erase(params.begin());
        EXPECT_EQ(PlainValues(params), row.values);
        for (size_t i = 0; i < params.size(); ++i) {
            EXPECT_EQ(params[i].Name, row.params[i].name);
            EXPECT_EQ(params[i].DigitCount, row.params[i].digitCount) << row.params[i].name;
            EXPECT_EQ(params[i].OnRequest, row.params[i].onRequest) << row.params[i].name;
            // Every decoded parameter has ElementId 0.
            EXPECT_EQ(params[i].ElementId, 0);
        }
    }
}

TEST(DecodeDigits, DecodedValuesStayInTheElementsAndDigitsAreLabelled) {
    TMyTeeView v;
    buildNec(v);
    TIRDecoding enc, dec;
    DecodeOutcome out = decode(dec, v, encodeMerged(enc, v, {0x5A, 0xC3}, 1));
    ASSERT_TRUE(out.ok) << out.code;
    // Decode writes the found values back into the protocol's element records.
    EXPECT_EQ(v.Frame(0)->GetChild(1)->ElementRec()->Value, 0x5A);
    EXPECT_EQ(v.Frame(0)->GetChild(3)->ElementRec()->Value, 0xC3);
    // The element segment of D carries its value in bits, its digits the symbol found.
    std::vector<TWaveSpitItem> digits;
    const TWaveSpitItem* element = nullptr;
    for (int32_t i = 0; i < dec.SegmentCount; ++i) {
        const auto& s = dec.Segments[size_t(i)];
        if (s.Kind == TWaveSpitItem::KindElement && s.Number == 1) element = &s;
        // The indices 2 to 17 hold D's eight digits at two durations each, after the two-duration
        // leader.
        if (s.Kind == TWaveSpitItem::KindDigit && s.FirstIndex >= 2 && s.LastIndex <= 17) digits.push_back(s);
    }
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Value, 0x5A);
    EXPECT_EQ(element->BitCount, 8);
    ASSERT_EQ(digits.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        // Digit k holds bit k of 0x5A, so the first digit sent is the least significant.
        EXPECT_EQ(digits[k].Value, (0x5A >> k) & 1) << k;
        EXPECT_EQ(digits[k].Name, "D" + std::to_string(k));
    }
}

// ---- malformed protocols and inputs ----

TEST(DecodeFailures, MalformedProtocolsGiveTheirOwnCodes) {
    struct {
        const char* name;
        std::function<void(TMyTeeView&)> spoil;
        int32_t code;
    } rows[] = {
        {"digit count not a number", [](TMyTeeView& v) { v.Frame(0)->GetChild(1)->ElementRec()->Durations = "x8"; },
         decoding::BadDigitCount},
        {"check expression fails",
         [](TMyTeeView& v) { v.Frame(0)->GetChild(2)->ElementRec()->Expression = "1: / 0"; },
         decoding::BadCheckExpression},
        {"check refers to nothing",
         [](TMyTeeView& v) { v.Frame(0)->GetChild(7)->ElementRec()->Expression = "77: + 1"; },
         decoding::BadCheckExpression},
    };
    // One capture of a valid Kaseikyo is decoded against protocols broken in one way each.
    TMyTeeView good;
    buildKaseikyo(good);
    TIRDecoding enc, dec;
    UserStrArray capture = encodeMerged(enc, good, {0x2002, 8, 0, 0x3D0, 0}, 1);
    for (const auto& row : rows) {
        TMyTeeView v;
        buildKaseikyo(v);
        row.spoil(v);
        DecodeSetup s;
        s.gapMode = true;
        s.maxRepeat = 3;
        DecodeOutcome out = decode(dec, v, capture, s);
        EXPECT_FALSE(out.ok) << row.name;
        EXPECT_EQ(out.code, row.code) << row.name;
        // Failing on a malformed protocol leaves MaxRepeat and GapMode as set.
        EXPECT_EQ(dec.MaxRepeat, 3);
        EXPECT_TRUE(dec.GapMode);
    }
}

TEST(DecodeFailures, NoProtocolOrNoElements) {
    TIRDecoding dec;
    TTrueParaArray params;
    // Decoding without SetProtocol gives NoProtocol.
    EXPECT_FALSE(dec.Decode({1000, -1000}, {}, 0.2f, 0.2f, 0.2f, params, true, false, 0, true));
    EXPECT_EQ(dec.LastDecodeCode, decoding::NoProtocol);
    TMyTeeView v;
    setRoot(v, "PID0902", "Empty", 38000, 100, {"1,-1", "1,-3"}, 0);
    // A frame without elements is also reported as NoProtocol.
    addFrame(v, 0, "F", 0, false);
    EXPECT_FALSE(decode(dec, v, {1000, -1000}).ok);
    EXPECT_EQ(dec.LastDecodeCode, decoding::NoProtocol);
}

TEST(DecodeFailures, EmptyAndStrayCapturesFailQuietly) {
    TMyTeeView nec, flashes, rc6;
    buildNec(nec);
    buildFlashes(flashes);
    buildRc6(rc6);
    TIRDecoding dec;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> len(1, 30000);
    for (TMyTeeView* v : {&nec, &flashes, &rc6}) {
        EXPECT_FALSE(decode(dec, *v, {}).ok);
        for (int trial = 0; trial < 200; ++trial) {
            UserStrArray noise;
            // Noise has 0 to 119 durations, alternating marks and spaces of 1 to 30000 each. Only
            // the absence of crashes and a non-negative code on any match are required.
            for (int i = 0, n = int(rng() % 120); i < n; ++i) noise.push_back(i % 2 ? -len(rng) : len(rng));
            DecodeOutcome out = decode(dec, *v, noise);
            if (out.ok) {
                EXPECT_GE(out.code, 0);
            }
        }
    }
}

TEST(DecodeFailures, ProtocolWithoutParametersLeavesTheListAlone) {
    TMyTeeView v;
    setRoot(v, "PID0903", "Fixed", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    lit(v, f, 0, "1000,-1000");
    // The fixed element has four digits with value 0xA and gives no user parameter.
    fix(v, f, 1, 4, 0xA);
    lit(v, f, 2, "100");
    TIRDecoding enc, dec;
    UserStrArray capture = encodeMerged(enc, v, {}, 1);
    TTrueParaArray params(2);
    dec.SetProtocol(&v);
    ASSERT_TRUE(dec.Decode(capture, {}, 0.2f, 0.2f, 0.2f, params, true, false, 0, true)) << dec.LastDecodeCode;
    // Since the protocol has no parameters, the caller's two-entry list is left untouched.
    EXPECT_EQ(params.size(), 2u);
    // One digit's space of the fixed element changes, and the failure names element 1.
    capture[5] = -3000; // a bit of the fixed value differs
    EXPECT_FALSE(dec.Decode(capture, {}, 0.2f, 0.2f, 0.2f, params, true, false, 0, true));
    EXPECT_EQ(dec.LastDecodeCode, decoding::ElementFailed(1));
}

// ---- frame orders and element forms the tables above leave out ----

namespace {

// Frames R1 (repeat), A (own), R2 (repeat): the repeat group goes out first,
// where R1 stands, and A follows it.
void buildRepeatsAroundOwn(TMyTeeView& v) {
    // R1 and R2 are repeat frames around the own frame A. Element 7 of R2 repeats T from R1.
    setRoot(v, "PID0901", "RAR", 38000, 100, {"1,-1", "1,-3"}, 1);
    auto* r1 = addFrame(v, 0, "R1", 15000, true);
    lit(v, r1, 0, "3000,-3000");
    par(v, r1, 1, "T", 2);
    lit(v, r1, 2, "100,-x");
    auto* a = addFrame(v, 1, "A", 20000, false);
    lit(v, a, 3, "6000,-2000");
    par(v, a, 4, "D", 6);
    lit(v, a, 5, "100,-x");
    auto* r2 = addFrame(v, 2, "R2", 15000, true);
    lit(v, r2, 6, "4000,-1000");
    cpy(v, r2, 7, 2, 1);
    lit(v, r2, 8, "100,-x");
}

// A frame, its copy and its inverse (marks and spaces swapped, digits inverted).
void buildSameAndInverseFrames(TMyTeeView& v) {
    setRoot(v, "PID0902", "SIF", 38000, 500, {"1,-1", "1,-3"}, 0);
    auto* f0 = addFrame(v, 0, "F0", 30000, false);
    lit(v, f0, 0, "4000,-4000");
    par(v, f0, 1, "D", 8);
    lit(v, f0, 2, "500,-x");
    TProtocolFrameRec same;
    same.Id = 1;
    same.Name = "F1";
    same.SameAsFrame = 0;
    // F1 takes its elements from F0 through SameAsFrame.
    same.NoLastDigitAlt = 1;
    same.Period = 30000;
    v.AddFrame(same);
    TProtocolFrameRec inverse = same;
    inverse.Id = 2;
    inverse.Name = "F2";
    // SameAsFrame is reset to -1 so F2 is only an inverse of F0, not also a copy.
    inverse.SameAsFrame = -1;
    inverse.InverseOfFrame = 0;
    v.AddFrame(inverse);
}

std::vector<std::string> frameLabels(const TIRDecoding& d) {
    std::vector<std::string> labels;
    for (int32_t i = 0; i < d.SegmentCount; ++i)
        if (d.Segments[size_t(i)].Kind == TWaveSpitItem::KindFrame) labels.push_back(d.Segments[size_t(i)].Name);
    return labels;
}

} // namespace

TEST(DecodeFrameOrder, RepeatGroupBeforeAnOwnFrameCountsItsRepeats) {
    TMyTeeView v;
    buildRepeatsAroundOwn(v);
    TIRDecoding enc, dec;
    for (uint8_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(int(n));
        UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, v, {2, 41}, n));
        std::vector<std::string> expected;
        // Each repeat sends R1 and then R2, and A goes out last.
        for (int i = 0; i < n; ++i) expected.insert(expected.end(), {"R1", "R2"});
        expected.push_back("A");
        EXPECT_EQ(frameLabels(enc), expected);
        DecodeSetup s;
        s.gapMode = true;
        DecodeOutcome out = decode(dec, v, capture, s);
        ASSERT_TRUE(out.ok) << out.code;
        EXPECT_EQ(out.code, decoding::Match);
        EXPECT_EQ(dec.RepeatCount, n);
        EXPECT_EQ(PlainValues(out.params), (TInt64Arr{2, 41}));
        EXPECT_EQ(frameLabels(dec), expected);
        // The copy in R2 must send what R1 sent.
        UserStrArray other = withoutTrailingSpace(encodeMerged(enc, v, {1, 41}, n));
        ASSERT_EQ(other.size(), capture.size());
        // Entries 10 to 15 are taken from a send with T = 1, so R2's copy of T no longer matches
        // R1.
        std::copy(other.begin() + 10, other.begin() + 16, capture.begin() + 10); // R2's copy of T
        EXPECT_FALSE(decode(dec, v, capture, s).ok);
    }
}

TEST(DecodeFrameOrder, SameAndInverseFramesAreReadFromTheFrameTheyName) {
    TMyTeeView v;
    buildSameAndInverseFrames(v);
    TIRDecoding enc, dec;
    const UserStrArray sent = encodeMerged(enc, v, {0xB4}, 1);
    EXPECT_EQ(frameLabels(enc), (std::vector<std::string>{"F0", "F1-\xCF\xE0\xCD\xAC\xD6\xA1", "F2-\xB7\xB4\xC2\xEB\xD6\xA1"}));
    // The inverse frame starts with its leader's mark as a space.
    UserStrArray capture = sent;
    DecodeOutcome out = decode(dec, v, capture);
    ASSERT_TRUE(out.ok) << out.code;
    EXPECT_EQ(PlainValues(out.params), (TInt64Arr{0xB4}));
    // A copy that sends other digits, or an inverse that is no inverse, fails.
    const UserStrArray other = encodeMerged(enc, v, {0xB5}, 1);
    ASSERT_EQ(other.size(), sent.size());
    // The three frames have the same length, so each third of the capture is one frame. The loop
    // spoils the second and then the third.
    const size_t frame = sent.size() / 3;
    for (size_t start : {frame, 2 * frame}) {
        UserStrArray mixed = sent;
        std::copy(other.begin() + std::ptrdiff_t(start), other.begin() + std::ptrdiff_t(start + frame),
                  mixed.begin() + std::ptrdiff_t(start));
        EXPECT_FALSE(decode(dec, v, mixed).ok) << start;
    }
}

TEST(DecodeDigits, SettableElementWithADigitRangeReadsTheDigitsItSends) {
    TMyTeeView v;
    setRoot(v, "PID0903", "Range", 38000, 500, {"1,-1", "1,-3"}, 1);
    auto* f = addFrame(v, 0, "F", 40000, true);
    lit(v, f, 0, "4000,-4000");
    TProtocolElementRec d = data(1, "D", 8);
    d.Settable = 1;
    // Only digits 2 to 5 of the eight are sent.
    d.DigitRange = "2-5";
    v.AddElement(f, d);
    par(v, f, 2, "E", 4);
    lit(v, f, 3, "500,-x");
    TIRDecoding enc, dec;
    for (int64_t value : {0x00, 0xFF, 0xA5, 0x3C}) {
        SCOPED_TRACE(value);
        const UserStrArray capture = withoutTrailingSpace(encodeMerged(enc, v, {value, 0x9}, 1));
        // That gives 2 leader durations, plus 2 for each of D's 4 sent digits and E's 4 digits,
        // plus the final mark: 19 in all.
        EXPECT_EQ(capture.size(), 2u + 2 * (4 + 4) + 1); // four of D's eight digits go out
        DecodeOutcome out = decode(dec, v, capture);
        ASSERT_TRUE(out.ok) << out.code;
        // Digits that are not sent read as 0.
        EXPECT_EQ(PlainValues(out.params), (TInt64Arr{value & 0x3C, 0x9}));
        EXPECT_EQ(out.params[0].DigitCount, 8);
        // What it decoded encodes to the capture again.
        EXPECT_EQ(withoutTrailingSpace(encodeMerged(enc, v, PlainValues(out.params), 1)), capture);
    }
}

// A short key press of a protocol whose held-key repeat is another frame: with
// LeadFramesOnly only the frames before the repeats are matched, with repeat
// count 0; protocols without such frames do not decode.
TEST(DecodeCodes, LeadFramesOnlyMatchesTheFramesBeforeTheRepeats) {
    TMyTeeView nec1, nec2, arb;
    buildNec(nec1);
    buildNec2(nec2);
    buildRepeatBeforeEnd(arb, false);
    TIRDecoding enc, dec;
    UserStrArray withDitto = encodeMerged(enc, nec1, {0x21, 0x84}, 1);
    // The last four durations, NEC1's ditto, are removed to leave the bare frame.
    UserStrArray frame(withDitto.begin(), withDitto.end() - 4);
    frame = withoutTrailingSpace(frame);
    struct {
        const char* name;
        TMyTeeView* v;
        UserStrArray capture;
        int32_t code;
    } rows[] = {
        {"NEC1 frame", &nec1, frame, decoding::Match},
        {"NEC1 frame and ditto", &nec1, withoutTrailingSpace(withDitto), decoding::CaptureLonger},
        {"NEC1 frame cut short", &nec1, UserStrArray(frame.begin(), frame.end() - 6), decoding::GeneratedLonger},
        {"NEC2: no frame before its repeats", &nec2, frame, decoding::NoLeadFrames},
        {"a frame after the repeats", &arb, frame, decoding::NoLeadFrames},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        dec.LeadFramesOnly = true;
        DecodeSetup s;
        s.gapMode = true;
        s.maxRepeat = 1;
        DecodeOutcome out = decode(dec, *row.v, row.capture, s);
        EXPECT_EQ(out.code, row.code);
        // Success coincides with a non-negative code. A match reports repeat count 0 and only the
        // lead frame.
        EXPECT_EQ(out.ok, row.code >= 0);
        if (out.ok) {
            EXPECT_EQ(dec.RepeatCount, 0);
            EXPECT_EQ(PlainValues(out.params), (TInt64Arr{0x21, 0x84}));
            EXPECT_EQ(frameLabels(dec), (std::vector<std::string>{"Data"}));
        }
    }
    // Off, the frame alone is not a NEC1 signal.
    dec.LeadFramesOnly = false;
    DecodeSetup s;
    s.gapMode = true;
    s.maxRepeat = 1;
    EXPECT_FALSE(decode(dec, nec1, frame, s).ok);
}

// Where a frame's trailing gap meets more of the capture, the capture must show
// a gap: a frame read from the start of a longer one is no match.
TEST(DecodeCodes, FrameEndNeedsAGapWhereTheCaptureGoesOn) {
    TMyTeeView sony8, sirc15;
    setRoot(sony8, "PID0338", "Sony8", 40000, 600, {"1,-1", "2,-1"}, 1);
    auto* f = addFrame(sony8, 0, "Data", 45000, true);
    lit(sony8, f, 0, "2400,-600");
    par(sony8, f, 1, "F", 8);
    lit(sony8, f, 2, "-x");
    buildSirc(sirc15, 8, false);
    TIRDecoding enc, dec;
    const UserStrArray longer = withoutTrailingSpace(encodeMerged(enc, sirc15, {0x35, 0x9A}, 1));
    const UserStrArray own = withoutTrailingSpace(encodeMerged(enc, sony8, {0xB5}, 2));
    DecodeSetup s;
    s.gapMode = true;
    s.maxRepeat = 1;
    s.spaceTol = s.markTol = 0.3f;
    // SIRC15 starts like Sony8 but goes on where Sony8's gap should be, so the trailing-gap
    // element 2 fails.
    DecodeOutcome out = decode(dec, sony8, longer, s);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, decoding::ElementFailed(2));
    // Two Sony8 sends with MaxRepeat 1 match the first and report that the capture goes on.
    out = decode(dec, sony8, own, s);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.code, decoding::CaptureGoesOn);
    EXPECT_EQ(PlainValues(out.params), (TInt64Arr{0xB5}));
}
