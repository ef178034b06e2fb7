// What the user made is asked about before it is lost, and only what no save has
// kept: a macro made in the macro dialog counts as an edit of the pages it
// changed; after Save project file, Save to IR File, Add to my database and
// Upload the question leaves out what the save kept.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "codedata/CodedataFixtures.h"
#include "codedata/UserDatabase.h"
#include "support/Screenshots.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/ScriptedWindowDialogs.h"
#include "ui/ShareSiteFixture.h"
#include "ui/editors/MacroKeys.h"
#include "ui/editors/PageFillRoad.h"
#include "ui/main/FileRoad.h"
#include "ui/main/SavedPages.h"

namespace irt::test {
namespace {

constexpr int32_t TxtEditedPages = 106;
constexpr uint8_t FileSource = 3, EditedSource = 2;

class UnsavedEdits : public DeviceWindowTest {
protected:
    void SetUp() override {
        DeviceWindowTest::SetUp();
        if (HasFatalFailure()) return;
        window->FileRoad().SetDialogs(files);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        ShareLogOut();
        DeviceWindowTest::TearDown();
    }
    // How often the edited-pages question was asked.
    size_t asked() const { return size_t(std::count(boxes->Shown.begin(), boxes->Shown.end(), GetLangText(TxtEditedPages))); }
    // Every page holds keys read from a file: nothing is edited.
    void fillFromFiles() {
        const int32_t nec = FindProtocolIndex("PID0051");
        ASSERT_GE(nec, 0);
        for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p) {
            for (int32_t k = 0; k < 3; ++k) {
                if (CurrCodeInfo.IsMacroDefinition(k)) continue;
                TSrcKeyInfo& s = CurrCodeInfo.KeySlots[size_t(p)][size_t(k)];
                s.ProtocolIndex = nec;
                s.PID = "PID0051";
                s.Params[0] = p + 1;
                s.Params[1] = k;
            }
            CurrCodeInfo.Source[size_t(p)] = FileSource;
            CurrCodeInfo.CodeText[size_t(p)] = "File";
            CurrCodeInfo.DeviceType[size_t(p)] = "TV";
            CurrCodeInfo.Brand[size_t(p)] = "Acme";
        }
        window->ShowCodeSet();
    }
    bool marked(int32_t Page) const {
        const TIrDvSprites* s = window->Form().IRDeviceTab1->Page(Page);
        return s && s->Edited;
    }
    // The macro dialog opened from the code selector of Macro's row, as the user
    // opens it; Act works it once it shows.
    void openMacroDialog(int32_t Macro, std::function<void(TfrmReKeySet*)> Act) {
        int32_t row = 0;
        for (int32_t r = 1; r <= window->Table().RowCount() && row == 0; ++r)
            if (window->Table().Row(r)->Map.IsMacro && window->Table().Row(r)->Map.Slot == Macro) row = r;
        ASSERT_GT(row, 0) << "no row for the macro key";
        WhenShown<TfrmReKeySet>(window.get(), [this] { return window->findChild<TfrmReKeySet*>(); }, std::move(Act));
        window->PageFill()->CellClicked(row - 1, ColCodeSelect);
        QApplication::processEvents();
    }
    std::shared_ptr<ScriptedFiles> files = std::make_shared<ScriptedFiles>();
};

// A macro made in the macro dialog, on pages that held only a file's keys: its
// OK makes the pages it changed edited, so Exit, Open project file and a change
// of model ask first, and Cancel keeps the macro. Cancel in the dialog changes
// nothing and marks nothing.
TEST_F(UnsavedEdits, AMacroMadeInTheDialogIsAskedAboutBeforeItIsLost) {
    const int32_t macro = showMacroModel(*window);
    ASSERT_GE(macro, 0);
    ASSERT_GE(CurrCodeInfo.PageCount, 3);
    fillFromFiles();
    EXPECT_FALSE(window->AskEditedPages()) << "a file's keys are not asked about";

    openMacroDialog(macro, [](TfrmReKeySet* d) { d->reject(); });
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p) EXPECT_EQ(CurrCodeInfo.Source[size_t(p)], FileSource) << p;

    // Step 1 the first page's first key, step 2 the second page's.
    openMacroDialog(macro, [](TfrmReKeySet* d) {
        Ui::TfrmReKeySet& f = d->Form();
        f.CheckBox1->setChecked(true);
        for (int step = 0; step < 2; ++step) {
            f.TabControl1->setCurrentIndex(step);
            f.ListBox2->setCurrentRow(0);
            f.tsGrid1->setCurrentCell(step, 1);
            d->AddSelected();
        }
        SaveScreenshot(*d, "macro-keys-two-steps");
        d->Button3Click();
    });
    ASSERT_TRUE(CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro);
    ASSERT_EQ(CurrCodeInfo.KeySlots[1][size_t(macro)].Params[0], 2);
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p) {
        EXPECT_EQ(CurrCodeInfo.Source[size_t(p)], p < 2 ? EditedSource : FileSource) << p;
        EXPECT_EQ(marked(p), p < 2) << p;
    }

    boxes->Answers = {TMsgAnswer::Cancel};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked(), 1u);
    files->Next = QString::fromStdString(folder.root() + "never.irp");
    boxes->Answers = {TMsgAnswer::Cancel};
    window->Form().actOpenProject->trigger();
    EXPECT_EQ(asked(), 2u);
    boxes->Answers = {TMsgAnswer::Cancel};
    window->menuSetDesModelClick();
    EXPECT_EQ(asked(), 3u);
    EXPECT_EQ(dialogs->ModelChoices, 0);
    EXPECT_TRUE(CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro);
    EXPECT_EQ(CurrCodeInfo.KeySlots[1][size_t(macro)].Params[0], 2);
}

// Right after a save that keeps the page's edits, Open project file and Exit ask
// nothing and the page's mark is gone; a code typed after the save is asked about
// again. A learned raw key, which My Database does not keep, stays asked about
// after Add to my database.
TEST_F(UnsavedEdits, WhatASaveKeptIsNotAskedAboutAgain) {
    LocalShareSite site(folder.root(), *browserDialogs);
    ASSERT_TRUE(site.Started());
    int saves = 0;
    auto info = [&] { browserDialogs->Infos = {TDeviceInfo{"TV", "Acme", "T" + std::to_string(++saves)}}; };
    Ui::TfrmCat& f = window->Form();
    struct Road {
        const char* Name;
        std::function<void()> Save;
    };
    const std::vector<Road> roads{
        {"Save project file",
         [&] {
             files->Next = QString::fromStdString(folder.root() + "all.irp");
             f.actSaveProject->trigger();
         }},
        {"Save to IR File",
         [&] {
             info();
             files->Next = QString::fromStdString(folder.root() + "page.txt");
             f.actSaveIrFile->trigger();
         }},
        {"Add to my database",
         [&] {
             info();
             f.actAddToMyDb->trigger();
         }},
        {"Upload",
         [&] {
             info();
             f.actUpload->trigger();
         }},
    };
    ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
    for (size_t i = 0; i < roads.size(); ++i) {
        const Road& road = roads[i];
        SCOPED_TRACE(road.Name);
        CurrCodeInfo.ClearAllPages();
        fillFromFiles();
        // Another key each time: no page is what an earlier save kept.
        TypeIntoCell(*window, 4 + int32_t(i), ColPid, "0051");
        ASSERT_EQ(CurrCodeInfo.Source[0], EditedSource);
        ASSERT_TRUE(marked(0));
        boxes->Shown.clear();
        road.Save();
        EXPECT_EQ(asked(), 0u) << "saving asks nothing";
        EXPECT_FALSE(marked(0));
        if (i == 0) SaveScreenshot(*window, "main-window-saved-page-unmarked");
        boxes->Shown.clear();
        files->Next.clear(); // the open stops at the file dialog
        f.actOpenProject->trigger();
        EXPECT_EQ(asked(), 0u);
        EXPECT_FALSE(window->AskEditedPages());

        TypeIntoCell(*window, 10 + int32_t(i), ColPid, "0051");
        EXPECT_TRUE(marked(0));
        boxes->Answers = {TMsgAnswer::Cancel};
        f.actOpenProject->trigger();
        EXPECT_EQ(asked(), 1u) << "an edit after the save";
    }

    // What a save does not keep stays asked about.
    CurrCodeInfo.ClearAllPages();
    fillFromFiles();
    _TPX_Key learned;
    learned.KeyId = 6;
    learned.RawWave = {38000, {9000, -4500, 560, -560, 560, -20000}};
    CurrCodeInfo.StoreKeyInSlot(0, 6, learned);
    CurrCodeInfo.Source[0] = EditedSource;
    window->ShowCodeSet();
    ASSERT_TRUE(CurrCodeInfo.IsSlotAssigned(0, 6));
    roads[2].Save();
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Cancel};
    EXPECT_TRUE(window->AskEditedPages()) << "My Database keeps no raw key";
    EXPECT_TRUE(marked(0));
    roads[0].Save();
    EXPECT_FALSE(window->AskEditedPages()) << "a project keeps it";
    roads[2].Save();
    EXPECT_FALSE(window->AskEditedPages()) << "a smaller save after it does not undo what the project keeps";
}

// A save keeps an edited page as far as it keeps what the page holds: a project
// all of it, a device text no macro switch or delay, My Database neither those nor
// a raw key nor more than 12 letters of a name. Whatever changes after the save is
// unsaved again; a page that is not edited is never asked about.
TEST(SavedPages, AnEditedPageIsSavedAsFarAsTheSaveKeepsIt) {
    TCurrCodeInfo made;
    made.ApplyModelFrame(MakeNumberedModel(1, 0, 6, {"TV", "DVD"}));
    made.NetKeys[5].KeyType = MacroKeyType;
    made.HasMacroKeys = true;
    // A key of the first protocol in Slot, without asking the library.
    auto put = [](TCurrCodeInfo& c, int32_t Slot) {
        TSrcKeyInfo& s = c.KeySlots[0][size_t(Slot)];
        s.ProtocolIndex = 0;
        s.PID = "PID0001";
        s.KeyName = "K";
        s.Params[0] = 7;
    };
    put(made, 1);
    made.Source[0] = EditedSource;
    struct Case {
        const char* Name;
        std::function<void(TCurrCodeInfo&)> Make;
        std::array<bool, 3> KeptBy; // a project, a device text, My Database
    };
    const std::vector<Case> cases{
        {"a protocol key", [](TCurrCodeInfo&) {}, {true, true, true}},
        {"a learned raw key",
         [](TCurrCodeInfo& c) {
             _TPX_Key raw;
             raw.RawWave = {38000, {9000, -4500, 560, -20000}};
             c.StoreKeyInSlot(0, 2, raw);
         },
         {true, true, false}},
        {"a long name", [](TCurrCodeInfo& c) { c.KeySlots[0][1].KeyName = "A NAME OF 21 LETTERS."; }, {true, true, false}},
        {"a macro switched on",
         [&](TCurrCodeInfo& c) {
             put(c, 5);
             c.KeySlots[0][5].IsMacro = true;
         },
         {true, false, false}},
        {"a macro delay",
         [&](TCurrCodeInfo& c) {
             put(c, 5);
             c.KeySlots[0][5].MacroDelay = 1000;
         },
         {true, false, false}},
    };
    const TPageKeeping keepings[] = {TPageKeeping::Whole, TPageKeeping::DeviceText, TPageKeeping::MyDatabase};
    for (const Case& c : cases) {
        for (size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << c.Name << ", keeping " << k);
            TCurrCodeInfo info = made;
            c.Make(info);
            TSavedPages saved;
            EXPECT_TRUE(saved.Unsaved(info, 0));
            saved.Saved(info, 0, keepings[k]);
            EXPECT_EQ(saved.Unsaved(info, 0), !c.KeptBy[k]);
            EXPECT_EQ(saved.AnyUnsaved(info), !c.KeptBy[k]);
            info.KeySlots[0][1].Params[0] = 8;
            EXPECT_TRUE(saved.Unsaved(info, 0)) << "a change after the save";
            saved.SavedAll(info);
            EXPECT_FALSE(saved.AnyUnsaved(info));
            saved.Forget();
            EXPECT_TRUE(saved.AnyUnsaved(info));
            info.Source[0] = FileSource;
            EXPECT_FALSE(saved.AnyUnsaved(info)) << "nothing edited";
        }
    }
}

// Each save keeps what it keeps: a smaller save after a project file (My
// Database, which keeps no raw key) does not undo what the project file holds
// whole, and a project file after a smaller save covers what that one left out.
TEST(SavedPages, ASmallerSaveAfterAWholeOneDoesNotUndoIt) {
    TCurrCodeInfo info;
    info.ApplyModelFrame(MakeNumberedModel(1, 0, 6, {"TV", "DVD"}));
    _TPX_Key raw;
    raw.RawWave = {38000, {9000, -4500, 560, -20000}};
    raw.Origin = TKeyOrigin::User;
    info.StoreKeyInSlot(0, 2, raw);
    info.Source[0] = EditedSource;
    const TPageKeeping smaller[] = {TPageKeeping::DeviceText, TPageKeeping::MyDatabase};
    for (TPageKeeping k : smaller) {
        SCOPED_TRACE(int(k));
        TSavedPages saved;
        saved.SavedAll(info);
        saved.Saved(info, 0, k);
        EXPECT_FALSE(saved.Unsaved(info, 0)) << "the project file still holds the page whole";
        TSavedPages after;
        after.Saved(info, 0, k);
        after.SavedAll(info);
        EXPECT_FALSE(after.Unsaved(info, 0));
    }
}

} // namespace
} // namespace irt::test
