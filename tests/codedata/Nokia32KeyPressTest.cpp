// Single Nokia32 key presses as receivers record them, identified against the
// shipped library. The frames are built here from the protocol's published
// timing, not by our encoder: a 417 us mark and 278 us space, sixteen base-4
// digits MSB first (D, S, X, F, four digits each), each a 167 us mark and a
// space of 278, 444, 611 or 778 us, and a 167 us stop mark. The four spaces
// lie 167 us apart, so a single frame with jitter, or sampled by a slow
// clock, may be left unnamed; it is never named wrong.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <cmath>
#include <iostream>
#include <random>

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

struct Row {
    const char* Name;
    double JitterFrom, JitterTo, SampleFrom, SampleTo;
    int LeastNamed; // of Frames
    double EdgeUs = 0; // edges off by up to this, in place of the jitter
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
// distance as captured, 24 of the first).
TEST(Nokia32KeyPress, NamedWhereTheFrameSaysWhichLevelsItSentAndNeverWrong) {
    const Row rows[] = {
        {"5-10 % jitter", 0.05, 0.10, 0, 0, 180},
        {"10 % jitter", 0.10, 0.10, 0, 0, 120},
        {"sampled every 51-100 us, under 5 % jitter", 0, 0.05, 51, 100, 50},
        {"sampled every 50-70 us, edges off by up to 20 us", 0, 0, 50, 70, 125, 20},
        {"sampled every 70-100 us, edges off by up to 20 us", 0, 0, 70, 100, 20, 20},
    };
    std::mt19937 rng(6667);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        int named = 0, wrong = 0;
        for (int n = 0; n < Frames; ++n) {
            std::array<int, 4> bytes{};
            for (int& b : bytes) b = int(rng() & 0xFF);
            const Receiver r{std::uniform_real_distribution<double>(0, 120)(rng),
                             std::uniform_real_distribution<double>(row.JitterFrom, row.JitterTo)(rng),
                             row.SampleTo > 0 ? std::uniform_real_distribution<double>(row.SampleFrom, row.SampleTo)(rng)
                                              : 0,
                             row.EdgeUs > 0 ? std::uniform_real_distribution<double>(0, row.EdgeUs)(rng) : 0};
            const UserStrArray capture = received(nokia32Frame(bytes), r, rng);
            TMyParamsListArr results;
            IdentifySignalIn(ShippedLibrary(), capture, 36000, results);
            if (results.empty()) continue;
            const TInt64Arr sent{bytes[0], bytes[1], bytes[2], bytes[3]};
            if (results[0].PID.str() == "PID6667" && PlainValues(results[0].Params) == sent) {
                ++named;
                continue;
            }
            ++wrong;
            ADD_FAILURE() << "named " << results[0].PID.str() << " for " << sent[0] << " " << sent[1] << " "
                          << sent[2] << " " << sent[3] << " from (tenths of a microsecond)" << text(capture);
        }
        std::cout << "Nokia32 key presses, " << row.Name << ": named " << named << " of " << Frames << ", wrong "
                  << wrong << "\n";
        EXPECT_GE(named, row.LeastNamed);
    }
}
