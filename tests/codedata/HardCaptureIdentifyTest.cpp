// Identification against the shipped library of signals whose first answer
// went wrong or was missing: frames that one bit tells apart, whole frames
// repeated where the protocol sends a ditto, halves closer than the protocol
// pads them, and protocols that differ in carrier alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>

#include "codedata/SignalIdentify.h"
#include "protocol/ProtocolLibrary.h"
#include "support/LircCaptures.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

TMyTeeView& protocolView(const char* pid) {
    const int32_t i = FindProtocolIndexIn(ShippedLibrary(), pid);
    EXPECT_GE(i, 0) << pid;
    return *ShippedLibrary()[size_t(i)].View;
}

// One frame set of a protocol as a receiver keeps it: from the first mark, no final gap.
UserStrArray frames(const char* pid, const TInt64Arr& values, uint8_t repeat = 1) {
    UserStrArray wave = encodeWave(protocolView(pid), values, repeat);
    while (!wave.empty() && wave.back() < 0) wave.pop_back();
    return wave;
}

std::string describe(const TMyParamsListArr& results) {
    std::string s;
    for (const auto& r : results) {
        s += r.PID.str() + "(";
        for (int64_t v : PlainValues(r.Params)) s += std::to_string(v) + ",";
        s += ") ";
    }
    return results.empty() ? "nothing" : s;
}

struct Expected {
    const char* Pid;
    TInt64Arr Values;
    int RepeatCount; // -1: any
};

void expectFirst(const UserStrArray& wave, int32_t carrier, const Expected& e) {
    TMyParamsListArr results;
    IdentifySignalIn(ShippedLibrary(), wave, carrier, results);
    ASSERT_FALSE(results.empty()) << "nothing identified";
    EXPECT_EQ(results[0].PID.str(), e.Pid) << describe(results);
    EXPECT_EQ(PlainValues(results[0].Params), e.Values) << describe(results);
    if (e.RepeatCount >= 0) {
        EXPECT_EQ(results[0].RepeatCount, e.RepeatCount) << describe(results);
    }
}

// A capture that must give no answer at all.
void expectNoAnswer(const UserStrArray& wave, int32_t carrier) {
    TMyParamsListArr results;
    IdentifySignalIn(ShippedLibrary(), wave, carrier, results);
    EXPECT_TRUE(results.empty()) << describe(results);
}

// A capture (in microseconds, or in PerUs units of one) that must give the
// frame sent or no answer.
struct SentRow {
    const char* name;
    int32_t carrier;
    std::vector<int32_t> us;
    const char* pid;
    TInt64Arr values;
    int32_t perUs = 1; // units per microsecond the values are written in
};

template <size_t N> void expectSentOrNothing(const SentRow (&rows)[N]) {
    for (const SentRow& row : rows) {
        SCOPED_TRACE(row.name);
        UserStrArray capture;
        for (int32_t v : row.us) capture.push_back(v * (10 / row.perUs));
        TMyParamsListArr results;
        IdentifySignalIn(ShippedLibrary(), capture, row.carrier, results);
        std::cout << row.name << ": " << describe(results) << "\n";
        if (results.empty()) continue;
        EXPECT_EQ(results[0].PID.str(), row.pid) << describe(results);
        EXPECT_EQ(PlainValues(results[0].Params), row.values) << describe(results);
    }
}

} // namespace

// S differs from ~D in its highest bit only: the frame is no NEC frame, and
// the inverse of D must be checked in all eight bits.
TEST(HardCaptureIdentify, NecExtWhoseSDiffersFromInverseDInBitSeven) {
    const TInt64Arr cases[] = {{0x8D, 0xF2, 0x13}, {0x80, 0xFF, 0x13}, {0x00, 0x7F, 0x40}, {0x7F, 0x00, 0xC8}};
    for (const TInt64Arr& v : cases) {
        SCOPED_TRACE(std::to_string(v[0]) + "," + std::to_string(v[1]));
        expectFirst(frames("PID0051", v, 0), 38000, {"PID0051", v, -1});
        expectFirst(frames("PID0051", v, 2), 38000, {"PID0051", v, 2});
    }
}

// A remote that sends its NECext frame in full three times, 108 ms apart,
// with no ditto: identified by the first frame, with two repeats.
TEST(HardCaptureIdentify, WholeFramesRepeatedWhereTheProtocolHasADitto) {
    // The frame without the ditto the encoder sends after it.
    UserStrArray one = frames("PID0051", {0x83, 0xF4, 0x4F}, 1);
    one.resize(size_t(std::find_if(one.begin(), one.end(), [](int32_t v) { return v < -100000; }) - one.begin()));
    ASSERT_EQ(one.size(), 67u);
    UserStrArray three = one;
    int64_t frameLength = 0;
    for (int32_t v : one) frameLength += std::abs(v);
    for (int n = 0; n < 2; ++n) {
        three.push_back(-int32_t(1080000 - frameLength));
        three.insert(three.end(), one.begin(), one.end());
    }
    expectFirst(three, 38000, {"PID0051", {0x83, 0xF4, 0x4F}, 2});
    // A repeat that is not the same frame is no repeat.
    UserStrArray other = three;
    other[other.size() - 10] = other[other.size() - 10] < -10000 ? other[other.size() - 10] : -16920;
    other[other.size() - 12] = -5640;
    expectNoAnswer(other, 38000);
}

// A Sharp pair whose second half starts 30 ms after the first one's stop
// mark, as sent and as a receiver that stretches the 264 us marks to 400 us
// (and shortens the spaces by 40 us) records it.
TEST(HardCaptureIdentify, SharpHalvesThirtyMillisecondsApart) {
    const UserStrArray pair = frames("PID0008", {0x11, 0x9C});
    UserStrArray close, stretched;
    for (int32_t v : pair) {
        close.push_back(v < -100000 ? -300000 : v);
        stretched.push_back(v > 0 ? v + 1360 : close.back() + 400);
    }
    expectFirst(close, 38000, {"PID0008", {0x11, 0x9C}, -1});
    expectFirst(stretched, 38000, {"PID0008", {0x11, 0x9C}, -1});
}

// Pioneer is NEC2 at 40 kHz: the measured carrier decides which comes first.
TEST(HardCaptureIdentify, CarrierOrdersProtocolsOfTheSameFrames) {
    const UserStrArray wave = frames("PID0005", {0xA5, 0x1C}, 2);
    expectFirst(wave, 40000, {"PID0005", {0xA5, 0x1C}, 2});
    expectFirst(wave, 38000, {"PID0002", {0xA5, 0x1C}, 2});
}

// Sony's marks are 600 or 1200 us and nothing checks them. A single frame is
// named only when every mark lies clearly nearer one width: the last mark
// too (it ends the frame and was not judged), and a mark halfway between the
// two makes the capture "no protocol" rather than a guess, unless further
// frames of the key show which width it is.
TEST(HardCaptureIdentify, SonyMarksBetweenTheTwoWidthsAreNoAnswer) {
    const UserStrArray clean = frames("PID0020", {0x2D, 0x8A});
    expectFirst(clean, 40000, {"PID0020", {0x2D, 0x8A}, -1});
    // Marks 300 us longer and spaces as they were, still clear.
    UserStrArray stretched = clean;
    for (int32_t& v : stretched)
        if (v > 0) v += 3000;
    expectFirst(stretched, 40000, {"PID0020", {0x2D, 0x8A}, -1});
    struct Row {
        const char* name;
        size_t mark; // index of the mark in the capture
        int32_t value;
    };
    const Row rows[] = {
        {"a short mark at 880 us", 4, 8800},           // bit 1 of F (0)
        {"the last mark, long, at 850 us", clean.size() - 1, 8500}, // bit 7 of D (1)

    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UserStrArray c = clean;
        ASSERT_GT(c[row.mark], 0);
        c[row.mark] = row.value;
        expectNoAnswer(c, 40000);
        // Sent three times, as Sony remotes do, the other two frames tell.
        UserStrArray thrice = c;
        for (int k = 0; k < 2; ++k) {
            thrice.push_back(-250000);
            thrice.insert(thrice.end(), clean.begin(), clean.end());
        }
        expectFirst(thrice, 40000, {"PID0020", {0x2D, 0x8A}, 2});
    }
}

// An RC6 frame (D=EF F=57) from a receiver that stretches marks by 260 us,
// skews by 250 us and samples at 15 kHz, with 10 % jitter. A bi-phase
// reading one half bit out of step takes a single half bit for a double one
// (or the other way) and goes on to read D=2F; such a reading is no answer.
TEST(HardCaptureIdentify, BiPhaseReadingAHalfBitOutOfStepIsNoAnswer) {
    const UserStrArray capture{29333, -6000, 9333,  -6000, 9333,  -2000, 8667,  -1333, 10000, -6000, 17333, -2000,
                               8667,  -2000, 10667, -6000, 14667, -1333, 10000, -2000, 9333,  -2000, 9333,  -6000,
                               13333, -6667, 14000, -6667, 14000, -2000, 10667, -2000, 9333};
    TMyParamsListArr results;
    IdentifySignalIn(ShippedLibrary(), capture, 36000, results);
    if (!results.empty()) {
        EXPECT_EQ(results[0].PID.str(), "PID0047") << describe(results);
        EXPECT_EQ(PlainValues(results[0].Params), (TInt64Arr{0xEF, 0x57})) << describe(results);
    }
}

// RC6 mode 0 with toggle 1 and D=FF F=FF: the toggle's double half bit and
// the last mode bit's half merge into a mark of three half bits, and every
// bit after it is a single mark and space, so a reading half a bit late
// (the toggle's space read with the first bit's half, 3 half bits) fits
// to the frame's end as D=0 F=0. Sent through a receiver that shortens marks
// by 60 us (and lengthens spaces as much), with 10 % jitter on the durations
// after or before that: each capture is RC6 FF FF or no answer.
TEST(HardCaptureIdentify, RC6AllOnesWithToggleOneIsNeverReadHalfABitLate) {
    TIRDecoding& d = GlobalDecoder();
    d.SetProtocol(&protocolView("PID0047"));
    d.SetParams({0xFF, 0xFF}, false);
    d.RepeatCount = 1;
    d.AltIndex = 0; // the toggle's first alternative, mark first: toggle 1
    ASSERT_EQ(d.Encode(), TIRDecoding::EncodeResult::Ok);
    UserStrArray sent;
    MergeSameSign(d.Pulses, d.PulseCount, sent);
    while (!sent.empty() && sent.back() < 0) sent.pop_back();
    ASSERT_TRUE(std::find(sent.begin(), sent.end(), 13320) != sent.end());
    int named = 0, tried = 0;
    for (const bool jitterFirst : {false, true})
        for (uint32_t seed = 0; seed < 40; ++seed) {
            SCOPED_TRACE((jitterFirst ? "jitter first, seed " : "seed ") + std::to_string(seed));
            std::mt19937 rng(seed * 7 + 1);
            std::uniform_real_distribution<double> off(-0.1, 0.1);
            UserStrArray capture;
            for (int32_t v : sent) {
                double x = v;
                if (jitterFirst) x *= 1 + off(rng);
                x -= 600; // a mark 60 us shorter, a (negative) space as much longer
                if (!jitterFirst) x *= 1 + off(rng);
                capture.push_back(int32_t(std::lround(x)));
            }
            TMyParamsListArr results;
            IdentifySignalIn(ShippedLibrary(), capture, 36000, results);
            ++tried;
            if (results.empty()) continue;
            ++named;
            EXPECT_EQ(results[0].PID.str(), "PID0047") << describe(results);
            EXPECT_EQ(PlainValues(results[0].Params), (TInt64Arr{0xFF, 0xFF})) << describe(results);
        }
    EXPECT_GE(named * 2, tried) << named << " of " << tried << " named";
}

// Nokia32 as a receiver sampling at 20 kHz records it without jitter: every
// duration a multiple of 50 us, so each space lies up to 50 us off while its
// levels lie 167 us apart, with the receiver's skew and mark stretch on top.
// The marks still start where the code starts them, so the levels read are
// the levels sent: named nearly always; with 10 % jitter, which moves those
// starts, never wrongly.
TEST(HardCaptureIdentify, Nokia32SampledWithoutJitterIsNamed) {
    const std::vector<TInt64Arr> keys{{0x1B, 0x04, 0x00, 0xC6}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x52, 0xE7, 0x01, 0x9D}};
    struct Receiver {
        int32_t Skew; // tenths of us: marks longer, spaces as much shorter
        int32_t Stretch;
    };
    for (const double jitter : {0.0, 0.1}) {
        int named = 0, tried = 0;
        for (const Receiver r : {Receiver{0, 0}, Receiver{600, 0}, Receiver{1200, 0}, Receiver{600, 500}})
            for (const TInt64Arr& key : keys)
                for (uint32_t seed = 0; seed < 8; ++seed) {
                    std::mt19937 rng(seed * 31 + 5);
                    std::uniform_real_distribution<double> off(-jitter, jitter);
                    UserStrArray sent;
                    for (int32_t v : frames("PID6667", key)) {
                        const double d = (v + (v > 0 ? r.Stretch : 0) + r.Skew) * (1 + off(rng));
                        sent.push_back(int32_t(std::lround(d)));
                    }
                    TMyParamsListArr results;
                    IdentifySignalIn(ShippedLibrary(), SampledCapture(sent, 50, rng), 36000, results);
                    ++tried;
                    if (results.empty()) continue;
                    ++named;
                    EXPECT_EQ(results[0].PID.str(), "PID6667") << describe(results);
                    EXPECT_EQ(PlainValues(results[0].Params), key) << describe(results);
                }
        if (jitter == 0) {
            EXPECT_GE(named * 10, tried * 9) << named << " of " << tried << " named";
        }
    }
}

// A Nokia32 frame as a remote's receiver records it at 20 kHz: its 167 us
// marks read 150-250 us and its spaces 30-90 us short, every value on the
// 50 us clock, one space (444 us sent) read 350 us, as near the level below.
// Its marks start within a period of where the reading puts them, and a
// step off where any other does: the frame says which reading it is.
TEST(HardCaptureIdentify, Nokia32FromAReceiverAtTwentyKilohertzIsNamed) {
    const std::vector<int32_t> us{450, -200, 200, -250, 250, -550, 200, -250, 200, -250, 200, -550, 200,
                                  -750, 150, -250, 200, -250, 200, -250, 200, -550, 250, -350, 200, -250,
                                  250, -550, 200, -250, 200, -250, 200, -400, 250, -100000};
    UserStrArray capture;
    for (int32_t v : us) capture.push_back(v * 10);
    expectFirst(capture, 36000, {"PID6667", {32, 176, 36, 129}, -1});
}

// Frames of another encoder that read one way only: no value lies near
// another level of its sign, so no second reading explains them, and each is
// named as sent. Sony frames whose marks are all of one width (every bit 1,
// or every bit 0) with 10 and 20 % of jitter.
TEST(HardCaptureIdentify, FramesThatReadOneWayOnlyAreNamed) {
    struct Row {
        const char* name;
        int32_t carrier;
        std::vector<int32_t> us;
        Expected expected;
    };
    const Row rows[] = {
        {"SIRC F=127 D=31, 10 % jitter", 40000,
         {2371, -554, 1291, -630, 1253, -555, 1309, -638, 1134, -598, 1249, -618, 1191, -631, 1268, -566, 1095, -636,
          1292, -616, 1303, -639, 1084, -586, 1204, -21236},
         {"PID0019", {127, 31}, -1}},
        {"SIRC15 F=0 D=0, 20 % jitter", 40000,
         {2038, -599, 501, -493, 604, -555, 571, -651, 680, -587, 549, -543, 559, -568, 576, -540, 549, -663, 719,
          -612, 547, -639, 694, -492, 535, -575, 688, -710, 533, -639, 677, -27063},
         {"PID0020", {0, 0}, -1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UserStrArray capture;
        for (int32_t v : row.us) capture.push_back(v * 10);
        expectFirst(capture, row.carrier, row.expected);
    }
}

// Captures that a shorter frame explains only in part, or that fit two
// readings: each is the frame sent or no answer. An RC5X frame whose start
// reads as a stretched Sony8 frame, the capture going on without a pause
// where that frame would end; Sony8 frames whose marks, stretched and
// jittered (and sampled), split between the two widths in two ways; RC6 with
// every bit 1 and toggle 1, marks shorter and 20 % of jitter, which also reads
// half a bit late as D=0 F=0; a Nokia32 frame sent twice whose jitter reads
// two spaces a level short about as well as sent. And SIRC whose marks,
// sampled with 16 % of jitter, are no clear width code, while bi-phase RC5X
// reads them with a skew; Nokia32 frames whose spaces split a level off
// about as well as sent, two of them sampled so that their marks start on
// the grid of that other split, or within a period of it, and two more
// sampled whose other split needs a value little more than a period off:
// one with so wide a skew that its spaces read a level short as well, one
// with 6.5 % of jitter; four sampled with 12-19 % of jitter whose marks
// start, read otherwise, within a period of where they should; one
// sampled whose record ends within its last space, and one sampled with 6 %
// of jitter whose marks start on the clock where a space reads a level short;
// and four sampled whose values each lie near the levels of another reading,
// while the reading sent starts their marks closer to the clock. And sampled
// frames of a sender whose durations are off while the receiver adds none:
// one space 8 % short, the rest exact, that lies nearer the level below (the
// marks after it start wider as sent than read a level short); and frames
// with 12-13 % of jitter whose spaces read otherwise start the marks closer.
TEST(HardCaptureIdentify, ACaptureThatGoesOnOrFitsTwoReadingsIsTheFrameSentOrNoAnswer) {
    const SentRow rows[] = {
        {"RC5X read as Sony8", 36000,
         {2350, -600, 1450, -650, 1450, -600, 1450, -650, 1450, -650, 1400, -650, 1450, -650, 1400, -650, 1450, -1550,
          2300, -650, 1450, -1500, 1450},
         "PID0046", {0, 9}},
        {"Sony8 6A, 20 % jitter, stretched", 40000,
         {2751, -562, 1070, -598, 1409, -536, 794, -650, 1404, -668, 1038, -569, 1377, -579, 1509, -564, 1046},
         "PID0338", {0x6A}},
        {"Sony8 03, 20 % jitter, skew 250 us, sampled", 40000,
         {2700, -450, 1550, -450, 1150, -400, 1000, -350, 900, -350, 950, -300, 1000, -350, 800, -350, 950},
         "PID0338", {0x03}},
        {"RC6 FF FF, 20 % jitter, marks 84 us shorter", 36000,
         {2527, -855, 368, -914, 342, -473, 363, -567, 1165, -1084, 388, -563, 298, -486, 310, -514, 327,
          -619, 302, -517, 363,  -442, 294, -469, 303, -585, 359, -440, 408, -630, 371, -545, 398, -530,
          312,  -528, 391, -516, 337, -523, 409},
         "PID0047", {0xFF, 0xFF}},
        {"Nokia32 8F 5E 01 46 twice, 11 % jitter", 36000,
         {423, -244, 193, -595, 185, -271, 170, -683, 174, -684, 175, -458, 197, -411, 179, -786, 165, -668,
          169, -294, 191, -254, 190, -258, 172, -463, 167, -468, 167, -255, 176, -412, 168, -638, 181, -88809,
          419, -244, 167, -544, 163, -292, 162, -757, 188, -743, 169, -472, 162, -427, 171, -744, 180, -652,
          176, -250, 163, -294, 184, -284, 186, -429, 186, -386, 180, -255, 161, -470, 170, -574, 189},
         "PID6667", {0x8F, 0x5E, 0x01, 0x46}},
        // In tenths of a microsecond, from random frames of our own encoder.
        {"SIRC 31 00 read as RC5X, 16 % jitter, sampled", 40000,
         {24102, -5211, 12377, -5863, 8468, -5211, 9771, -4560, 7165, -5211, 12377, -5211, 12377, -4560, 9771,
          -5211, 7817, -5211, 9120, -6514, 8468, -5863, 7165, -5863, 8468},
         "PID0019", {0x31, 0x00}, 10},
        {"Nokia32 7E 4D 04 99, 14 % jitter, sampled", 36000,
         {4997, -1874, 2499, -3748, 1874, -6871, 1874, -7496, 2499, -5622, 2499, -3748, 1874, -2499, 1874,
          -6871, 2499, -3748, 2499, -1874, 2499, -1874, 2499, -3748, 1874, -1874, 2499, -6871, 1874, -4373,
          1874, -5622, 2499, -3748, 2499},
         "PID6667", {0x7E, 0x4D, 0x04, 0x99}, 10},
        {"Nokia32 23 FA F6 A9, 14 % jitter, stretched", 36000,
         {4750, -2080, 2709, -2300, 2408, -6330, 2556, -2077, 2687, -7302, 2329, -6967, 2564, -7391, 2244,
          -6654, 2254, -5228, 2486, -6550, 2549, -7427, 2298, -3593, 2526, -6381, 2374, -5821, 2691, -6522,
          2371, -6567, 2552, -3728, 2690},
         "PID6667", {0x23, 0xFA, 0xF6, 0xA9}, 10},
        {"Nokia32 90 CE 7E CA twice, 6.5 % jitter, sampled", 36000,
         {3622, -3018, 1207, -6640, 1207, -4829, 1207, -3622, 1207, -3018, 1207, -8451, 1207, -3018, 1207,
          -8451, 1207, -6640, 1207, -4829, 1207, -8451, 1207, -7244, 1811, -6037, 1207, -7848, 1207, -3622,
          1207, -6640, 1207, -6640, 1207, -927835, 3622, -3622, 1207, -6640, 1207, -4829, 1207, -3622, 1207,
          -3018, 1207, -8451, 1207, -3018, 1811, -8451, 1207, -6037, 1207, -4829, 1811, -8451, 1207, -8451,
          1207, -6037, 1811, -7244, 1811, -3018, 1207, -6640, 1207, -6640, 1207},
         "PID6667", {0x90, 0xCE, 0x7E, 0xCA}, 10},
        {"Nokia32 D2 85 A4 83, 8 % jitter, sampled every 67 us", 36000,
         {3329, -3329, 1332, -7989, 1332, -4660, 1997, -2663, 1332, -7323, 1332, -5992, 1332, -3329, 1332,
          -4660, 1332, -4660, 1332, -7323, 1332, -5992, 1332, -4660, 1332, -3329, 1332, -7323, 1332, -3329,
          1332, -2663, 1332, -7989, 1332},
         "PID6667", {0xD2, 0x85, 0xA4, 0x83}, 10},
        {"Nokia32 E8 43 95 A8, 1.6 % jitter, skew 241 us, sampled every 87 us", 36000,
         {6945, -868, 4341, -5209, 4341, -3473, 4341, -3473, 4341, -868, 4341, -1736, 4341, -868, 4341, -868, 4341,
          -5209, 4341, -3473, 4341, -1736, 4341, -1736, 4341, -1736, 4341, -3473, 4341, -3473, 4341, -3473, 4341,
          -868, 4341},
         "PID6667", {0xE8, 0x43, 0x95, 0xA8}, 10},
        {"Nokia32 77 98 66 A2, 6.5 % jitter, stretched, sampled every 64 us", 36000,
         {3862, -3862, 1287, -4506, 1287, -8368, 1287, -5150, 1287, -8368, 1287, -6437, 1287, -5150, 1287, -7081,
          1287, -3219, 1287, -5150, 1287, -7081, 1287, -5150, 1287, -7081, 1287, -7081, 1287, -6437, 1287, -3862,
          1287, -5793, 1287},
         "PID6667", {0x77, 0x98, 0x66, 0xA2}, 10},
        // Whose marks start within a period of where another reading, the
        // clock and every value else alike, starts them; jitter that drifts
        // shows where they end.
        {"Nokia32 C5 D3 DE F0, 19 % jitter, sampled every 93 us", 36000,
         {4673, -2804, 935, -7477, 935, -3739, 935, -3739, 1869, -4673, 935, -6543, 1869, -5608, 935, -2804, 935,
          -9347, 1869, -8412, 935, -5608, 935, -7477, 935, -5608, 1869, -9347, 935, -7477, 1869, -2804, 1869, -2804,
          1869},
         "PID6667", {0xC5, 0xD3, 0xDE, 0xF0}, 10},
        {"Nokia32 2A CE 08 25, 18 % jitter, sampled every 73 us", 36000,
         {3666, -2933, 1466, -2933, 2200, -7332, 1466, -5866, 1466, -5866, 1466, -7332, 1466, -2933, 1466, -7332,
          1466, -5866, 1466, -2933, 2200, -2200, 1466, -5866, 1466, -2933, 1466, -2933, 1466, -7332, 1466, -4399,
          2200, -5133, 1466},
         "PID6667", {0x2A, 0xCE, 0x08, 0x25}, 10},
        {"Nokia32 7C 3A 3A 3C, 16 % jitter, stretched, sampled every 66 us", 36000,
         {4639, -3976, 1325, -5301, 1325, -7952, 1988, -7289, 1988, -3313, 1988, -3313, 1988, -9277, 1325, -7952,
          1988, -7289, 1325, -3976, 1988, -8615, 1988, -7289, 1325, -5964, 1988, -3313, 1988, -9277, 1325, -9277,
          1988, -3976, 1325},
         "PID6667", {0x7C, 0x3A, 0x3A, 0x3C}, 10},
        {"Nokia32 D0 52 5E F3, 12 % jitter, stretched, sampled every 62 us", 36000,
         {5569, -1856, 2475, -7426, 2475, -3713, 3094, -1856, 2475, -1856, 2475, -3713, 3094, -3713, 2475, -1856,
          3094, -5569, 2475, -3713, 2475, -4332, 2475, -6807, 2475, -4332, 3094, -6807, 2475, -7426, 3094, -1856,
          2475, -6807, 2475},
         "PID6667", {0xD0, 0x52, 0x5E, 0xF3}, 10},
        // The record ends within the last space (611 us sent): no mark after
        // it says which level that held.
        {"Nokia32 E5 E9 23 72, sampled every 66 us, cut in its last space", 36000,
         {3951, -3292, 1317, -7902, 1975, -5926, 1317, -4609, 1975, -3951, 1975, -7902, 1317, -6585, 1317, -5926,
          1975, -4609, 1317, -2634, 1975, -5926, 1975, -2634, 1975, -7243, 1975, -4609, 1317, -7902, 1975, -2634,
          1317, -5270},
         "PID6667", {0xE5, 0xE9, 0x23, 0x72}, 10},
        // Its jitter shortens the last spaces, one of them a level: the marks
        // start on the clock a period wide where that space reads a level
        // short, and 1.53 periods wide as sent.
        {"Nokia32 FF F9 DF 61, 6 % jitter, sampled every 80 us", 36000,
         {3995, -2397, 2397, -7190, 2397, -7190, 2397, -7989, 1598, -7989, 1598, -7989, 1598, -7989, 1598, -5592,
          2397, -3995, 2397, -7989, 1598, -3995, 2397, -7190, 2397, -6391, 2397, -3995, 2397, -5592, 1598, -2397,
          2397, -3995, 2397},
         "PID6667", {0xFF, 0xF9, 0xDF, 0x61}, 10},
        // Whose values each lie near the levels of another reading (with a
        // skew of 240 us, every space a level short and every mark a level
        // longer; or one space a level off), while the reading sent starts
        // their marks closer to the clock.
        {"Nokia32 37 DE D4 A3, 3.8 % jitter, skew 239 us, stretched, sampled every 83 us", 36000,
         {7430, -826, 4954, -826, 4954, -4954, 4954, -1651, 4954, -4954, 4954, -4954, 4954, -1651, 4954, -4954, 4954,
          -3302, 4954, -4954, 4954, -1651, 4954, -1651, 4954, -826, 4954, -3302, 4954, -3302, 4954, -826, 4954,
          -4954, 4128},
         "PID6667", {0x37, 0xDE, 0xD4, 0xA3}, 10},
        {"Nokia32 C5 EB 95 60, 2.8 % jitter, skew 243 us, sampled every 86 us", 36000,
         {6012, -859, 4295, -5154, 4295, -859, 4295, -1718, 4295, -1718, 4295, -5154, 4295, -3436, 4295, -3436, 4295,
          -5154, 4295, -3436, 4295, -1718, 4295, -1718, 4295, -1718, 4295, -1718, 4295, -3436, 4295, -859, 4295,
          -859, 4295},
         "PID6667", {0xC5, 0xEB, 0x95, 0x60}, 10},
        {"Nokia32 2C A2 92 3E, 9.8 % jitter, sampled every 57 us", 36000,
         {3992, -2851, 1711, -2851, 1711, -6272, 1140, -7983, 1711, -2851, 1711, -6272, 1711, -5702, 1711, -3421,
          1711, -6272, 1711, -6272, 1711, -4562, 1711, -2851, 1711, -5702, 1711, -2851, 1711, -7983, 1711, -6843,
          1711, -6272, 1711},
         "PID6667", {0x2C, 0xA2, 0x92, 0x3E}, 10},
        {"Nokia32 B1 7D 86 D9, sampled every 53 us", 36000,
         {4800, -2134, 2134, -5867, 2134, -6401, 2134, -2667, 2134, -3734, 2134, -3734, 2134, -7467, 2134, -7467,
          2134, -4267, 1600, -5867, 2134, -2134, 2134, -4267, 2134, -5867, 1600, -7467, 2134, -4267, 2134, -5867,
          2134, -3734, 2134},
         "PID6667", {0xB1, 0x7D, 0x86, 0xD9}, 10},
        {"Nokia32 115 254 213 244, a space sent 8 % short, sampled every 56 us", 36000,
         {672, -56, 392, -224, 392, -560, 392, -56, 392, -560, 392, -448, 392, -560, 448, -504, 392, -448, 392, -560,
          336, -224, 392, -224, 392, -224, 392, -616, 392, -560, 392, -224, 392, -56, 392},
         "PID6667", {115, 254, 213, 244}},
        {"Nokia32 102 78 104 80, a space sent 8 % short, sampled every 59 us", 36000,
         {649, -59, 413, -236, 354, -413, 413, -177, 413, -354, 413, -118, 413, -59, 413, -531, 413, -354, 413, -177,
          413, -413, 413, -354, 413, -59, 413, -236, 354, -236, 413, -59, 413, -59, 413},
         "PID6667", {102, 78, 104, 80}},
        {"Nokia32 47 233 49 243, 12.4 % jitter, sampled every 67 us", 36000,
         {335, -335, 67, -335, 67, -804, 67, -737, 67, -938, 67, -871, 67, -804, 67, -737, 67, -536, 67, -335, 67,
          -938, 67, -402, 67, -536, 67, -938, 67, -871, 67, -402, 67, -938, 67},
         "PID6667", {47, 233, 49, 243}},
        {"Nokia32 66 216 21 72, 13.4 % jitter, sampled every 94 us", 36000,
         {376, -376, 94, -564, 94, -376, 94, -376, 94, -564, 94, -1034, 94, -564, 94, -752, 94, -376, 94, -376, 94,
          -564, 94, -564, 94, -564, 94, -564, 94, -376, 94, -752, 94, -376, 94},
         "PID6667", {66, 216, 21, 72}},
        // A space sent up to 10 % short and a clock of 65-90 us: the space
        // reads a level short, and the marks after it start on the clock
        // where that reading puts them, within a period (a fifth of one in
        // the second); the reading sent, its sender's error taken out,
        // starts them within the slack the rules allow a match (0.7-1.0
        // periods), so the frame fits both.
        {"Nokia32 37 254 91 216, two durations sent short, sampled every 66 us", 36000,
         {4586, -2620, 1965, -2620, 1965, -6551, 1310, -4586, 1965, -4586, 1965, -6551, 1965, -7861, 1965, -7861,
          1965, -5896, 1965, -4586, 1965, -4586, 1965, -5896, 1965, -7861, 1965, -7861, 1965, -4586, 1965, -5896,
          1965, -2620, 1965},
         "PID6667", {37, 254, 91, 216}, 10},
        {"Nokia32 97 49 25 189, a space sent 7-10 % short, sampled every 88 us", 36000,
         {6165, -881, 3523, -2642, 2642, -5285, 2642, -1762, 3523, -2642, 2642, -1762, 2642, -7046, 2642, -1762,
          2642, -3523, 2642, -1762, 2642, -3523, 2642, -5285, 2642, -3523, 2642, -5285, 2642, -5285, 2642, -7046,
          2642, -3523, 2642},
         "PID6667", {97, 49, 25, 189}, 10},
        {"Nokia32 68 173 74 192, a space sent short, marks 100 us shorter, sampled every 89 us", 36000,
         {2681, -4468, 894, -5361, 894, -3574, 894, -5361, 894, -3574, 894, -7149, 894, -7149, 894, -7149, 894,
          -5361, 894, -5361, 894, -3574, 894, -7149, 894, -7149, 894, -8936, 894, -3574, 894, -3574, 894, -3574,
          894},
         "PID6667", {68, 173, 74, 192}, 10},
        // The same under a receiver's wavering edges: the reading a level
        // off starts the marks within what the rules admit, and the one
        // sent, its error taken out, fits within the receiver's 20 us.
        {"Nokia32 50 240 32 59, a space sent 7-10 % short, sampled every 59 us", 36000,
         {3533, -3533, 1178, -2944, 1178, -8243, 1178, -3533, 1178, -6476, 1178, -8243, 1178, -8243, 1178, -3533,
          1178, -3533, 589, -3533, 1178, -6476, 1178, -3533, 589, -3533, 1178, -3533, 589, -8832, 1178, -6476,
          1178, -7065, 1766},
         "PID6667", {50, 240, 32, 59}, 10},
        {"Nokia32 241 213 159 65, one space 5-10 % long and the next as much short, sampled every 83 us", 36000,
         {3329, -3329, 1665, -6658, 1665, -9155, 832, -3329, 1665, -4161, 1665, -8323, 832, -4994, 1665, -4161,
          1665, -4994, 832, -6658, 1665, -4161, 1665, -8323, 832, -8323, 1665, -4161, 1665, -3329, 832, -3329,
          1665, -4994, 832},
         "PID6667", {241, 213, 159, 65}, 10},
    };
    expectSentOrNothing(rows);
}

// Frames of a generator written apart from ours, each the frame sent or no
// answer: RC6 whose marks a receiver stretched by 122 us, sampled every
// 97 us, which also reads as a Sony15 frame that needs a spread of 1.38
// where RC6 fits it exactly (and is named RC6); a Nokia32 frame whose 276 us space was sent
// 6 % short, sampled every 87 us, two 91 us marks falling between ticks
// written as one tick each, which moves every mark after them a period late
// (the reading a level off starts the marks within 1.05 periods; the one
// sent, one space taken as sent off, within 1.27, and within a period with
// those marks taken as they may have been); and a Nokia32 frame with 9.6 %
// of jitter on every duration, sampled every 54 us, whose spaces read a
// level off start the marks within 1.005 periods and end them as closely,
// another reading starting them a little over a quarter step wider (the reading sent
// needs 1.8 periods, 1.6 and 1.4 with one or two spaces taken as sent 10 %
// off): nothing else in the capture shows its jitter.
TEST(HardCaptureIdentify, AnotherGeneratorsFramesAreTheFrameSentOrNoAnswer) {
    const SentRow rows[] = {
        {"RC6 172 42 toggle 1, marks stretched 122 us, sampled every 97 us", 36000,
         {2813, -776, 582, -776, 485, -388, 485, -388, 1455, -776, 582, -679, 1067, -776, 970, -388,
          485, -776, 582, -388, 485, -388, 485, -388, 970, -776, 1067, -679, 1067, -776, 582},
         "PID0047", {172, 42}},
        {"Nokia32 25 57 192 52, a space sent 6 % short, sampled every 87 us", 36000,
         {261, -348, 174, -348, 87, -609, 87, -696, 87, -522, 87, -348, 174, -870, 87, -609, 87, -522, 87, -870,
          87, -348, 87, -348, 87, -348, 87, -348, 87, -870, 87, -522, 87, -348, 87},
         "PID6667", {25, 57, 192, 52}},
        {"Nokia32 10 162 208 216, 9.6 % jitter, sampled every 54 us", 36000,
         {540, -108, 378, -108, 324, -108, 324, -378, 324, -486, 324, -432, 324, -540, 324, -108, 324, -432, 324,
          -648, 324, -270, 324, -108, 324, -108, 270, -648, 324, -216, 324, -432, 324, -108, 324},
         "PID6667", {10, 162, 208, 216}},
    };
    expectSentOrNothing(rows);
    // The reading that fits closer is the one named.
    UserStrArray rc6;
    for (int32_t v : rows[0].us) rc6.push_back(v * 10);
    expectFirst(rc6, rows[0].carrier, {"PID0047", {172, 42}, -1});
}

// Captures that two senders make edge for edge, within a receiver that
// moves each edge by up to 20 us and samples it: a Nokia32 frame sent
// exactly, and another reading of it with one space read a level off and
// sent 9-10 % short (a 778 us space 71 us short, marks 9.5 us shorter, every
// 55.42 us; a 611 us space 10 % short, marks 234.5 us longer, every 57.83
// us). Either may have been sent, so neither is named.
TEST(HardCaptureIdentify, ACaptureThatTwoSendersMakeEdgeForEdgeIsNoAnswer) {
    const UserStrArray captures[] = {
        {4434, -2771, 1108, -6096, 1663, -6651, 1108, -2771, 1663, -4434, 2217, -3880, 1663, -6651, 1663, -2771,
         1663, -2771, 1663, -7759, 1663, -2771, 1663, -6096, 1663, -6096, 1663, -4434, 1663, -7759, 1663, -7759,
         1663, -2771, 1663},
        {6361, -2892, 4048, -2892, 4048, -7518, 4048, -8096, 4048, -7518, 4048, -2892, 4048, -4626, 4048, -8096,
         4048, -4048, 4048, -2892, 4048, -8096, 4048, -2892, 4048, -7518, 4048, -8096, 4048, -4048, 4048, -8096,
         4048, -2892, 4048},
    };
    for (const UserStrArray& capture : captures) expectNoAnswer(capture, 36000);
}
