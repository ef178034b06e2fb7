/*
 * Tests the flash-picture keypad in layers. FlashKeys places keys, hit-tests their buttons, and
 * keeps the selection, the codes and a checked list. FlashSteps yields the growing arc radii of
 * one flash. The TLIrFlashPicture widget joins them with mouse input, a flash timer and painting.
 * A picture-file loader with a size limit and a kind check is tested alongside.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "ControlsTestApp.h"
#include "controls/ControlPalette.h"
#include "controls/FlashPicture.h"
#include "support/TempDir.h"

namespace irt {
namespace {

// Builds twenty keys named K0 to K19 at their default places for the given width.
FlashKeys twentyKeys(int width) {
    FlashKeys k;
    for (int i = 0; i < 20; ++i) k.AddKey(i, FlashKeys::DefaultKeyPos(i, width), "K" + std::to_string(i));
    return k;
}

TEST(FlashKeys, DefaultPlacesAndFitHeights) {
    struct Case {
        int32_t index, x, y;
    } cases[] = {{0, 35, 37}, {5, 96, 75}, {19, 218, 189}};
    // At width 254, key 0 sits at (35, 37), key 5 at (96, 75) and key 19 at (218, 189). Rows step
    // 38 in y, as 75 - 37 shows.
    for (const auto& c : cases) {
        SpotPoint p = FlashKeys::DefaultKeyPos(c.index, 254);
        EXPECT_EQ(p.X, c.x) << c.index;
        EXPECT_EQ(p.Y, c.y) << c.index;
    }
    FlashKeys k = twentyKeys(254);
    // 227 is 38 below the last row's centre, 189. A twenty-first key opens a new row and adds 38
    // more, giving 265.
    EXPECT_EQ(k.FitHeight(), 227);
    k.AddKey(20, {0, 0}, "");
    EXPECT_EQ(k.FitHeight(), 265);
    EXPECT_EQ(FlashKeys().FitHeight(), 37);
}

TEST(FlashKeys, ButtonEdgesAreOnTheButton) {
    FlashKeys k = twentyKeys(254);
    k.ButtonWidth = 50;
    k.ButtonHeight = 30;
    // The rectangle spans half the button size each side of the centre: 35 ± 25 and 37 ± 15.
    SpotRect r = k.ButtonRect(0); // centre (35, 37)
    EXPECT_EQ(r, (SpotRect{10, 22, 60, 52}));
    struct Case {
        int32_t x, y, expected;
    } cases[] = {{60, 52, 0}, {10, 22, 0}, {61, 37, -1}, {65, 37, -1}, {71, 37, 1}, {96, 75, 5}};
    for (const auto& c : cases) EXPECT_EQ(k.KeyAt(c.x, c.y), c.expected) << c.x << "," << c.y;
    k.ButtonWidth = k.ButtonHeight = 0; // without a button picture: 68 x 58
    // The default 68 x 58 button gives 35 ± 34 and 37 ± 29.
    EXPECT_EQ(k.ButtonRect(0), (SpotRect{1, 8, 69, 66}));
}

TEST(FlashKeys, SelectionAndCaptions) {
    FlashKeys k = twentyKeys(254);
    EXPECT_TRUE(k.SelectKey(3));
    // SelectKey reports whether the selection changed. An index past the keys clears the selection
    // to -1, which still counts as a change.
    EXPECT_FALSE(k.SelectKey(3));
    EXPECT_TRUE(k.SelectKey(25));
    EXPECT_EQ(k.SelectedIndex, -1);
    k.Keys[4].Name.clear();
    // An empty name falls back to the key's one-based number.
    EXPECT_EQ(k.Caption(4), "5");
    // Name lookup ignores case, so k7 finds K7.
    EXPECT_EQ(k.FindKey("k7"), 7);
    TBtnCodeRec code;
    k.GetKeyCode(99, code);
    // An index past the keys yields a code with GroupIndex -1.
    EXPECT_EQ(code.GroupIndex, -1);
}

TEST(FlashKeys, CheckedKeysMatchOnTheKeysOwnValueCount) {
    FlashKeys k = twentyKeys(254);
    TBtnCodeRec code{3, 2, {7, 9, 1, 1, 1, 1, 1, 1}};
    k.SetKeyCode(2, code);
    k.SelectKey(2);
    k.AddCheckedKey();
    // A second add of the same key still leaves one entry.
    k.AddCheckedKey();
    ASSERT_EQ(k.CheckedList.size(), 1u);
    // Only the key's first two values take part in the match. Changing value 5 therefore keeps the
    // key checked, while changing value 1 clears it.
    k.CheckedList[0].Code.Values[5] = 42; // beyond the key's two values
    k.UpdateCheckedFlags();
    EXPECT_TRUE(k.Keys[2].Checked);
    k.CheckedList[0].Code.Values[1] = 8;
    k.UpdateCheckedFlags();
    EXPECT_FALSE(k.Keys[2].Checked);
    k.RemoveCheckedKey();
    EXPECT_TRUE(k.CheckedList.empty());
}

TEST(FlashKeys, PictureFileSizeLimit) {
    test::TempDir dir;
    std::string file = dir.write("b.PNG", std::string(100, 'x'));
    Bytes buf;
    int32_t size = 0;
    uint8_t kind = 9;
    // The limit is inclusive: a 100-byte file passes at 100 and fails at 99, which also resets
    // size to 0. The upper-case .PNG extension is still recognised.
    EXPECT_EQ(LoadPictureFile(file, 100, buf, size, kind), PictureFileOk);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(kind, PictureKindPng);
    EXPECT_EQ(LoadPictureFile(file, 99, buf, size, kind), PictureFileTooLarge);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(LoadPictureFile(dir.write("x.gif", "x"), 10, buf, size, kind), PictureFileBadKind);
    EXPECT_EQ(LoadPictureFile(dir.file("none.jpg"), 10, buf, size, kind), PictureFileMissing);
}

TEST(FlashSteps, SixGrowingStepsThenStop) {
    FlashKeys k = twentyKeys(254);
    k.Keys[1].Code.GroupIndex = 0;
    k.SelectKey(1);
    FlashSteps f;
    f.Start();
    std::vector<int32_t> radii;
    int32_t r = 0;
    while (f.Tick(k, r) == FlashSteps::Action::DrawArcs) radii.push_back(r);
    // Each tick draws arcs at the next radius. After the sixth radius, 20, the tick returns
    // another action and the steps stop running.
    EXPECT_EQ(radii, (std::vector<int32_t>{2, 4, 8, 12, 16, 20}));
    EXPECT_FALSE(f.Running());
}

class FlashPictureTest : public ::testing::Test, protected test::WithApp {
protected:
    void SetUp() override {
        test::TestApp();
        pic.resize(254, 100);
        for (int i = 0; i < 20; ++i) pic.AddKey(i, pic.GetDefaultKeyPos(i), "K" + std::to_string(i));
        pic.FitHeight();
        TBtnCodeRec code;
        code.GroupIndex = 1;
        pic.Keys.SetKeyCode(5, code);
    }
    TLIrFlashPicture pic;
};

TEST_F(FlashPictureTest, ClickingAKeyWithACodeStartsTheFlash) {
    // (96, 75) is the centre of key 5, the only key given a code in SetUp.
    QTest::mousePress(&pic, Qt::LeftButton, {}, QPoint(96, 75));
    EXPECT_EQ(pic.SelectedIndex(), 5);
    EXPECT_TRUE(pic.Pressed());
    EXPECT_TRUE(pic.FlashTimer.isActive());
    QTest::mouseRelease(&pic, Qt::LeftButton, {}, QPoint(96, 75));
    EXPECT_FALSE(pic.Pressed());
    // A key without a code selects but does not flash.
    pic.FlashTimer.stop();
    QTest::mousePress(&pic, Qt::LeftButton, {}, QPoint(35, 37));
    EXPECT_EQ(pic.SelectedIndex(), 0);
    EXPECT_FALSE(pic.FlashTimer.isActive());
}

TEST_F(FlashPictureTest, LosingTheSelectionStopsTheFlash) {
    pic.SelectKey(5);
    pic.StartFlash();
    // One tick advances the step to 1. Once the selection is cleared, the next tick stops the
    // timer.
    pic.FlashTick();
    EXPECT_EQ(pic.FlashStep(), 1);
    pic.SelectKey(-1);
    pic.FlashTick();
    EXPECT_FALSE(pic.FlashTimer.isActive());
}

TEST_F(FlashPictureTest, DrawsButtonsTheSelectionFrameAndTicks) {
    pic.SelectKey(5);
    pic.Keys.AddCheckedKey();
    pic.Keys.UpdateCheckedFlags();
    pic.Redraw();
    QImage img = test::Grab(pic);
    // Key 0 without a button picture: a blue box round (35, 37).
    EXPECT_EQ(test::PixelAt(img, 10, 20), palette::Blue);
    // The selected key's frame: dashes along its top edge from x = 96 - 34.
    int red = 0;
    // The top edge of key 5's 68 x 58 box is y 46 and spans 69 pixels. Dashes mean some of those
    // pixels are red, but not all.
    for (int x = 62; x <= 130; ++x) red += test::PixelAt(img, x, 75 - 29) == palette::Red;
    EXPECT_GT(red, 20);
    EXPECT_LT(red, 69);
    // The green tick of the confirmed key is on the key, and nowhere on its caption.
    const QFontMetrics fm(pic.font());
    const QString caption = "K5";
    const QRect text(96 - fm.horizontalAdvance(caption) / 2, 75 - fm.height() / 2, fm.horizontalAdvance(caption),
                     fm.height());
    // Counts the green pixels inside key 5's box, and separately those falling on the caption's
    // centred text rectangle.
    int green = 0, onCaption = 0;
    for (int y = 75 - 29; y < 75 + 29; ++y)
        for (int x = 96 - 34; x < 96 + 34; ++x) {
            const bool g = test::PixelAt(img, x, y) == palette::Green;
            green += g;
            onCaption += g && text.contains(x, y);
        }
    EXPECT_GT(green, 10);
    EXPECT_EQ(onCaption, 0);
}

} // namespace
} // namespace irt
