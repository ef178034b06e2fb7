#include <gtest/gtest.h>

#include <cmath>

#include "protocol/IrTypes.h"
#include "protocol/MarkStartReadings.h"
#include "support/FourLevelFrames.h"

using namespace irt;
using namespace irt::test;

namespace {

// Every mark longer by Skew and every space shorter, under a clock Scale times as slow.
UserStrArray received(const UserStrArray& g, double scale, int32_t skew) {
    UserStrArray c;
    for (int32_t v : g) c.push_back(int32_t(std::lround(v * scale)) + skew);
    return c;
}

} // namespace

// The reading that keeps the starts in the band is the only one where every
// other reading moves some start by a step; a reading that moves several
// spaces each a level, as a slower clock would, is found as well as one that
// moves one.
TEST(OtherReadingStartsWithin, FindsEveryReadingThatKeepsTheStartsInTheBand) {
    const UserStrArray g = FourLevelFrame({0, 3, 2, 1, 3, 0, 2, 2, 1, 1, 3, 0, 2, 1, 0, 3});
    const UserStrArray c = received(g, 1.02, 1200);
    EXPECT_FALSE(OtherReadingStartsWithin(g, c, 100000, FourLevelSymbols, 500));
    // A band as wide as a step holds a reading with a space a level off.
    EXPECT_TRUE(OtherReadingStartsWithin(g, c, 100000, FourLevelSymbols, 1700));

    // Three spaces a level longer spread over the frame, sent by a clock 3 %
    // faster: the starts drift by less than a step between any two of them.
    const UserStrArray longer = FourLevelFrame({0, 3, 3, 1, 3, 0, 2, 3, 1, 1, 3, 0, 2, 2, 0, 3});
    const UserStrArray fast = received(longer, 0.97, 0);
    EXPECT_TRUE(OtherReadingStartsWithin(g, fast, 100000, FourLevelSymbols, 100));
    EXPECT_FALSE(OtherReadingStartsWithin(longer, fast, 100000, FourLevelSymbols, 100));
}

// Each frame is judged on its own, a final gap ending none; where the
// search cannot say that G is the only reading, it says that another may be.
TEST(OtherReadingStartsWithin, EachFrameAloneAndAnotherMayBeWhereNothingSaysOtherwise) {
    const UserStrArray g = FourLevelFrame({1, 2, 3, 0, 1, 2});
    UserStrArray otherShape = g;
    otherShape[3] = -otherShape[3];
    EXPECT_TRUE(OtherReadingStartsWithin(g, otherShape, 100000, FourLevelSymbols, 100));
    EXPECT_FALSE(OtherReadingStartsWithin(g, g, 100000, FourLevelSymbols, 100));
    UserStrArray ended = g;
    ended.push_back(-1000000);
    EXPECT_FALSE(OtherReadingStartsWithin(ended, ended, 100000, FourLevelSymbols, 100));
    // The second frame sent slower: each frame keeps its own starts in the band.
    UserStrArray twice = ended, slower = ended;
    twice.insert(twice.end(), g.begin(), g.end());
    const UserStrArray second = received(g, 1.05, 0);
    slower.insert(slower.end(), second.begin(), second.end());
    EXPECT_FALSE(OtherReadingStartsWithin(twice, slower, 100000, FourLevelSymbols, 100));
    // A space of the second frame a level off.
    UserStrArray off = twice;
    off[off.size() - 4] = -6110;
    EXPECT_TRUE(OtherReadingStartsWithin(twice, off, 100000, FourLevelSymbols, 100));
    EXPECT_TRUE(OtherReadingStartsWithin(g, g, 100000, FourLevelSymbols, 100, 0, 0, 10));
    EXPECT_TRUE(OtherReadingStartsWithin(g, UserStrArray{4170}, 100000, FourLevelSymbols, 100));
}

// A sender that sent one space 8 % short: the reading sent moves every start
// after it by what the error took off (62 us), wider than a band of 20 us.
// Weighed with such an error at a space that it reads otherwise than G, it
// starts them within the band; an error larger than allowed, or at more
// spaces than allowed, is not weighed.
TEST(OtherReadingStartsWithin, WeighsTheReadingSentWithASpaceSentOff) {
    const UserStrArray sent = FourLevelFrame({0, 3, 2, 1, 3, 0, 2, 2, 1, 1, 3, 0, 2, 1, 0, 3});
    UserStrArray c = sent;
    c[5] = -7160; // 778 us sent 8 % short
    UserStrArray named = sent;
    named[5] = -6110; // read a level short
    EXPECT_FALSE(OtherReadingStartsWithin(named, c, 100000, FourLevelSymbols, 200));
    EXPECT_TRUE(OtherReadingStartsWithin(named, c, 100000, FourLevelSymbols, 200, 0.1, 1));
    EXPECT_FALSE(OtherReadingStartsWithin(named, c, 100000, FourLevelSymbols, 200, 0.05, 1));
    EXPECT_FALSE(OtherReadingStartsWithin(named, c, 100000, FourLevelSymbols, 200, 0.1, 0));
    // Two spaces sent short, each read a level short.
    UserStrArray twice = c, twiceNamed = named;
    twice[21] = -5620;      // 611 us sent 8 % short
    twiceNamed[21] = -4440; // read a level short
    EXPECT_FALSE(OtherReadingStartsWithin(twiceNamed, twice, 100000, FourLevelSymbols, 200, 0.1, 1));
    EXPECT_TRUE(OtherReadingStartsWithin(twiceNamed, twice, 100000, FourLevelSymbols, 200, 0.1, 2));
}

// A sender that sent one space 9 % long and the next as much short: the
// reading sent moves the start between them alone, by 55 us, which no band
// of 20 us holds, nor an error weighed at one space that moves every start
// after it. Weighed with one such pair, it starts them within the band.
TEST(OtherReadingStartsWithin, WeighsTheReadingSentWithOneSpaceLongAndTheNextShort) {
    const UserStrArray sent = FourLevelFrame({0, 3, 2, 1, 3, 0, 2, 2, 1, 1, 3, 0, 2, 1, 0, 3});
    UserStrArray c = sent;
    c[7] = -6660; // 611 us sent 9 % long
    c[9] = -3890; // 444 us sent as much short
    UserStrArray named = sent;
    named[7] = -7780; // read a level long
    named[9] = -2780; // and the next a level short
    EXPECT_FALSE(OtherReadingStartsWithin(named, c, 100000, FourLevelSymbols, 200));
    EXPECT_FALSE(OtherReadingStartsWithin(named, c, 100000, FourLevelSymbols, 200, 0.1, 1));
    EXPECT_TRUE(OtherReadingStartsWithin(named, c, 100000, FourLevelSymbols, 200, 0, 0, 200000, 0.1));
    EXPECT_FALSE(OtherReadingStartsWithin(named, c, 100000, FourLevelSymbols, 200, 0, 0, 200000, 0.05));
    // Nor is the pair weighed where the reading reads the space alike, nor
    // where it reads both spaces off the same way.
    EXPECT_FALSE(OtherReadingStartsWithin(sent, sent, 100000, FourLevelSymbols, 200, 0, 0, 200000, 0.1));
    UserStrArray bothLong = named;
    bothLong[9] = -6110; // the second read a level long as well
    EXPECT_FALSE(OtherReadingStartsWithin(bothLong, c, 100000, FourLevelSymbols, 200, 0, 0, 200000, 0.1));
}

// A sampling receiver (a tick of 90 us) whose marks are one tick each, one of
// which fell between two ticks and was written as one all the same: every
// start after it lies a tick late, as if the space before them were 90 us
// longer. The reading sent then starts the marks within a band of 20 us only
// where a one-tick mark may have been that; marks two ticks long never were.
TEST(OtherReadingStartsWithin, WeighsAMarkBetweenTwoTicksWrittenAsOne) {
    const UserStrArray sent = FourLevelFrame({0, 3, 2, 1, 3, 0, 2, 2, 1, 1, 3, 0, 2, 1, 0, 3});
    UserStrArray c = sent;
    for (size_t i = 2; i < c.size(); i += 2) c[i] = 900;
    c[5] = -7780 + 900; // every start after the mark before it a tick late
    UserStrArray named = sent;
    named[5] = -6110; // read a level short
    EXPECT_FALSE(OtherReadingStartsWithin(named, c, 100000, FourLevelSymbols, 200));
    EXPECT_TRUE(OtherReadingStartsWithin(named, c, 100000, FourLevelSymbols, 200, 0, 0, OtherReadingSteps, 0, 900));
    UserStrArray longer = c;
    for (size_t i = 2; i < longer.size(); i += 2) longer[i] = 1800;
    EXPECT_FALSE(OtherReadingStartsWithin(named, longer, 100000, FourLevelSymbols, 200, 0, 0, OtherReadingSteps, 0, 900));
}
