/*
 * Tests the device tab strip in two layers. The pure rules in DeviceTabLayout clamp the active
 * page and map a click's x to a page. A TIRDeviceTab widget with three named pages is then checked
 * for its change signals, mouse selection, read-only mode and drawing. Each fixture builds its
 * widget after the shared application, through WithApp.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "ControlsTestApp.h"
#include "controls/ControlPalette.h"
#include "controls/DeviceTabLayout.h"
#include "controls/IRDeviceTab.h"

namespace irt {
namespace {

TEST(DeviceTabLayout, ActivePageIsClampedIntoThePages) {
    struct Case {
        int value, pages, expected;
    } cases[] = {{9, 3, 2}, {-5, 3, 0}, {1, 3, 1}, {0, 0, -1}, {7, 0, -1}, {-1, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(DeviceTabLayout::ClampActive(c.value, c.pages), c.expected) << c.value << " of " << c.pages;
}

TEST(DeviceTabLayout, ClickOnTheStripSelectsTheColumnUnderIt) {
    struct Case {
        int x, pages;
        bool readOnly;
        int expected;
    } cases[] = {{140, 3, false, 1}, {4, 3, false, -1},    {5, 3, false, 0},     {139, 3, false, 0},
                 {3 * 136 + 1, 3, false, 2}, {3 * 136 + 2, 3, false, -1}, {60, 1, false, -1}, {140, 3, true, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(DeviceTabLayout::PageAtX(c.x, c.pages, c.readOnly), c.expected) << "x " << c.x;
}

class DeviceTab : public ::testing::Test, protected test::WithApp {
protected:
    void SetUp() override {
        test::TestApp();
        strip.resize(686, 88);
        strip.SetPageCount(3);
        for (int i = 0; i < 3; ++i) strip.SetDeviceName(i, QString("Page%1").arg(i));
    }
    TIRDeviceTab strip;
};

TEST_F(DeviceTab, WritingTheSameActivePageFiresNothing) {
    QSignalSpy changed(&strip, &TIRDeviceTab::PageChanged);
    // Page 0 is already active after SetPageCount, so writing 0 emits nothing. Writing 9 is
    // clamped to 2 and emits once.
    strip.SetTabActive(0);
    EXPECT_EQ(changed.count(), 0);
    strip.SetTabActive(9);
    EXPECT_EQ(strip.TabActive(), 2);
    EXPECT_EQ(changed.count(), 1);
    strip.SetTabActive(-5);
    EXPECT_EQ(strip.TabActive(), 0);
}

TEST_F(DeviceTab, WithoutPagesAnyNewValueGivesNone) {
    TIRDeviceTab empty;
    empty.SetTabActive(4);
    EXPECT_EQ(empty.TabActive(), -1);
}

TEST_F(DeviceTab, CodesSetByTheProgramFireNoChangeButTypingDoes) {
    QSignalSpy edits(&strip, &TIRDeviceTab::CodeChange);
    // SetCode and SetPageTexts are program writes and emit no CodeChange. Only the typed key below
    // does, carrying the whole new text and the page index.
    strip.SetCode(1, "T0001");
    strip.SetPageTexts("T0002", "Brand", "Model", 2);
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(strip.Page(1)->CodeEdit->text(), "T0001");
    strip.SetTabActive(1);
    QTest::keyClicks(strip.Page(1)->CodeEdit, "7");
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits[0][0].toString(), "T00017");
    EXPECT_EQ(edits[0][1].toInt(), 1);
}

TEST_F(DeviceTab, AClickBetweenColumnsSelectsThePage) {
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(140, 70));
    EXPECT_EQ(strip.TabActive(), 1);
    // x 4 lies left of the first column, so page 1 stays active.
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(4, 70));
    EXPECT_EQ(strip.TabActive(), 1);
}

TEST(DeviceTabReadOnly, HasNoEditsAndIgnoresActivation) {
    test::TestApp();
    TIRDeviceTab strip;
    // This is set before SetPageCount; the pages built then have no CodeEdit, yet SetCode still
    // stores CodeText.
    strip.IRReadOnly = true;
    strip.SetPageCount(2);
    EXPECT_EQ(strip.Page(0)->CodeEdit, nullptr);
    strip.SetCodeColor(0, palette::Red);
    strip.SetCode(0, "A1");
    EXPECT_EQ(strip.Page(0)->CodeText, "A1");
    strip.SetTabActive(1);
    // Activation is ignored while read-only, so page 0 stays active.
    EXPECT_EQ(strip.TabActive(), 0);
    strip.setEnabled(false);
}

TEST_F(DeviceTab, DrawsTheActiveTabAndItsRowsInTheStylesColours) {
    strip.SetTabActive(1);
    QImage img = test::Grab(strip);
    const QPalette& pal = strip.palette();
    // Inside the active tab, above the edits: the active page looks like a field.
    EXPECT_EQ(test::PixelAt(img, DeviceTabLayout::ColumnLeft(1) + 20, 14), pal.color(QPalette::Base));
    EXPECT_EQ(test::PixelAt(img, DeviceTabLayout::ColumnLeft(0) + 20, 14), pal.color(QPalette::Button));
    // The column line of page 1 stands out from both.
    const QColor line = test::PixelAt(img, DeviceTabLayout::ColumnLeft(1), 20);
    EXPECT_NE(line, pal.color(QPalette::Base));
    EXPECT_NE(line, pal.color(QPalette::Button));
    // A page with unsaved edits is marked: its tab draws more than its name.
    QImage plain = test::Grab(strip);
    strip.SetPageEdited(0, true);
    EXPECT_TRUE(strip.Page(0)->Edited);
    EXPECT_NE(test::Grab(strip), plain);
}

} // namespace
} // namespace irt
