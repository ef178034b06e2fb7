/*
 * Builds protocol trees with the support helpers (a root with its unit and digit table, then
 * frames holding parameters, literals, fixed values, checks and copies) and checks the pulse train
 * BuildFromTree makes from them as "+mark -space" text in microseconds. Further tests cover the
 * labelled spans, which spans a double click may edit, the failure path and TreeLeaderCount. The
 * WaveShow fixture moves UserDataPath to a temporary folder. Its tests check the drawn pixels,
 * that tree mode matches the encoder's own output, and how one scroll bar drives several views.
 */
#include <gtest/gtest.h>

#include "ControlsTestApp.h"
#include "controls/ControlPalette.h"
#include "controls/TreeWave.h"
#include "controls/WaveShow.h"
#include "platform/AppPaths.h"
#include "support/TempDir.h"
#include "support/TreeBuilder.h"

namespace irt {
namespace {

using namespace irt::test;

// The view's levels in microseconds, "+mark -space".
std::string levelText(const WaveModel& w) { return pulseText(w.Levels, int32_t(w.Levels.size())); }

// The view's model of a tree; Alt is the alternative index in and out.
WaveModel buildModel(TMyTeeView& v, uint8_t& alt, bool expectOk = true) {
    // A fresh engine per build, so no encoder state carries from one build to the next.
    TIRDecoding engine;
    WaveModel w;
    // The model is returned even when the build fails, so a caller can check that it is empty.
    EXPECT_EQ(BuildFromTree(v, alt, engine, w), expectOk);
    return w;
}

std::string build(TMyTeeView& v, uint8_t alt = 0) { return levelText(buildModel(v, alt)); }

TEST(TreeWave, LastDigitAlternativeEndsTheFrame) {
    TMyTeeView v;
    // With a 100 us unit, digit 0 is "1,-1" (+100 -100) and digit 1 is "1,-3" (+100 -300).
    setRoot(v, "PID0904", "Last", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    f->FrameRec()->NoLastDigitAlt = 0;
    f->FrameRec()->LastDigit0 = "1,-9";
    f->FrameRec()->LastDigit1 = "2,-9";
    par(v, f, 0, "A", 2)->ElementRec()->Value = 1;
    par(v, f, 1, "B", 2)->ElementRec()->Value = 1;
    // A=1 in two digits sends 0 then 1. B=1 sends 0, then its final 1 comes from LastDigit1 "2,-9"
    // as +200 -900.
    EXPECT_EQ(build(v), "+100 -100 +100 -300 +100 -100 +200 -900");
    f->FrameRec()->NoLastDigitAlt = 1;
    // With NoLastDigitAlt set, the last digit uses the ordinary table entry.
    EXPECT_EQ(build(v), "+100 -100 +100 -300 +100 -100 +100 -300");
}

TEST(TreeWave, InvertedLiteralsAndTheFillToThePeriod) {
    TMyTeeView v;
    setRoot(v, "PID0910", "Lit", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* a = addFrame(v, 0, "A", 108000, false);
    lit(v, a, 0, "9000,-4500");
    lit(v, a, 1, "54000,-x");
    auto* b = addFrame(v, 1, "B", 0, false);
    b->FrameRec()->InverseOfFrame = 0;
    // Frame A: 67500 us, then the fill to 108000; frame B sends A inverted.
    EXPECT_EQ(build(v), "+9000 -4500 +54000 -40500 -9000 +4500 -54000 +40500");
    EXPECT_EQ(a->FrameRec()->Duration, 108000);
    // Once the period is passed the fill is empty.
    a->FrameRec()->Period = 60000;
    uint8_t alt = 0;
    WaveModel w = buildModel(v, alt);
    // The fill space is still emitted, as a zero level, so the train keeps its eight entries.
    ASSERT_EQ(w.Levels.size(), 8u);
    EXPECT_EQ(w.Levels[3], 0);
}

TEST(TreeWave, ToggleCodingAlternatesOnes) {
    TMyTeeView v;
    setRoot(v, "PID0903", "Alt", 38000, 100, {"1,-1", "1,-3", "", "1,-5"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    par(v, f, 0, "A", 3)->ElementRec()->Value = 7;
    par(v, f, 1, "B", 2)->ElementRec()->Value = 3;
    // A=7 (111) and B=3 (11) are five ones. Their spaces alternate 500 and 300 us, and the
    // alternation carries on from A into B.
    EXPECT_EQ(build(v), "+100 -500 +100 -300 +100 -500 +100 -300 +100 -500");
}

TEST(TreeWave, DigitRangeSendsTheLowDigitsAsLabelledSpans) {
    TMyTeeView v;
    setRoot(v, "PID0911", "Range", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    auto* e = par(v, f, 0, "V", 8);
    // 0x5A is 01011010. The range 0-3 keeps only its low four digits.
    e->ElementRec()->Value = 0x5A;
    e->ElementRec()->DigitRange = "0-3";
    uint8_t alt = 0;
    WaveModel w = buildModel(v, alt);
    EXPECT_EQ(levelText(w), "+100 -300 +100 -100 +100 -300 +100 -100"); // 1010, most significant first
    std::vector<std::string> digits;
    for (const auto& s : w.Spans)
        if (s.Kind == TWaveSpitItem::KindDigit) digits.push_back(s.Name);
    // The digit spans are named D3 to D0, highest first, in the order sent.
    EXPECT_EQ(digits, (std::vector<std::string>{"D3", "D2", "D1", "D0"}));
    EXPECT_EQ(w.PID, "PID0911");
    EXPECT_EQ(w.Carrier, 38000);
}

TEST(TreeWave, CheckExpressionReadsADigitOfAnotherElement) {
    TMyTeeView v;
    setRoot(v, "PID0912", "Check", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    par(v, f, 10, "A", 4)->ElementRec()->Value = 6;
    auto* c = chk(v, f, 11, 2, "10:0 + 1");
    // Only the side effect matters here: building writes the computed value into the check
    // element's record.
    build(v);
    EXPECT_EQ(c->ElementRec()->Value, 1); // digit 0 of 0110 is 0
}

TEST(TreeWave, LiteralAlternativesFollowTheIndexAndWrap) {
    TMyTeeView v;
    setRoot(v, "PID0913", "Alts", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    lit(v, f, 0, "100,-100|200,-200");
    // Alternatives are split on '|', and index 1 picks the second one.
    EXPECT_EQ(build(v, 1), "+200 -200");
    uint8_t alt = 2;
    WaveModel w = buildModel(v, alt);
    // Index 2 is past the two alternatives, so it wraps to 0, and the wrapped index is handed back
    // through alt.
    EXPECT_EQ(alt, 0);
    EXPECT_EQ(levelText(w), "+100 -100");
}

// A double click edits a value the user sets or steps a literal's alternatives;
// fixed values, values never asked for, plain literals and the gaps stay as they are.
TEST(TreeWave, DoubleClickEditsUserValuesAndAlternatives) {
    TMyTeeView v;
    setRoot(v, "PID0916", "Edit", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    lit(v, f, 0, "100,-100|200,-200");
    auto* user = par(v, f, 1, "A", 2);
    fix(v, f, 2, 2, 1);
    par(v, f, 3, "N", 2, TProtocolElementRec::KindNeverParam);
    lit(v, f, 4, "300,-300");
    uint8_t alt = 0;
    WaveModel w = buildModel(v, alt);
    // Finds the element's span by its Number and asks for the edit at that span's last level
    // index.
    auto editOf = [&](int32_t Id) {
        for (const TWaveSpitItem& s : w.Spans)
            if (s.Kind == TWaveSpitItem::KindElement && s.Number == Id) return ElementEditAt(w, v, s.LastIndex);
        ADD_FAILURE() << "no span of element " << Id;
        return TWaveElementEdit{};
    };
    struct Case {
        int32_t Id;
        bool Value, Alternative;
    } cases[] = {{0, false, true}, {1, true, false}, {2, false, false}, {3, false, false}, {4, false, false}};
    for (const Case& c : cases) {
        TWaveElementEdit e = editOf(c.Id);
        EXPECT_EQ(e.Value != nullptr, c.Value) << c.Id;
        EXPECT_EQ(e.Alternative, c.Alternative) << c.Id;
    }
    // The edit points at the element's own record, so changing it changes the tree.
    EXPECT_EQ(editOf(1).Value, user->ElementRec());
    // An index past the end of the levels gives an empty edit.
    const TWaveElementEdit beyond = ElementEditAt(w, v, int32_t(w.Levels.size()) + 5);
    EXPECT_FALSE(beyond.Value || beyond.Alternative);
}

TEST(TreeWave, AProtocolThatDoesNotEncodeShowsNoTrain) {
    TMyTeeView v;
    setRoot(v, "PID0914", "Broken", 38000, 100, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    lit(v, f, 0, "500,-500");
    cpy(v, f, 1, 4, 99); // names an element that does not exist
    uint8_t alt = 0;
    // A failed build leaves no partial train behind.
    EXPECT_TRUE(buildModel(v, alt, false).Levels.empty());
}

TEST(TreeWave, LeaderCountCountsThreeAsTwo) {
    TMyTeeView v;
    setRoot(v, "PID0915", "N", 38000, 100, {"1,-1", "1,-3", "1,-5"}, 0);
    // A three-entry table gives 2. The six-entry table below, with one empty entry, gives 4.
    EXPECT_EQ(TreeLeaderCount(v), 2);
    setRoot(v, "PID0915", "N", 38000, 100, {"1,-1", "1,-3", "1,-5", "1,-7", "", "1,-9"}, 0);
    EXPECT_EQ(TreeLeaderCount(v), 4);
}

// UserDataPath is swapped for a temporary folder, so nothing the views write under the user path
// reaches the real one, and it is restored in TearDown.
class WaveShowTest : public ::testing::Test, protected test::WithApp {
protected:
    void SetUp() override {
        TestApp();
        savedUser = UserDataPath;
        UserDataPath = user.folder();
    }
    void TearDown() override { UserDataPath = savedUser; }
    TempDir user;
    std::string savedUser;
};

TEST_F(WaveShowTest, DrawsThePulseEdgesAndTheRuler) {
    TMoveWaveHandle bar;
    TWaveShow view;
    view.ShowMoveOnStatus = false;
    view.resize(568, 100);
    view.SetScrollBarCtl(&bar);
    // The bar passes zoom level 29 on to its attached view.
    bar.SetFielsID(29);
    ASSERT_EQ(view.Wave.ZoomLevel, 29);
    view.AddLevel(9000);
    view.AddLevel(-4500);
    view.AddLevel(560);
    view.Redraw();
    QImage img = test::Grab(view);
    const QColor pulse = FromTColor(view.Colors.Colors[3]);
    const QColor ruler = FromTColor(view.Colors.Colors[1]);
    // The first mark: its rising edge at x = 4 and its high line up to x = 94 (9000 us).
    EXPECT_EQ(test::PixelAt(img, 4, 60), pulse);
    EXPECT_EQ(test::PixelAt(img, 50, view.HighY()), pulse);
    EXPECT_EQ(test::PixelAt(img, 94, 60), pulse);
    // At zoom 29 a 9000 us mark is 90 px, so the 4500 us space runs from x 94 to 139, and x 120
    // sits on its low line.
    EXPECT_EQ(test::PixelAt(img, 120, view.LowY()), pulse);
    // Ruler ticks every 5 pixels below the train; the middle one is longer.
    EXPECT_EQ(test::PixelAt(img, 9, 100 - 22), ruler);
    EXPECT_EQ(test::PixelAt(img, 29, 100 - 27), ruler);
    // x 24 carries only a short tick, which does not reach y 73.
    EXPECT_NE(test::PixelAt(img, 24, 100 - 27), ruler);
}

TEST_F(WaveShowTest, TreeModeDrawsWhatTheEngineSends) {
    TMyTeeView v;
    setRoot(v, "PID0916", "Tree", 38000, 560, {"1,-1", "1,-3"}, 0);
    auto* f = addFrame(v, 0, "F", 0, false);
    lit(v, f, 0, "9000,-4500");
    par(v, f, 1, "D", 8)->ElementRec()->Value = 0xA5;
    TWaveShow view;
    view.resize(568, 100);
    view.IsFromTreeView = true;
    view.TreeViewData = &v;
    view.RefreshWave();
    TIRDecoding engine;
    engine.SetProtocol(&v);
    // With no repeats, the engine's output is the single pass the view should show.
    engine.RepeatCount = 0;
    ASSERT_EQ(engine.Encode(), TIRDecoding::EncodeResult::Ok);
    EXPECT_EQ(view.Wave.Levels, engine.Output());
    // Only the 8-digit parameter contributes a value; the literal adds nothing to the text.
    EXPECT_EQ(view.Wave.CodeValuesText(), "A5 ");
    EXPECT_FALSE(view.IsEmpty());
}

TEST_F(WaveShowTest, TheScrollBarPansAndZoomsItsViews) {
    TMoveWaveHandle bar;
    bar.resize(568, 16);
    TWaveShow a, b;
    a.resize(200, 100);
    b.resize(200, 100);
    a.SetScrollBarCtl(&bar);
    bar.AddView(&b);
    // The second AddView of the same view is ignored, so the list holds a (from SetScrollBarCtl)
    // and b.
    bar.AddView(&b);
    EXPECT_EQ(bar.Views().size(), 2u);
    bar.SetFielsID(29);
    EXPECT_EQ(bar.maximum(), 80000);
    bar.setValue(120);
    EXPECT_EQ(a.Wave.Position, 120);
    EXPECT_EQ(b.Wave.Position, 120);
    // Sets zoom 5 and position 40 on every linked view.
    bar.SetZoom(5, 40);
    EXPECT_EQ(a.Wave.ZoomLevel, 5);
    EXPECT_EQ(b.Wave.Position, 40);
    bar.SetLinesAB(10, 500);
    EXPECT_EQ(a.Wave.TimeB, 500);
}

} // namespace
} // namespace irt
