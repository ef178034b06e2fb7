// Whose a key is, through the real main window and macro dialog: sorting by name
// never writes over the user's own macro step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStatusTipEvent>

#include "codedata/KeyPlacement.h"
#include "support/Screenshots.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/ScriptedWindowDialogs.h"
#include "ui/UiFixtures.h"
#include "ui/editors/MacroKeys.h"
#include "ui/editors/PageFillRoad.h"

namespace irt::test {
namespace {

class KeyOriginWindow : public DeviceWindowTest {
protected:
    void SetUp() override {
        DeviceWindowTest::SetUp();
        if (HasFatalFailure()) return;
        window->show();
        macro = showMacroModel(*window);
        ASSERT_GE(macro, 0);
        for (int32_t d = 0; d < CurrCodeInfo.PageKeyCount && mute < 0; ++d)
            if (CurrCodeInfo.NetKeys[size_t(d)].KeyName.str() == "MUTE") mute = d;
        ASSERT_GE(mute, 0);
        // A file's keys on page 0: the first three slots and MUTE's.
        const int32_t nec = FindProtocolIndex("PID0051");
        ASSERT_GE(nec, 0);
        for (int32_t s : {0, 1, 2, mute}) {
            if (CurrCodeInfo.IsMacroDefinition(s)) continue;
            _TPX_Key k;
            k.KeyName = CurrCodeInfo.NetKeys[size_t(s)].KeyName.view();
            k.ProtocolIndex = nec;
            k.Params[0] = 1;
            k.Params[1] = 0x20 + s;
            CurrCodeInfo.StoreKeyInSlot(0, s, k);
        }
        CurrCodeInfo.Source[0] = 3;
        window->ShowCodeSet();
        QApplication::processEvents();
    }
    int32_t rowOf(int32_t Slot, bool Macro) const {
        for (int32_t r = 1; r <= window->Table().RowCount(); ++r)
            if (window->Table().Row(r)->Map.Slot == Slot && window->Table().Row(r)->Map.IsMacro == Macro) return r;
        return 0;
    }
    // The macro's first step made in the dialog, from page 0's first key.
    void makeMacro() {
        const int32_t row = rowOf(macro, true);
        ASSERT_GT(row, 0);
        WhenShown<TfrmReKeySet>(window.get(), [this] { return window->findChild<TfrmReKeySet*>(); },
                                [](TfrmReKeySet* d) {
                                    Ui::TfrmReKeySet& f = d->Form();
                                    f.CheckBox1->setChecked(true);
                                    f.TabControl1->setCurrentIndex(0);
                                    f.ListBox2->setCurrentRow(0);
                                    f.tsGrid1->setCurrentCell(0, 1);
                                    d->AddSelected();
                                    d->Button3Click();
                                });
        window->PageFill()->CellClicked(row - 1, ColCodeSelect);
        QApplication::processEvents();
    }
    int32_t macro = -1, mute = -1;
};

// The user makes the macro's step in the dialog, types the macro key's name as
// the name of MUTE's key and sorts by name: the step stays the user's and
// whole, MUTE's key finds another slot, and no key is lost.
TEST_F(KeyOriginWindow, SortByNameKeepsTheUsersMacroStep) {
    makeMacro();
    const TSrcKeyInfo step = CurrCodeInfo.KeySlots[0][size_t(macro)];
    ASSERT_TRUE(CurrCodeInfo.IsSlotAssigned(0, macro));
    ASSERT_TRUE(step.IsUsers());
    ASSERT_TRUE(step.IsMacro);
    const std::string macroName = CurrCodeInfo.NetKeys[size_t(macro)].KeyName.str();
    const int32_t muteRow = rowOf(mute, false);
    ASSERT_GT(muteRow, 0);
    TypeIntoCell(*window, muteRow, ColSlotName, QString::fromStdString(macroName));
    ASSERT_EQ(CurrCodeInfo.KeySlots[0][size_t(mute)].KeyName.str(), macroName);
    const int32_t before = CurrCodeInfo.CountAssignedKeys(0);

    window->Form().actSortByName->trigger();
    QApplication::processEvents();
    SaveScreenshot(*window, "main-window-sorted-beside-users-macro-step");

    const TSrcKeyInfo& after = CurrCodeInfo.KeySlots[0][size_t(macro)];
    EXPECT_EQ(after.Params, step.Params) << "the step keeps its code";
    EXPECT_EQ(after.ProtocolIndex, step.ProtocolIndex);
    EXPECT_TRUE(after.IsUsers());
    EXPECT_TRUE(after.IsMacro) << "the macro's switch stays";
    EXPECT_EQ(CurrCodeInfo.CountAssignedKeys(0), before) << "no key lost";
    bool muteKept = false;
    for (int32_t s = 0; s < int32_t(CurrCodeInfo.KeySlots[0].size()); ++s)
        if (s != macro && CurrCodeInfo.IsSlotAssigned(0, s) && CurrCodeInfo.KeySlots[0][size_t(s)].Params[1] == 0x20 + mute)
            muteKept = true;
    EXPECT_TRUE(muteKept) << "MUTE's key is on the page";
}

// The sentence naming keys a fill left out stays where the user can read it: a
// command's tip shows while the pointer is on the command, then the sentence
// comes back.
TEST_F(KeyOriginWindow, TheSentenceOnKeysLeftOutOutlastsACommandsTip) {
    makeMacro();
    ASSERT_TRUE(CurrCodeInfo.KeySlots[0][size_t(macro)].IsUsers());
    // A fill whose key of the macro's id the user's step keeps out.
    _TPX_Keys keys(1);
    keys[0].KeyName = "OTHER";
    keys[0].KeyId = CurrCodeInfo.GetPageKeyId(0, macro);
    keys[0].ProtocolIndex = FindProtocolIndex("PID0051");
    AssignKeysToPage(CurrCodeInfo, keys, 0);
    ASSERT_FALSE(CurrCodeInfo.KeysLeftOut.empty());
    window->ShowCodeSet();
    auto* hint = window->findChild<QLabel*>("StatusPanel0");
    ASSERT_TRUE(hint);
    const QString sentence = hint->text();
    ASSERT_FALSE(sentence.isEmpty());
    QAction* command = window->Form().actSortByName;
    if (command->statusTip().isEmpty()) command->setStatusTip("Sort the keys by name");
    command->hover();
    EXPECT_EQ(hint->text(), command->statusTip()) << "the tip shows while the pointer is on the command";
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(window.get(), &leave);
    EXPECT_EQ(hint->text(), sentence) << "and the sentence comes back";
    EXPECT_EQ(hint->toolTip(), sentence) << "whole, where the bar is too narrow for it";
    SaveScreenshot(*window, "main-window-keys-left-out-sentence");
}

} // namespace
} // namespace irt::test
