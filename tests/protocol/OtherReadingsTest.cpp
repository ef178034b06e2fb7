#include <gtest/gtest.h>

#include "protocol/OtherReadings.h"

using namespace irt;

namespace {

// A width code: a leader, then marks of 600 or 1200 us, spaces of 600 us.
const UserStrArray Levels{6000, 12000, -6000};
const TSplitLimits Limits{1.55f, {}, 1000};

} // namespace

// Values read as either of two neighbouring levels are split otherwise only
// where each level's values stay within the spread a reading allows: a
// clean capture has no other reading; a short mark stretched to 950 us that
// lies near the long ones has one, where it is the long mark; neither the
// leader nor the final space takes part; and a receiver's skew that
// shortened the marks, taken off, brings them closer.
TEST(OtherLevelReadings, OnlyWhereTwoLevelsMeet) {
    const UserStrArray g{24000, -6000, 12000, -6000, 6000, -6000, 6000, -6000, 12000, -6000};
    EXPECT_TRUE(OtherLevelReadings(g, g, 100000, Levels, Limits, 8).empty());

    const UserStrArray c{30000, -6000, 11500, -6000, 9500, -6000, 7000, -6000, 12500, -2000};
    const std::vector<UserStrArray> readings = OtherLevelReadings(g, c, 100000, Levels, Limits, 8);
    UserStrArray other = g;
    other[4] = 12000;
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0], other);

    // Marks of 900 and 1500 us are too far apart for one level, unless a
    // receiver shortened them by 200 us: then 1100 and 1700 us were sent.
    const UserStrArray shortened{30000, -6000, 15000, -6000, 9000, -6000, 9000, -6000, 15000, -2000};
    EXPECT_TRUE(OtherLevelReadings(g, shortened, 100000, Levels, Limits, 8).empty());
    TSplitLimits skewed = Limits;
    skewed.Fit.MarkSkew = -2000;
    EXPECT_FALSE(OtherLevelReadings(g, shortened, 100000, Levels, skewed, 8).empty());
    // And at most as many readings as asked for.
    EXPECT_TRUE(OtherLevelReadings(g, c, 100000, Levels, Limits, 0).empty());
}
