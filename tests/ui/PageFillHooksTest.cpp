// The page-filling road joined to the other windows' roads: the code selector
// and "Open a remote key name" pick a code set in the code-database browser, the
// browser's "Edit Code" opens the code editor, the Test cell sends once through
// the simulated adapter, and a code being typed into the page strip keeps the
// page's keys until the field is left with a code that is not found.

#include <gtest/gtest.h>

#include "codedata/CodeNumbers.h"
#include "device/UsbImageLayout.h"
#include "ui/BrowserFixture.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/ScriptedWindowDialogs.h"
#include "ui/editors/CodeEditor.h"
#include "ui/editors/MacroKeys.h"
#include "ui/editors/PageFillRoad.h"
#include "ui/main/LearnRoad.h"
#include "ui/main/TransferRoad.h"

namespace irt::test {
namespace {

constexpr int32_t TxtNotFoundClear = 290;
constexpr int32_t TxtReplaceEdited = 17;

class PageFillHooks : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        if (HasFatalFailure()) return;
        window->PageFill()->SetDialogs(editors);
        ASSERT_GE(CurrCodeInfo.PageCount, 2);
    }
    // A user record holding the keys of a factory model, listed in the browser.
    int32_t putRecord(const char* Brand, const char* Model) {
        const int32_t model = firstUsableModel();
        const TMDFYModel& m = FactoryDb.RemoteDb().Models[size_t(model)];
        _TPX_Keys keys;
        FactoryDb.LoadRemoteAsKeys(FactoryDb.GetDeviceTypeName(m.DeviceTypeIndex), FactoryDb.IndexOfRemoteId(m.CodeId),
                                   keys);
        TFileMyDataItems items;
        LoadMyDatabase(items);
        EXPECT_TRUE(AddKeysToMyDatabase(-1, keys, Brand, items, "TV", Model).ok());
        browser->RefreshMyPage(items);
        return int32_t(items.size()) - 1;
    }
    // The browser, once shown, chooses the record on its user page and closes with OK.
    void chooseRecordWhenShown(int32_t Record) {
        WhenShown<TfrmCodeList>(browser, [this] { return browser; }, [this, Record](TfrmCodeList*) {
            browser->Form().PageControl1->setCurrentIndex(PageMy);
            EXPECT_TRUE(selectRecord(Record));
            ++browserShown;
            browser->accept();
        });
    }
    QLineEdit* codeEdit(int Page) {
        const TIrDvSprites* s = window->Form().IRDeviceTab1->Page(Page);
        return s ? s->CodeEdit : nullptr;
    }
    void typeCode(int Page, const QString& Text) {
        window->Form().IRDeviceTab1->SetTabActive(Page);
        QLineEdit* e = codeEdit(Page);
        ASSERT_TRUE(e);
        e->selectAll();
        QTest::keyClicks(e, Text);
        QApplication::processEvents();
    }
    void pressEnter(int Page) {
        QTest::keyClick(codeEdit(Page), Qt::Key_Return);
        QApplication::processEvents();
    }
    std::string factoryCode(int32_t Model) const {
        const TMDFYModel& m = FactoryDb.RemoteDb().Models[size_t(Model)];
        char text[8];
        std::snprintf(text, sizeof text, "%c%04d", DeviceTypeCodeChar(m.DeviceTypeIndex), CodeIdToDisplayNumber(m.CodeId));
        return text;
    }
    // Two usable factory models of different codes.
    std::pair<int32_t, int32_t> twoModels() const {
        const TMDFYFile& f = FactoryDb.RemoteDb();
        const int32_t a = firstUsableModel();
        for (size_t i = size_t(a) + 1; i < f.Models.size(); ++i)
            if (FactoryDb.IndexOfRemoteId(f.Models[i].CodeId) >= 0 && f.Models[i].CodeId != f.Models[size_t(a)].CodeId)
                return {a, int32_t(i)};
        return {a, -1};
    }

    std::shared_ptr<ScriptedKeyEditors> editors = std::make_shared<ScriptedKeyEditors>();
    int browserShown = 0;
};

TEST_F(PageFillHooks, CodeSelectorTakesOneKeyOfACodeSetChosenInTheBrowser) {
    const int32_t record = putRecord("Acme", "T1");
    window->Form().IRDeviceTab1->SetTabActive(0);
    window->RefreshTable();
    const TGridRow* row = window->Table().Row(2);
    ASSERT_TRUE(row && row->SelectorButtons);
    const int32_t slot = row->Map.Slot;

    // The browser is shown; Cancel there changes nothing.
    WhenShown<TfrmCodeList>(browser, [this] { return browser; }, [this](TfrmCodeList*) {
        ++browserShown;
        browser->reject();
    });
    window->PageFill()->CellClicked(1, ColCodeSelect);
    EXPECT_EQ(browserShown, 1);
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][size_t(slot)].ProtocolIndex, -1);

    TFileMyDataItems items;
    ASSERT_EQ(LoadMyDatabase(items), MyDbOk);
    _TPX_Keys keys;
    MyRecordToKeys(items[size_t(record)], keys);
    ASSERT_GT(keys.size(), 1u);
    editors->ListKey = 1;
    chooseRecordWhenShown(record);
    window->PageFill()->CellClicked(1, ColCodeSelect);
    EXPECT_EQ(browserShown, 2);
    EXPECT_EQ(editors->ListLabel, "Acme / T1");
    const TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][size_t(slot)];
    EXPECT_EQ(s.ProtocolIndex, keys[1].ProtocolIndex);
    EXPECT_EQ(s.Params, keys[1].Params);
    EXPECT_EQ(s.KeyName.str(), (keys[1].KeyName.str() + "(Acme / T1)").substr(0, 32));
    EXPECT_EQ(CurrCodeInfo.Source[0], PageEdited);

    // Key-name management's "Open a remote key name" reaches the same browser.
    window->Form().Similarkey->trigger();
    ASSERT_TRUE(editors->OpenRemote);
    chooseRecordWhenShown(record);
    std::optional<_TPX_Keys> names = editors->OpenRemote(window.get());
    EXPECT_EQ(browserShown, 3);
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), keys.size());
    EXPECT_EQ((*names)[0].KeyName, keys[0].KeyName);
}

TEST_F(PageFillHooks, TheBrowsersEditCodeOpensTheCodeEditorOnTheRecord) {
    window->SetBrowserDialogs(MakeQtBrowserDialogs());
    browser = window->SelectRoad()->Browser();
    const int32_t record = putRecord("Acme", "T1");
    browser->Form().PageControl1->setCurrentIndex(PageMy);
    ASSERT_TRUE(selectRecord(record));
    browser->UpdateActions();
    QAction* edit = browser->Action("actEditMy");
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isEnabled());

    QString title;
    int rows = -1;
    auto editorOfBrowser = [this] { return browser->findChild<TfrmCodeEditor*>(); };
    WhenShown<TfrmCodeEditor>(browser, editorOfBrowser, [&](TfrmCodeEditor* editor) {
        title = editor->windowTitle();
        rows = editor->Form().tsGrid3->rowCount();
        editor->close();
    });
    edit->trigger();
    TFileMyDataItems items;
    ASSERT_EQ(LoadMyDatabase(items), MyDbOk);
    EXPECT_TRUE(title.contains("Acme T1 M" + FromCp936(items[size_t(record)].Number.view()))) << title.toStdString();
    EXPECT_EQ(rows, int(items[size_t(record)].Keys.size()));
}

TEST_F(PageFillHooks, APartlyTypedCodeKeepsThePageUntilTheFieldIsLeft) {
    const auto [first, second] = twoModels();
    ASSERT_GE(second, 0);
    const std::string codeA = factoryCode(first), codeB = factoryCode(second);
    typeCode(0, QString::fromStdString(codeA));
    const int32_t keys = CurrCodeInfo.CountAssignedKeys(0);
    ASSERT_GT(keys, 0);
    EXPECT_EQ(CurrCodeInfo.CodeText[0].str(), codeA);

    // Each keystroke looks the code up; a partial code only marks the page.
    typeCode(0, QString::fromStdString(codeB.substr(0, 2)));
    EXPECT_EQ(CurrCodeInfo.CountAssignedKeys(0), keys);
    EXPECT_EQ(CurrCodeInfo.CodeText[0].str(), codeA);
    EXPECT_EQ(codeEdit(0)->palette().color(QPalette::Text), palette::Red);
    EXPECT_TRUE(boxes->Shown.empty());
    QTest::keyClicks(codeEdit(0), QString::fromStdString(codeB.substr(2)));
    QApplication::processEvents();
    EXPECT_EQ(CurrCodeInfo.CodeText[0].str(), codeB);
    EXPECT_EQ(codeEdit(0)->palette().color(QPalette::Text), palette::Green);
    const int32_t keysB = CurrCodeInfo.CountAssignedKeys(0);
    ASSERT_GT(keysB, 0);

    // Enter on a code that is not found asks; No puts the page's code back.
    typeCode(0, "12");
    boxes->Answers = {TMsgAnswer::No};
    pressEnter(0);
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(TxtNotFoundClear, "12"));
    EXPECT_EQ(CurrCodeInfo.CountAssignedKeys(0), keysB);
    EXPECT_EQ(codeEdit(0)->text().toStdString(), codeB);
    EXPECT_EQ(codeEdit(0)->palette().color(QPalette::Text), palette::Green);

    // Yes clears the page, as a code that is not found does.
    typeCode(0, "12");
    boxes->Answers = {TMsgAnswer::Yes};
    pressEnter(0);
    EXPECT_EQ(boxes->Shown.size(), 2u);
    EXPECT_EQ(CurrCodeInfo.CountAssignedKeys(0), 0);
    EXPECT_EQ(codeEdit(0)->palette().color(QPalette::Text), palette::Red);
    EXPECT_EQ(window->Form().IRDeviceTab1->Page(0)->Brand, "????");
    pressEnter(0); // an empty page loses nothing: no question
    EXPECT_EQ(boxes->Shown.size(), 2u);

    // An edited page asks only when a whole code would replace it, not on the first keystroke.
    typeCode(1, QString::fromStdString(codeA));
    CurrCodeInfo.Source[1] = PageEdited;
    const int32_t edited = CurrCodeInfo.CountAssignedKeys(1);
    boxes->Shown.clear();
    typeCode(1, QString::fromStdString(codeB.substr(0, 1)));
    EXPECT_TRUE(boxes->Shown.empty());
    boxes->Answers = {TMsgAnswer::No};
    QTest::keyClicks(codeEdit(1), QString::fromStdString(codeB.substr(1)));
    QApplication::processEvents();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(TxtReplaceEdited));
    EXPECT_EQ(CurrCodeInfo.CountAssignedKeys(1), edited);
    EXPECT_EQ(CurrCodeInfo.CodeText[1].str(), codeA);
    EXPECT_EQ(codeEdit(1)->text().toStdString(), codeA);
}

// The program's own code texts (a loaded file, a read, a share id, none) are no
// typed code: clicking in and out or Enter without typing keeps the page; only a
// changed text is looked up, and its question keeps the page by default.
TEST_F(PageFillHooks, OnlyATextTheUserChangedIsLookedUpWhenTheFieldIsLeft) {
    const std::string code = factoryCode(firstUsableModel());
    for (const char* own : {"File", "null", "123456", ""}) {
        SCOPED_TRACE(own);
        typeCode(0, QString::fromStdString(code));
        pressEnter(0);
        const int32_t keys = CurrCodeInfo.CountAssignedKeys(0);
        ASSERT_GT(keys, 0);
        CurrCodeInfo.CodeText[0] = own;
        window->RefreshPageTexts();
        // A page read back keeps "null" for its code; the box shows nothing.
        ASSERT_EQ(codeEdit(0)->text().toStdString(), own == std::string("null") ? "" : own);
        boxes->Shown.clear();
        boxes->Answers = {TMsgAnswer::Yes, TMsgAnswer::Yes};
        codeEdit(0)->setFocus();
        emit window->Form().IRDeviceTab1->CodeEditFinished(0);
        pressEnter(0);
        EXPECT_TRUE(boxes->Shown.empty());
        EXPECT_EQ(CurrCodeInfo.CountAssignedKeys(0), keys);
        EXPECT_EQ(CurrCodeInfo.CodeText[0].str(), own);
    }
    typeCode(0, "12");
    boxes->Answers = {};
    pressEnter(0);
    ASSERT_EQ(boxes->Buttons.size(), 1u);
    EXPECT_EQ(boxes->Buttons[0], TMsgButtons::YesNoDefaultNo);
    EXPECT_GT(CurrCodeInfo.CountAssignedKeys(0), 0);
    pressEnter(0); // answered already: no second question
    EXPECT_EQ(boxes->Buttons.size(), 1u);
}

class DeviceRoads : public DeviceWindowTest {};

TEST_F(DeviceRoads, TheTestCellSendsTheRowsKeyOnceThroughTheAdapter) {
    UsbMode = false;
    dev = sim->Plug(sim::Product(4));
    ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
    HidUsbManager->SelectDeviceSet(0);
    ASSERT_TRUE(HidUsbManager->IsOpen());
    QApplication::processEvents();
    window->Form().IRDeviceTab1->SetTabActive(0);
    window->RefreshTable();
    const int32_t slot = window->Table().Row(1)->Map.Slot;
    TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][size_t(slot)];
    s.ProtocolIndex = FindProtocolIndex("PID0051");
    s.Params[0] = 4;
    s.Params[1] = 8;
    window->RefreshTable();
    ASSERT_TRUE(window->Table().Row(1)->TestButton);

    size_t before = dev->Frames().size();
    ASSERT_TRUE(window->LearnRoad().TestSendKey(slot));
    const size_t once = dev->Frames().size() - before;
    const std::vector<uint8_t> packet = dev->LastPacket();
    ASSERT_GT(once, 0u);

    before = dev->Frames().size();
    emit window->Form().MyGrid->cellClicked(0, ColTest);
    QApplication::processEvents();
    EXPECT_EQ(dev->Frames().size() - before, once) << "one road sends the Test cell";
    EXPECT_EQ(dev->LastPacket(), packet);
    EXPECT_TRUE(boxes->Shown.empty());
}

TEST_F(DeviceRoads, AMacroDefinedInTheDialogIsProgrammedIntoTheRemote) {
    plugRemote(true);
    // No shipped model has a macro key: the first key on a code the remote keeps
    // macros on becomes one.
    int32_t Macro = -1;
    for (size_t d = 0; d < CurrCodeInfo.NetKeys.size() && Macro < 0; ++d)
        if (CurrCodeInfo.NetKeys[d].KeyCode >= UsbMacroDelayCodeFirst && CurrCodeInfo.NetKeys[d].KeyCode <= UsbMacroDelayCodeLast)
            Macro = int32_t(d);
    ASSERT_GT(Macro, 1);
    CurrCodeInfo.NetKeys[size_t(Macro)].KeyType = MacroKeyType;
    CurrCodeInfo.HasMacroKeys = true;
    const int32_t nec = FindProtocolIndex("PID0051");
    auto put = [&](int32_t Page, int32_t Slot, int64_t A, int64_t B) {
        TSrcKeyInfo& s = CurrCodeInfo.KeySlots[size_t(Page)][size_t(Slot)];
        s.ProtocolIndex = nec;
        s.PID = ProtocolLibrary[size_t(nec)].View->RootRec()->PID.view();
        s.Params[0] = A;
        s.Params[1] = B;
    };
    put(0, 0, 0x04, 0x08);
    put(1, 1, 0x20, 0x11);
    CurrCodeInfo.Source[0] = CurrCodeInfo.Source[1] = PageEdited;
    window->ShowCodeSet();

    // Step 1: the first page's key; step 2: the second page's key. The model has
    // one key set, whose image keeps no delays: each stays 500 ms.
    TfrmReKeySet dialog(CurrCodeInfo, Macro, window.get());
    dialog.show();
    dialog.Form().CheckBox1->setChecked(true);
    dialog.Form().SpeedButton5->click();
    dialog.Form().ListBox2->setCurrentRow(0);
    dialog.Form().tsGrid1->setCurrentCell(0, 1);
    dialog.AddSelected();
    dialog.Form().TabControl1->setCurrentIndex(1);
    ASSERT_EQ(dialog.Form().ListBox2->count(), 1);
    dialog.Form().ListBox2->setCurrentRow(0);
    dialog.AddSelected();
    dialog.Button3Click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    window->RefreshTable(); // as the window does after the dialog's OK
    ASSERT_TRUE(CurrCodeInfo.KeySlots[0][size_t(Macro)].IsMacro);
    std::vector<TKeyParams> steps;
    for (int32_t p = 0; p < 2; ++p) steps.push_back(CurrCodeInfo.KeySlots[size_t(p)][size_t(Macro)].Params);
    EXPECT_EQ(steps[0][1], 0x08);
    EXPECT_EQ(steps[1][1], 0x11);

    ASSERT_TRUE(window->TransferRoad().Program());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();

    // What the remote now holds, read back into the same model.
    CurrCodeInfo.ClearAllPages();
    AutoIdentify = false;
    ASSERT_TRUE(window->TransferRoad().Read());
    EXPECT_TRUE(boxes->Shown.empty()) << boxes->Shown.front();
    EXPECT_TRUE(CurrCodeInfo.KeySlots[0][size_t(Macro)].IsMacro);
    for (int32_t p = 0; p < 2; ++p) {
        const TSrcKeyInfo& s = CurrCodeInfo.KeySlots[size_t(p)][size_t(Macro)];
        EXPECT_EQ(s.ProtocolIndex, nec) << p;
        EXPECT_EQ(s.Params, steps[size_t(p)]) << p;
    }
    EXPECT_EQ(CurrCodeInfo.KeySlots[1][size_t(Macro)].MacroDelay, DefaultMacroDelay);
}

} // namespace
} // namespace irt::test
