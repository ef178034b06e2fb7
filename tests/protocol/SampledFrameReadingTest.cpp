// Readings of a sampled frame under a receiver's model: a frame sent exactly
// is always one of them, and a reading a level off somewhere never stands
// alone where the frame sent fits too, its sender's error taken.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "protocol/SampledFrameReading.h"
#include "support/FourLevelFrames.h"
#include "support/ReceiverCaptures.h"

using namespace irt;
using namespace irt::test;

namespace {

// A receiver within the model: marks moved by Skew (spaces the other way or
// not at all), every edge moved by up to Edge, sampled every Period (all in
// tenths); one space sent off by up to Drift of itself.
struct Receiver {
    double Skew, Edge, Period, Drift;
    bool SpacesToo;
};

UserStrArray captured(const UserStrArray& g, const Receiver& r, std::mt19937& rng) {
    std::vector<double> sent(g.begin(), g.end());
    const size_t off = 3 + 2 * (rng() % 16);
    sent[off] *= 1 + std::uniform_real_distribution<double>(-r.Drift, r.Drift)(rng);
    return WaveringSampledCapture(sent, r.Skew / 10, r.SpacesToo, r.Edge / 10, r.Period / 10, rng);
}

TSamplerModel model(double period) {
    // Edges held to a receiver's 20 us and the capture's rounding, alike for
    // every reading.
    return TSamplerModel{period, 1, 205, 0, 0.1, 0.1, 2500};
}

// Seeds 1-40; IRT_SAMPLED_SEEDS runs that many.
unsigned seeds() {
    const char* v = std::getenv("IRT_SAMPLED_SEEDS");
    return v && *v ? unsigned(std::strtoul(v, nullptr, 10)) : 40u;
}

} // namespace

TEST(SampledFrameReading, TheFrameSentIsAReadingAndOneALevelOffNeverStandsAlone) {
    for (unsigned seed = 1; seed <= seeds(); ++seed) {
        std::mt19937 rng(seed);
        for (int n = 0; n < 10; ++n) {
            std::array<int, 16> digits{};
            for (int& d : digits) d = int(rng() % 4);
            std::uniform_real_distribution<double> unit(0, 1);
            // Half of them sent exactly, half with one space off.
            const double drift = unit(rng) < 0.5 ? 0 : 0.1 * unit(rng);
            const Receiver r{-1000 + 3500 * unit(rng), 200 * unit(rng), 500 + 400 * unit(rng), drift,
                             unit(rng) < 0.5};
            const UserStrArray g = FourLevelFrame(digits);
            const UserStrArray c = captured(g, r, rng);
            SCOPED_TRACE("seed " + std::to_string(seed) + " frame " + std::to_string(n));
            const TSampledReadings sent = SampledReadings(g, c, FourLevelSymbols, model(r.Period));
            // Named only as sent: a frame its sender's error fits may be
            // left unnamed, never one sent exactly.
            if (drift == 0) {
                EXPECT_TRUE(sent.Match || sent.Other);
            }
            // Any digit a level off: the frame sent is another reading of it.
            const size_t at = rng() % 16;
            std::array<int, 16> off = digits;
            off[at] = digits[at] == 3 ? 2 : digits[at] + 1;
            EXPECT_TRUE(SampledReadings(FourLevelFrame(off), c, FourLevelSymbols, model(r.Period)).Other);
        }
    }
}

TEST(SampledFrameReading, AFrameSampledByAFastClockWithoutJitterFitsOnlyItsOwnReading) {
    // Marks 40 us longer and spaces as much shorter, every 50 us, edges still:
    // each edge lies within a quarter step of where the reading puts it.
    std::mt19937 rng(7);
    int alone = 0;
    for (int n = 0; n < 50; ++n) {
        std::array<int, 16> digits{};
        for (int& d : digits) d = int(rng() % 4);
        const UserStrArray g = FourLevelFrame(digits);
        const UserStrArray c = captured(g, {400, 0, 500, 0, true}, rng);
        const TSampledReadings r = SampledReadings(g, c, FourLevelSymbols, model(500));
        EXPECT_TRUE(r.Match || r.Other);
        alone += r.Match && !r.Other;
    }
    EXPECT_GE(alone, 25);
}

TEST(SampledFrameReading, ListsOfAnotherShapeAreNoReading) {
    const UserStrArray g = FourLevelFrame(std::array<int, 16>{});
    const TSamplerModel m = model(500);
    UserStrArray shorter(g.begin(), g.end() - 1), flipped = g;
    flipped[4] = -flipped[4];
    const UserStrArray spaceFirst(g.begin() + 1, g.end());
    for (const UserStrArray& c : {shorter, flipped}) {
        const TSampledReadings r = SampledReadings(g, c, FourLevelSymbols, m);
        EXPECT_FALSE(r.Match || r.Other);
    }
    EXPECT_FALSE(SampledReadings(spaceFirst, spaceFirst, FourLevelSymbols, m).Match);
    EXPECT_FALSE(SampledReadings(g, g, FourLevelSymbols, model(0)).Match);
}

// Forty marks, each stretched a little more than the one before, keep more
// sides of the receiver's unknowns than a search holds: it cannot tell
// which readings it dropped, so it takes the frame as fitting another.
TEST(SampledFrameReading, UnknownsTooManySidedToKeepAreNeverAFrameAlone) {
    const UserStrArray symbols{1670, -4440};
    UserStrArray g;
    for (int k = 0; k < 40; ++k) {
        g.push_back(1670);
        g.push_back(-4440);
    }
    g.push_back(1670);
    // Each edge where the frame puts it, plus twice the square of how many
    // marks' stretch it carries.
    std::vector<double> edges{0};
    double at = 0;
    for (size_t i = 0; i < g.size(); ++i) {
        at += std::abs(g[i]);
        const size_t e = i + 1;
        const double b = e < g.size() && g[e] > 0 ? double(e / 2) : double((e - 1) / 2 + 1);
        edges.push_back(at + 2 * b * b);
    }
    UserStrArray c;
    for (size_t i = 0; i < g.size(); ++i) {
        const int32_t v = int32_t(std::lround(edges[i + 1]) - std::lround(edges[i]));
        c.push_back(g[i] > 0 ? v : -v);
    }
    const TSampledReadings r = SampledReadings(g, c, symbols, TSamplerModel{2000, 1, 110, 90, 0.1, 0.1, 2500});
    EXPECT_TRUE(r.Other);
}
