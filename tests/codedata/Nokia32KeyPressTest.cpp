// Single Nokia32 key presses as receivers record them, identified against the
// shipped library. The frames are built here from the protocol's published
// timing, not by our encoder: a 417 us mark and 278 us space, sixteen base-4
// digits MSB first (D, S, X, F, four digits each), each a 167 us mark and a
// space of 278, 444, 611 or 778 us, and a 167 us stop mark. The four spaces
// lie 167 us apart, so a single frame with jitter, or sampled by a slow
// clock, may be left unnamed; it is never named wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "codedata/SignalIdentify.h"
#include "support/ReceiverCaptures.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

// One frame (microseconds) for the four bytes, from the first mark to the stop mark.
std::vector<int32_t> nokia32Frame(const std::array<int, 4>& bytes) {
    constexpr int32_t spaces[4] = {278, 444, 611, 778};
    std::vector<int32_t> us{417, -278};
    for (int byte : bytes)
        for (int shift = 6; shift >= 0; shift -= 2) {
            us.push_back(167);
            us.push_back(-spaces[(byte >> shift) & 3]);
        }
    us.push_back(167);
    return us;
}

// A receiver: marks longer and spaces shorter by Skew, every duration off by
// Jitter of itself at most (or, with EdgeUs set instead, every edge off by
// up to EdgeUs, as a demodulator's output wavers), then, when SampleUs is
// set, sampled by a clock.
struct Receiver {
    double SkewUs, Jitter, SampleUs, EdgeUs = 0;
};

UserStrArray received(const std::vector<int32_t>& us, const Receiver& r, std::mt19937& rng) {
    std::uniform_real_distribution<double> off(-r.Jitter, r.Jitter);
    std::uniform_real_distribution<double> edge(-r.EdgeUs, r.EdgeUs);
    UserStrArray capture;
    double late = 0; // how far the edge this value starts at was moved
    for (int32_t v : us) {
        const double sent = std::abs(v) + (v > 0 ? r.SkewUs : -r.SkewUs);
        double moved = sent;
        if (r.EdgeUs > 0) {
            const double end = edge(rng);
            moved += end - late;
            late = end;
        } else {
            moved *= 1 + off(rng);
        }
        const int32_t tenths = int32_t(std::lround(moved * 10));
        capture.push_back(v > 0 ? tenths : -tenths);
    }
    return r.SampleUs > 0 ? SampledCapture(capture, r.SampleUs, rng) : capture;
}

std::string text(const UserStrArray& capture) {
    std::string t;
    for (int32_t v : capture) t += " " + std::to_string(v);
    return t;
}

std::array<int, 4> randomBytes(std::mt19937& rng) {
    std::array<int, 4> bytes{};
    for (int& b : bytes) b = int(rng() & 0xFF);
    return bytes;
}

// How the shipped library names a capture of a frame of Bytes: not at all,
// as sent, or wrongly (Wrong then says how).
enum class Naming { None, AsSent, Wrong };
Naming namingOf(const UserStrArray& capture, const std::array<int, 4>& bytes, std::string& wrong) {
    TMyParamsListArr results;
    IdentifySignalIn(ShippedLibrary(), capture, 36000, results);
    if (results.empty()) return Naming::None;
    const TInt64Arr sent{bytes[0], bytes[1], bytes[2], bytes[3]};
    if (results[0].PID.str() == "PID6667" && PlainValues(results[0].Params) == sent) return Naming::AsSent;
    wrong = "named " + results[0].PID.str() + " for " + std::to_string(sent[0]) + " " + std::to_string(sent[1]) +
            " " + std::to_string(sent[2]) + " " + std::to_string(sent[3]) + " from (tenths of a microsecond)" +
            text(capture);
    return Naming::Wrong;
}

struct Row {
    const char* Name;
    double JitterFrom, JitterTo, SampleFrom, SampleTo;
    int LeastNamed; // of Frames
    double EdgeUs = 0; // edges off by up to this, in place of the jitter
    double SkewFrom = 0, SkewTo = 120;
};

constexpr int Frames = 200;

} // namespace

// Receivers with 5-10 % of jitter, and clocks of 51-100 us with less than
// 5 %, each with a skew of up to 120 us; and demodulators whose edges waver
// by up to 20 us, sampled at 10-20 kHz. A frame whose every value lies
// within its own jitter of the level sent, and no nearer another, says which
// levels it holds: most unsampled frames are named (a rule that also weighed
// splits the frame's jitter cannot reach named 168 and 82 of these 200).
// A slow clock moves each value by up to a period, near half the step
// between two levels, but no edge by what moved the edges before it: a
// sampled frame whose marks start and end on the clock where the reading
// puts them, and under no other reading, is named (a rule that judged each
// value alone named 38, 91 and 3 of these 200; one that took a value's
// distance as captured, 24 of the first). Where another reading, one space
// of it sent up to 10 % off, starts the marks as closely as the clock lets
// the reading named, the frame fits both and is not named: on slow clocks,
// a long space's 10 % and a period of sampling make up a step between two
// levels (weighing such a reading only against the band of the reading
// named, these rows named 50, 123 and 30; with the next reading a quarter
// step from the one named in place of 0.3 of a step, 34, 108 and 11, and a
// frame with 9.6 % of jitter on every duration was named a level off). The
// last row is a remote's
// receiver at 20 kHz as recorded: marks 150-250 us, spaces 30-90 us short.
TEST(Nokia32KeyPress, NamedWhereTheFrameSaysWhichLevelsItSentAndNeverWrong) {
    const Row rows[] = {
        {"5-10 % jitter", 0.05, 0.10, 0, 0, 180},
        {"10 % jitter", 0.10, 0.10, 0, 0, 120},
        {"sampled every 51-100 us, under 5 % jitter", 0, 0.05, 51, 100, 30},
        {"sampled every 50-70 us, edges off by up to 20 us", 0, 0, 50, 70, 100, 20},
        {"sampled every 70-100 us, edges off by up to 20 us", 0, 0, 70, 100, 8, 20},
        {"sampled every 50 us, skew 30-90 us, edges off by up to 20 us", 0, 0, 50, 50, 155, 20, 30, 90},
    };
    std::mt19937 rng(6667);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        int named = 0, wrong = 0;
        for (int n = 0; n < Frames; ++n) {
            const std::array<int, 4> bytes = randomBytes(rng);
            const Receiver r{std::uniform_real_distribution<double>(row.SkewFrom, row.SkewTo)(rng),
                             std::uniform_real_distribution<double>(row.JitterFrom, row.JitterTo)(rng),
                             row.SampleTo > 0 ? std::uniform_real_distribution<double>(row.SampleFrom, row.SampleTo)(rng)
                                              : 0,
                             row.EdgeUs > 0 ? std::uniform_real_distribution<double>(0, row.EdgeUs)(rng) : 0};
            std::string what;
            switch (namingOf(received(nokia32Frame(bytes), r, rng), bytes, what)) {
            case Naming::None: break;
            case Naming::AsSent: ++named; break;
            case Naming::Wrong: ++wrong; ADD_FAILURE() << what; break;
            }
        }
        std::cout << "Nokia32 key presses, " << row.Name << ": named " << named << " of " << Frames << ", wrong "
                  << wrong << "\n";
        EXPECT_GE(named, row.LeastNamed);
    }
}

namespace {

// How a sender's durations are off, the rest sent exactly: Count durations
// (marks or spaces, or only spaces) each off by From to To of itself, either
// way or only shorter; or, with Pair, one space long and the next short by
// as much.
struct SenderError {
    int CountFrom, CountTo;
    double From, To;
    bool SpacesOnly = false, ShortOnly = false, Pair = false;
};

// The frame as sent (tenths of a microsecond) with those errors.
std::vector<double> sentWithErrors(const std::vector<int32_t>& us, const SenderError& e, std::mt19937& rng) {
    std::vector<double> sent;
    for (int32_t v : us) sent.push_back(10.0 * v);
    std::vector<size_t> places;
    for (size_t i = 0; i < sent.size(); ++i)
        if (!e.SpacesOnly || sent[i] < 0) places.push_back(i);
    if (e.Pair) places.pop_back(); // the space after the last one
    std::shuffle(places.begin(), places.end(), rng);
    const int count = std::uniform_int_distribution<int>(e.CountFrom, e.CountTo)(rng);
    std::uniform_real_distribution<double> size(e.From, e.To);
    for (int k = 0; k < count && size_t(k) < places.size(); ++k) {
        const double by = size(rng) * (e.ShortOnly || rng() % 2 ? -1 : 1);
        sent[places[size_t(k)]] *= 1 + by;
        if (e.Pair) sent[places[size_t(k)] + 2] *= 1 - by;
    }
    return sent;
}

// Frames per row of the sender tables: the default suite's, and a campaign's.
int senderFrames() {
    const char* v = std::getenv("IRT_IDENTIFY_TABLE");
    return v && std::string(v) == "full" ? 20000 : 1000;
}

// The sender tables' seed: 53, or IRT_IDENTIFY_SEED to run them on others.
unsigned tableSeed() {
    const char* v = std::getenv("IRT_IDENTIFY_SEED");
    return v && *v ? unsigned(std::strtoul(v, nullptr, 10)) : 53u;
}

} // namespace

// A sender whose durations are off while the receiver samples: where one or
// a few durations are off by up to 10 %, or one space is 5-10 % long and the
// next as much short (a space read nearer another level than its own, the
// marks after it started wider than the reading sent puts them), never a
// wrong answer; two or three spaces 5-10 % off lie beyond the sender the
// rules weigh, and 2 of 200,000 (seeds 1-200) were named wrongly. Where a
// quarter of the spaces are off by 10-20 %, or one space is long and the
// next as much short, such frames can fit the other reading as well as a
// frame sent exactly, and the rules name a few wrongly: no more than 2 and
// 2.45 per thousand, the second as many as the rules before the sampled
// ones named wrongly (over seeds 1-200, these rules 1.0 and 2.3, those
// 1.1 and 3.0; rules that did not weigh a sender's error named 2.9 and 7.4
// per thousand of the whole table wrongly; rules that weighed no space long
// with the next short, 4.4 per thousand of the second).
// Each row is a test of its own, so that the rows run side by side.
struct SenderRow {
    const char* Name;
    SenderError Error;
    double MostWrong; // per 1000 frames
};

void PrintTo(const SenderRow& row, std::ostream* out) { *out << row.Name; }

class SenderDurationsOff : public ::testing::TestWithParam<SenderRow> {};

TEST_P(SenderDurationsOff, AreNamedAsSentOrNotAtAll) {
    const int frames = senderFrames();
    const SenderRow& row = GetParam();
    SCOPED_TRACE(row.Name);
    std::mt19937 rng(tableSeed());
    int named = 0, wrong = 0;
    for (int n = 0; n < frames; ++n) {
        const std::array<int, 4> bytes = randomBytes(rng);
        std::uniform_real_distribution<double> unit(0, 1);
        const double skew = -100 + 350 * unit(rng), edge = 20 * unit(rng), sample = 50 + 50 * unit(rng);
        const bool spacesToo = unit(rng) < 0.5;
        const std::vector<double> sent = sentWithErrors(nokia32Frame(bytes), row.Error, rng);
        std::string what;
        switch (namingOf(WaveringSampledCapture(sent, skew, spacesToo, edge, sample, rng), bytes, what)) {
        case Naming::None: break;
        case Naming::AsSent: ++named; break;
        case Naming::Wrong:
            ++wrong;
            if (row.MostWrong == 0) ADD_FAILURE() << what;
            else std::cout << what << "\n";
            break;
        }
    }
    std::cout << "Nokia32 key presses, " << row.Name << ": named " << named << " of " << frames << ", wrong "
              << wrong << "\n";
    EXPECT_LE(wrong * 1000.0, row.MostWrong * frames);
}

INSTANTIATE_TEST_SUITE_P(
    Nokia32KeyPress, SenderDurationsOff,
    ::testing::Values(SenderRow{"one duration off by up to 10 %", {1, 1, 0, 0.10}, 0},
                      SenderRow{"one space 7-10 % short", {1, 1, 0.07, 0.10, true, true}, 0},
                      SenderRow{"two or three durations off by up to 10 %", {2, 3, 0, 0.10}, 0},
                      SenderRow{"a quarter of the spaces off by 10-20 %", {4, 4, 0.10, 0.20, true}, 2},
                      SenderRow{"one space 5-10 % long and the next as much short",
                                {1, 1, 0.05, 0.10, true, false, true},
                                0},
                      SenderRow{"two or three spaces 5-10 % off", {2, 3, 0.05, 0.10, true}, 0.1},
                      SenderRow{"one space 10-20 % long and the next as much short",
                                {1, 1, 0.10, 0.20, true, false, true},
                                2.45}));

// Frames sent exactly, a receiver's skew and wavering edges as above, sampled
// by clocks of 50-90 us: never a wrong answer, and at least as many named
// as the rules before the sampled ones named (of the suite's 800 on seed
// 53: 127, 97, 48 and 10 by the clock's period); how many are named is
// printed (the figures in SignalIdentify.h's comments).
TEST(Nokia32KeyPress, SentExactlyAndSampledAreNamedAsSentOrNotAtAll) {
    const int frames = senderFrames() / 5;
    std::mt19937 rng(tableSeed());
    int all = 0;
    for (int from = 50; from < 90; from += 10) {
        int named = 0;
        for (int n = 0; n < frames; ++n) {
            const std::array<int, 4> bytes = randomBytes(rng);
            std::uniform_real_distribution<double> unit(0, 1);
            const double skew = -100 + 350 * unit(rng), edge = 20 * unit(rng), sample = from + 10 * unit(rng);
            const bool spacesToo = unit(rng) < 0.5;
            const std::vector<double> sent = sentWithErrors(nokia32Frame(bytes), {0, 0, 0, 0}, rng);
            std::string what;
            switch (namingOf(WaveringSampledCapture(sent, skew, spacesToo, edge, sample, rng), bytes, what)) {
            case Naming::None: break;
            case Naming::AsSent: ++named; break;
            case Naming::Wrong: ADD_FAILURE() << what; break;
            }
        }
        std::cout << "Nokia32 key presses sent exactly, sampled every " << from << "-" << from + 10 << " us: named "
                  << named << " of " << frames << "\n";
        all += named;
    }
    if (frames == 200 && tableSeed() == 53) {
        EXPECT_GE(all, 127 + 97 + 48 + 10);
    }
}
