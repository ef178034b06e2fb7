/*
 * Exercises WaveModel on its own, with no widget: how the zoom level sets the scale and the scroll
 * range, ruler labels, the two-way mapping between pixels and times, snapping to pulse edges,
 * zooming about the pointer, and the hex text of the code values. Times are in tenths of a
 * microsecond, so a 9000 us mark is 90000.
 */
#include <gtest/gtest.h>

#include "controls/WaveModel.h"

namespace irt {
namespace {

TEST(WaveModel, ZoomLevelSetsTheScale) {
    WaveModel w;
    ASSERT_TRUE(w.SetZoomLevel(29));
    EXPECT_DOUBLE_EQ(w.Scale, 0.001);
    EXPECT_EQ(w.TimeToPixel(90000), 90); // a 9000 us mark
    // Setting the level already in use reports no change, and level 39 is refused too.
    EXPECT_FALSE(w.SetZoomLevel(29));
    EXPECT_FALSE(w.SetZoomLevel(39));
    EXPECT_EQ(WaveModel::ScrollMax(29), 80000);
}

TEST(WaveModel, RulerLabels) {
    struct Case {
        int32_t level;
        int64_t division;
        const char* label;
    } cases[] = {{29, 0, "0"},     {29, 1, "5ms"},   {29, 2, "10ms"}, {0, 1, "5us"},     {0, 2, "10us"},
                 {1, 1, "7.5us"},  {1, 3, "22.5us"}, {24, 1, "750us"}, {24, 3, "2.25ms"}, {38, 3, "150ms"}};
    for (const auto& c : cases)
        EXPECT_EQ(WaveModel::RulerLabel(c.division, c.level), c.label) << c.level << "/" << c.division;
}

TEST(WaveModel, PixelsAndTimesMapBothWays) {
    WaveModel w;
    w.SetZoomLevel(2); // 100 tenths per 50 pixels
    w.Position = 10;
    // Pixel 56 and time 124 map to each other in both directions at this zoom and offset.
    EXPECT_EQ(w.PixelToTime(56), 124);
    EXPECT_EQ(w.ScreenX(124), 56);
    w.AddLevel(10);
    w.AddLevel(-10);
    // LevelAtTime returns the level's index: the 10 mark covers 0 to 100, the space covers 100 to
    // 200, and past the end it returns -1.
    EXPECT_EQ(w.LevelAtTime(0), 0);
    EXPECT_EQ(w.LevelAtTime(150), 1);
    EXPECT_EQ(w.LevelAtTime(201), -1);
}

TEST(WaveModel, SnapsToTheNearestEdge) {
    WaveModel w;
    EXPECT_EQ(w.SnapToEdge(12), 12); // no levels
    w.AddLevel(10);
    w.AddLevel(-10);
    struct Case {
        int64_t t, expected;
    } cases[] = {{12, 0}, {60, 100}, {50, 0}, {190, 200}, {2000000, 2000000}};
    for (const auto& c : cases) EXPECT_EQ(w.SnapToEdge(c.t), c.expected) << c.t;
}

TEST(WaveModel, ZoomKeepsTheTimeUnderThePointer) {
    WaveModel w;
    w.SetZoomLevel(5);
    w.AddLevel(50000);
    int32_t t = w.PixelToTime(200);
    // Zooming about pixel 200 should leave about the same time under it, within rounding.
    w.ZoomAt(3, 200);
    EXPECT_NEAR(w.PixelToTime(200), t, 3);
}

TEST(WaveModel, CodeValuesListTheFirstPassOnly) {
    WaveModel w;
    for (int i = 0; i < 6; ++i) w.AddLevel(i % 2 ? -100 : 100);
    w.AddSpan(0, 1, 0, "F", 0, 0, TWaveSpitItem::KindFrame);
    w.AddSpan(0, 0, 0xA5, "A", 8, 1, TWaveSpitItem::KindElement);
    w.AddSpan(1, 1, 0x3, "B", 4, 2, TWaveSpitItem::KindElement);
    w.AddSpan(2, 2, 0, "L", 0, 3, TWaveSpitItem::KindElement);
    w.AddSpan(3, 3, 0xA5, "A", 8, 1, TWaveSpitItem::KindElement); // the repeated frame
    // Each value is hex followed by a space. L has no digits and the repeated A lies outside the
    // first pass, so only A5 and 3 appear.
    EXPECT_EQ(w.CodeValuesText(), "A5 3 ");
    w.AddSpan(0, 0, 0, "A-very-long-name", 0, 9, TWaveSpitItem::KindElement);
    // Span names are cut to 12 characters.
    EXPECT_EQ(w.Spans.back().Name, "A-very-long-");
}

} // namespace
} // namespace irt
