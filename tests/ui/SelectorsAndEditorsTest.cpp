// The editor forms on the offscreen platform: the protocol selector with its
// preview, the key selector, the macro-key dialog, and the main window's page
// filling through a typed code and the "..." cells. Each form leaves a screenshot.

#include <gtest/gtest.h>

#include "protocol/PartNames.h"

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "codedata/CodeNumbers.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/SignalIdentify.h"
#include "codedata/UiTexts.h"
#include "codedata/UserDatabase.h"
#include "codedata/WaitWindow.h"
#include "controls/TreeWave.h"
#include "controls/ControlPalette.h"
#include "ui/UiFixtures.h"
#include "device/HidUsbManager.h"
#include "support/DeviceSimulator.h"
#include "support/SearchFixtures.h"
#include "support/TempDir.h"
#include "ui/editors/CodeEditor.h"
#include "ui/editors/EditorLearning.h"
#include "codedata/KeyAliases.h"
#include "codedata/KeyIdMap.h"
#include "codedata/KeyNameLibrary.h"
#include "codedata/KeyNameSets.h"
#include "ui/editors/KeyCare.h"
#include "ui/editors/KeyIdMapEditor.h"
#include "ui/editors/KeysSelector.h"
#include "ui/editors/MacroKeys.h"
#include "ui/editors/PageFill.h"
#include "ui/editors/PageFillRoad.h"
#include "ui/editors/ProtocolSelector.h"
#include "ui/QtText.h"
#include "ui/dialogs/ModelChoice.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramStart.h"
#include "ui/NoMainDialogs.h"
#include "ui/device/UsbWaitBox.h"
#include "controls/WaveShow.h"

namespace irt::test {
namespace {

_TPX_Key NecKey(int32_t Id, const char* Name, int64_t Command) {
    _TPX_Key k;
    k.KeyId = Id;
    k.KeyName = Name;
    k.ProtocolIndex = FindProtocolIndex("PID0001");
    k.Params[0] = 0x10;
    k.Params[1] = Command;
    return k;
}

// The editors the main window opens, answered from a script.
class ScriptedEditors : public IEditorDialogs {
public:
    std::optional<TPageKeyChoice> PageKey;
    std::optional<int32_t> ListKey;
    int32_t Macros = 0;
    std::optional<int32_t> Protocol;
    std::optional<int32_t> ChooseProtocol(QWidget*) override { return Protocol; }
    std::optional<TPageKeyChoice> ChoosePageKey(QWidget*, const TCurrCodeInfo&) override { return PageKey; }
    std::optional<int32_t> ChooseListKey(QWidget*, const _TPX_Keys&, const QString&) override { return ListKey; }
    bool EditMacro(QWidget*, TCurrCodeInfo&, int32_t) override { return ++Macros, false; }
    bool EditKeyIdMaps(QWidget*, TCurrCodeInfo&) override { return false; }
    void ManageKeyNames(QWidget*, const TCurrCodeInfo&, TOpenRemote) override {}
};

class Forms : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        // The shipped texts, so that the screenshots show what a user reads.
        std::filesystem::copy(std::string(IRT_DATA_DIR) + "/Language.ini", folder.data("Language.ini"));
        ReleaseLangTexts();
        LoadShippedProtocols();
        SetMessageBoxes(boxes);
    }
    void TearDown() override {
        SetMessageBoxes(nullptr);
        ReleaseLangTexts();
    }
    ProgramFolder folder;
    std::shared_ptr<ScriptedBoxes> boxes = std::make_shared<ScriptedBoxes>();
};

// The waveform names its spans in the program's language; the protocol records
// keep their stored (Chinese) names.
TEST_F(Forms, ProtocolSelectorNamesTheSpansInTheProgramsLanguage) {
    struct English {
        English() { LanguageNumber = 1; }
        ~English() { LanguageNumber = 1; }
    } english_;
    const int32_t nec = FindProtocolIndex("PID0001");
    ASSERT_GE(nec, 0);
    const std::string storedLeader = PartNamesChinese[0];
    auto captions = [&](TfrmGeShiSelect& Form) {
        QStringList all;
        for (const TWaveSpitItem& span : Form.Form().WaveShow1->Wave.Spans) all << Form.Form().WaveShow1->SpanCaption(span);
        return all.join(' ');
    };
    auto preview = [&](TfrmGeShiSelect& Form) {
        Form.resize(640, 520);
        Form.show();
        QTest::keyClicks(Form.Form().LabeledEdit1, "PID0001");
        Form.Form().tsGrid1->selectRow(0);
        QApplication::processEvents();
        return Form.PreviewIndex() == nec;
    };
    TfrmGeShiSelect english;
    ASSERT_TRUE(preview(english));
    const QString shown = captions(english);
    EXPECT_TRUE(shown.contains("Leader code")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("@R")) << shown.toStdString();
    for (QChar c : shown) EXPECT_LT(c.unicode(), 128) << shown.toStdString();
    SaveScreenshot(english, "protocol-selector-spans");
    LanguageNumber = 2;
    TfrmGeShiSelect chinese;
    ASSERT_TRUE(preview(chinese));
    EXPECT_TRUE(captions(chinese).contains(FromCp936(storedLeader))) << captions(chinese).toStdString();
    // Stored names stay as the library has them.
    bool stored = false;
    for (const TWaveSpitItem& span : english.Form().WaveShow1->Wave.Spans) stored |= span.Name.find(storedLeader) == 0;
    EXPECT_TRUE(stored);
}

TEST_F(Forms, ProtocolSelectorListsFiltersAndPreviewsWhatTheEngineEncodes) {
    TfrmGeShiSelect form;
    form.resize(640, 520);
    form.show();
    QApplication::processEvents();
    const int all = form.Form().tsGrid1->rowCount();
    ASSERT_GT(all, 5);
    EXPECT_EQ(size_t(all), ProtocolRows(ProtocolLibrary, "").size());

    QTest::keyClicks(form.Form().LabeledEdit1, "0019");
    ASSERT_GE(form.Form().tsGrid1->rowCount(), 1);
    EXPECT_LT(form.Form().tsGrid1->rowCount(), all);
    int row = -1;
    for (int r = 0; r < form.Form().tsGrid1->rowCount(); ++r)
        if (form.Form().tsGrid1->item(r, 1)->text() == "PID0019") row = r;
    ASSERT_GE(row, 0);
    form.Form().tsGrid1->selectRow(row);
    const int32_t index = FindProtocolIndex("PID0019");
    EXPECT_EQ(form.PreviewIndex(), index);
    // The preview is the engine's own pulse train of that protocol.
    TMyTeeView copy(*ProtocolLibrary[size_t(index)].View);
    TIRDecoding engine;
    WaveModel expected;
    uint8_t alt = 0;
    ASSERT_TRUE(BuildFromTree(copy, alt, engine, expected));
    EXPECT_FALSE(expected.Levels.empty());
    EXPECT_EQ(form.Form().WaveShow1->Wave.Levels, expected.Levels);
    SaveScreenshot(form, "protocol-selector");

    // Enter on the row chooses its library index, not its row number.
    form.Form().tsGrid1->setFocus();
    QTest::keyClick(form.Form().tsGrid1, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.SelectedIndex, index);

    // Nothing found: Ok does nothing, the dialog stays.
    TfrmGeShiSelect none;
    none.show();
    QTest::keyClicks(none.Form().LabeledEdit1, "no-such-protocol");
    EXPECT_EQ(none.Form().tsGrid1->rowCount(), 0);
    none.Form().btnOk->click();
    EXPECT_TRUE(none.isVisible());
    EXPECT_EQ(none.SelectedIndex, -1);
    EXPECT_EQ(none.PreviewIndex(), -1);
}

TEST_F(Forms, KeySelectorPagesAndLists) {
    TCurrCodeInfo info;
    info.ApplyModelFrame(OwnKeyModel(1, 0, 10, {"TV", "DVD"}));
    info.StoreKeyInSlot(1, 2, NecKey(2, "POWER", 0x0C));
    info.Brand[1] = "Acme";
    info.Model[1] = "T1";
    TfrmKeysSelector form;
    form.ShowPages(info);
    EXPECT_EQ(form.Form().tsGrid2->rowCount(), 0);
    EXPECT_FALSE(form.Form().btnOk->isEnabled()); // a page without keys
    form.Form().ComboBox1->setCurrentIndex(1);
    ASSERT_EQ(form.Form().tsGrid2->rowCount(), 1);
    EXPECT_EQ(form.Form().tsGrid2->item(0, 0)->text(), "3");
    EXPECT_EQ(form.Form().labRemote->text(), "Acme / T1");
    EXPECT_EQ(form.ChosenIndex(), 2);
    EXPECT_EQ(form.ChosenPage(), 1);
    form.show();
    SaveScreenshot(form, "key-selector");

    TfrmKeysSelector list;
    list.ShowList({NecKey(7, "MUTE", 1), NecKey(9, "VOL+", 2)}, "Acme / T1");
    EXPECT_FALSE(list.Form().ComboBox1->isVisibleTo(&list));
    ASSERT_EQ(list.Form().tsGrid2->rowCount(), 2);
    EXPECT_EQ(list.Form().tsGrid2->item(1, 0)->text(), "9");
    list.Form().tsGrid2->selectRow(1);
    EXPECT_EQ(list.ChosenIndex(), 1);
}

TEST_F(Forms, MacroDialogOffersOneStepPerPageAndCanBeEmptied) {
    // Two key sets of four on the USB family, the macro key on a macro code: the
    // image keeps the delays typed here.
    TMyModelRecord m = OwnKeyModel(1, 1, 8, {"TV", "DVD", "SAT"});
    m.DoublePages = true;
    m.Keys[3].KeyType = MacroKeyType;
    m.Keys[3].KeyCode = 20;
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    info.StoreKeyInSlot(0, 0, NecKey(0, "POWER", 0x0C));
    info.StoreKeyInSlot(1, 1, NecKey(1, "PLAY", 0x1C));
    info.KeySlots[0][3] = info.KeySlots[0][0]; // an earlier macro step
    const TSrcKeyInfo before = info.KeySlots[0][3];

    TfrmReKeySet form(info, 3);
    form.show();
    form.Form().CheckBox1->setChecked(true);
    EXPECT_EQ(form.Form().tsGrid1->rowCount(), 3) << "one step per page";
    form.Form().SpeedButton5->click(); // clear every step
    EXPECT_EQ(info.KeySlots[0][3].Params, before.Params); // nothing written before OK

    // Step 1: TV's first key; step 2: DVD's key, with a typed delay.
    form.Form().ListBox2->setCurrentRow(0);
    form.Form().tsGrid1->setCurrentCell(0, 1);
    form.AddSelected();
    EXPECT_EQ(form.Form().tsGrid1->item(0, 1)->text(), "TV\\K1");
    EXPECT_EQ(form.Form().tsGrid1->currentRow(), 1);
    form.Form().TabControl1->setCurrentIndex(1);
    ASSERT_EQ(form.Form().ListBox2->count(), 1);
    form.Form().ListBox2->setCurrentRow(0);
    form.AddSelected();
    form.Form().tsGrid1->item(1, 2)->setText("1.5");
    QApplication::processEvents();
    EXPECT_EQ(boxes->Shown.back(), GetLangText(TxtMacroBadDelay));
    EXPECT_EQ(form.Form().tsGrid1->item(1, 2)->text(), "500");
    form.Form().tsGrid1->item(1, 2)->setText("250");
    SaveScreenshot(form, "macro-keys");
    form.Button3Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(info.KeySlots[0][3].Params[1], 0x0C);
    EXPECT_EQ(info.KeySlots[1][3].Params[1], 0x1C);
    EXPECT_EQ(info.KeySlots[1][3].MacroDelay, 250);
    EXPECT_TRUE(info.KeySlots[0][3].IsMacro);

    // Clear followed by OK empties the macro again.
    TfrmReKeySet again(info, 3);
    again.show();
    EXPECT_TRUE(again.Form().CheckBox1->isChecked());
    again.Form().SpeedButton5->click();
    boxes->Shown.clear();
    again.Button3Click();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes->Shown.empty());
    for (size_t p = 0; p < 3; ++p) EXPECT_LT(info.KeySlots[p][3].ProtocolIndex, 0) << "page " << p;
    EXPECT_FALSE(info.KeySlots[0][3].IsMacro);
}

class PageFillWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        std::filesystem::copy(IRT_DATA_DIR, folder.root() + "data",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        ReleaseLangTexts();
        std::string error;
        window = StartMainWindow({}, std::make_shared<NoMainDialogs>(), error, false);
        ASSERT_TRUE(window) << error;
        SetMessageBoxes(boxes);
        window->PageFill()->SetDialogs(editors);
        window->show();
        QApplication::processEvents();
        ASSERT_GE(CurrCodeInfo.PageCount, 2);
    }
    void TearDown() override {
        window.reset();
        SetMessageBoxes(nullptr);
        SetWaitWindow(nullptr);
        ReleaseLangTexts();
    }
    QLineEdit* codeEdit(int Page) {
        window->Form().IRDeviceTab1->SetTabActive(Page);
        QLineEdit* found = nullptr;
        for (QLineEdit* e : window->Form().IRDeviceTab1->findChildren<QLineEdit*>())
            if (e->property("pageIndex").toInt() == Page) found = e;
        return found;
    }
    void typeCode(int Page, const QString& Text) {
        QLineEdit* e = codeEdit(Page);
        ASSERT_TRUE(e);
        e->selectAll();
        QTest::keyClicks(e, Text);
        QApplication::processEvents();
    }
    std::string factoryCode(size_t Model) const {
        const TMDFYModel& m = FactoryDb.RemoteDb().Models[Model];
        char text[8];
        std::snprintf(text, sizeof text, "%c%04d", DeviceTypeCodeChar(m.DeviceTypeIndex), CodeIdToDisplayNumber(m.CodeId));
        return text;
    }

    ProgramFolder folder;
    std::shared_ptr<ScriptedBoxes> boxes = std::make_shared<ScriptedBoxes>();
    std::shared_ptr<ScriptedEditors> editors = std::make_shared<ScriptedEditors>();
    std::unique_ptr<TfrmCat> window;
};

TEST_F(PageFillWindow, TypedFactoryCodeAndUserRecordFillThePage) {
    // The wait window says to wait while a factory remote's keys are decoded.
    struct Waits : IWaitWindow {
        std::vector<std::string> Texts;
        void ShowText(const std::string& Text) override { Texts.push_back(Text); }
        void HideWindow() override {}
    };
    auto waits = std::make_shared<Waits>();
    SetWaitWindow(waits);
    const std::string code = factoryCode(0);
    typeCode(0, QString::fromStdString(code));
    SetWaitWindow(nullptr);
    EXPECT_NE(std::find(waits->Texts.begin(), waits->Texts.end(), GetLangText(15)), waits->Texts.end());
    EXPECT_EQ(CurrCodeInfo.CodeText[0].str(), code);
    EXPECT_EQ(CurrCodeInfo.Brand[0].str(), "Code." + code);
    EXPECT_GT(CurrCodeInfo.CountAssignedKeys(0), 0);
    EXPECT_GT(window->Table().RowCount(), 0);
    EXPECT_FALSE(window->Form().MyGrid->item(0, ColPid)->text().isEmpty() &&
                 window->Form().MyGrid->item(1, ColPid)->text().isEmpty());

    // "M" + number: a record of the user's database.
    TFileMyDataItems items;
    _TPX_Keys keys{NecKey(0, "POWER", 0x0C)};
    ASSERT_TRUE(AddKeysToMyDatabase(-1, keys, "Acme", items, "TV", "T1").ok());
    const std::string number = items[0].Number.str();
    typeCode(1, QString::fromStdString("M" + number));
    EXPECT_EQ(CurrCodeInfo.CodeText[1].str(), "M" + number);
    EXPECT_EQ(CurrCodeInfo.Brand[1], "Acme");
    EXPECT_EQ(CurrCodeInfo.CountAssignedKeys(1), 1);
    EXPECT_EQ(codeEdit(1)->palette().color(QPalette::Text), palette::Green);
    window->resize(1100, 760);
    SaveScreenshot(*window, "main-window-typed-code");

    // A code that is not found shows it red with "????"; left with Enter, it clears
    // the page once the user agrees.
    typeCode(1, "M99999");
    EXPECT_EQ(CurrCodeInfo.CountAssignedKeys(1), 1);
    EXPECT_EQ(codeEdit(1)->palette().color(QPalette::Text), palette::Red);
    boxes->Answers = {TMsgAnswer::Yes};
    QTest::keyClick(codeEdit(1), Qt::Key_Return);
    EXPECT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(CurrCodeInfo.CountAssignedKeys(1), 0);
    EXPECT_EQ(codeEdit(1)->palette().color(QPalette::Text), palette::Red);
}

// The shipped model with macro keys: its macro rows open the macro dialog.
TEST_F(PageFillWindow, ShippedMacroModelReachesTheMacroDialog) {
    UsbMode = true;
    const bool chosen = window->SelectModelById(0x0202, false);
    UsbMode = false;
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(CurrCodeInfo.HasMacroKeys);
    window->Form().IRDeviceTab1->SetTabActive(0);
    window->RefreshTable();
    int macroRow = 0;
    for (int r = window->Table().RowCount(); r >= 1 && !macroRow; --r)
        if (window->Table().Row(r)->Map.IsMacro) macroRow = r;
    ASSERT_GT(macroRow, 0);
    ASSERT_TRUE(window->Table().Row(macroRow)->SelectorButtons);
    window->PageFill()->CellClicked(macroRow - 1, ColCodeSelect);
    EXPECT_EQ(editors->Macros, 1);
    SaveScreenshot(*window, "main-window-macro-model");
}

TEST_F(PageFillWindow, KeySelectorCellCopiesAKeyOfAnotherPage) {
    CurrCodeInfo.StoreKeyInSlot(1, 2, NecKey(2, "POWER", 0x0C));
    window->Form().IRDeviceTab1->SetTabActive(0);
    window->RefreshTable();
    const TGridRow* row = window->Table().Row(1);
    ASSERT_TRUE(row && row->SelectorButtons);
    editors->PageKey = TPageKeyChoice{1, 2};
    window->PageFill()->CellClicked(0, ColKeySelect);
    const int32_t slot = row->Map.Slot;
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][size_t(slot)].Params[1], 0x0C);
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][size_t(slot)].KeyName.str(),
              "POWER(" + CurrCodeInfo.PageNames[1].str() + ")");
    EXPECT_EQ(CurrCodeInfo.Source[0], PageEdited);
    EXPECT_NE(window->Form().MyGrid->item(0, ColPid)->text(), "");

    // A protocol chosen from the protocol selector for row 3 (F4 in the table).
    editors->Protocol = FindProtocolIndex("PID0051");
    window->Form().MyGrid->setCurrentCell(2, ColPid);
    QAction* choose = window->Form().MyGrid->findChild<QAction*>("actChooseProtocol");
    ASSERT_TRUE(choose);
    EXPECT_EQ(choose->shortcut(), QKeySequence(Qt::Key_F4));
    choose->trigger();
    const int32_t slot3 = window->Table().Row(3)->Map.Slot;
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][size_t(slot3)].PID, "PID0051");
    EXPECT_EQ(window->Form().MyGrid->item(2, ColProtocolName)->text(), "NECext");

    // The code selector: a key of a database code set, through the browser's hook.
    window->PageFill()->ChooseDatabaseKeys = [](QWidget*, int32_t) {
        return std::optional<TDatabaseKeys>(TDatabaseKeys{{NecKey(5, "MUTE", 0x0D)}, "Acme / T1", {NecKey(5, "MUTE", 0x0D)}});
    };
    editors->ListKey = 0;
    window->PageFill()->CellClicked(1, ColCodeSelect);
    const int32_t slot2 = window->Table().Row(2)->Map.Slot;
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][size_t(slot2)].KeyName.str(), "MUTE(Acme / T1)");

    // A code typed over an edited page that would clear it asks first; No keeps it.
    boxes->Answers = {TMsgAnswer::No};
    typeCode(0, "X");
    QTest::keyClick(codeEdit(0), Qt::Key_Return);
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][size_t(slot)].Params[1], 0x0C);
    EXPECT_EQ(boxes->Shown.size(), 1u);
}

TEST_F(Forms, CodeEditorFromAUserRecordChangesLearnsAndSaves) {
    TFileMyDataItems items;
    ASSERT_TRUE(AddKeysToMyDatabase(-1, {NecKey(0, "POWER", 0x0C), NecKey(1, "MUTE", 0x0D)}, "Acme", items, "TV", "T1")
                    .ok());
    auto editors = std::make_shared<ScriptedEditors>();
    TfrmCodeEditor form(editors);
    form.Data = {"TV", "Acme", "T1", items[0].Number.str(), {}, 0};
    MyRecordToKeys(items[0], form.Data.Keys);
    form.FillGrid();
    form.resize(820, 440);
    form.show();
    QTableWidget* grid = form.Form().tsGrid3;
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(form.windowTitle().toStdString(), GetLangText(TxtEditorTitle) + " [Acme T1 M" + items[0].Number.str() + "]");
    // One naming with the main table: Code1 to Code8; no double blank in a caption.
    EXPECT_EQ(grid->horizontalHeaderItem(4)->text(), LangText(109) + "1");
    EXPECT_EQ(grid->horizontalHeaderItem(11)->text(), LangText(109) + "8");
    EXPECT_EQ(form.Form().actvSaveRawFile->text().indexOf("  "), -1);
    EXPECT_FALSE(EditMyRecord(nullptr, 5, editors)); // no such record: nothing opens
    EXPECT_EQ(grid->item(1, 3)->text(), "PID0001");
    // The two saving actions no longer share Ctrl+S.
    EXPECT_NE(form.Form().actMySave->shortcut(), form.Form().actvSaveRawFile->shortcut());
    EXPECT_EQ(form.Form().actMySave->shortcut(), QKeySequence("Ctrl+S"));

    // A parameter cell that is not hexadecimal is refused and emptied.
    grid->item(0, 5)->setText("G1");
    QApplication::processEvents();
    EXPECT_EQ(grid->item(0, 5)->text(), "");
    ASSERT_FALSE(boxes->Shown.empty());
    EXPECT_EQ(boxes->Shown.back(), GetLangText(TxtEditorNotHexCell));
    grid->item(0, 5)->setText("1f");
    EXPECT_EQ(grid->item(0, 5)->text(), "1f");
    // A value wider than its 8-bit element is refused as the main table refuses it:
    // the cell keeps the value it had.
    grid->item(0, 5)->setText("FFF");
    QApplication::processEvents();
    EXPECT_EQ(grid->item(0, 5)->text(), "1f");
    EXPECT_EQ(boxes->Shown.back(), GetLangText(TxtEditorWideCell, "8") + " FFF");
    grid->item(0, 5)->setText("1f");

    // Row 2 takes another protocol through the selector.
    const int32_t other = FindProtocolIndex("PID0051");
    ASSERT_GE(other, 0);
    editors->Protocol = other;
    grid->setCurrentCell(1, 3);
    form.ChooseProtocol();
    EXPECT_EQ(grid->item(1, 3)->text(), "PID0051");

    // One key learned into row 1: the decoder settings come back as they were.
    GlobalDecoder().MaxRepeat = 3;
    GlobalDecoder().GapMode = true;
    TMyTeeView nec(*ProtocolLibrary[size_t(FindProtocolIndex("PID0001"))].View);
    const UserStrArray wave = encodeWave(nec, {0x10, 0x22});
    ASSERT_FALSE(wave.empty());
    grid->setCurrentCell(0, 2);
    form.LearnedSignal(wave, 38000);
    EXPECT_EQ(GlobalDecoder().MaxRepeat, 3);
    EXPECT_TRUE(GlobalDecoder().GapMode);
    EXPECT_FALSE(grid->item(0, 3)->text().isEmpty());
    EXPECT_EQ(grid->currentRow(), 1); // on to the next key
    SaveScreenshot(form, "code-editor");

    // An appended row left empty does not become a key; the save stores the rest.
    form.Form().actNewRow->trigger();
    EXPECT_EQ(grid->rowCount(), 3);
    ASSERT_TRUE(form.SaveIntoMyDatabase());
    EXPECT_FALSE(form.Modified());
    TFileMyDataItems back;
    ASSERT_EQ(LoadMyDatabase(back), MyDbOk);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].Keys.size(), 2u);
    EXPECT_EQ(back[0].Keys[1].PID, "PID0051");
    _TPX_Keys stored;
    MyRecordToKeys(back[0], stored);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0].KeyName, "POWER");

    // Closing with changes asks its own question; Cancel keeps the form open.
    grid->item(0, 2)->setText("POWER2");
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Cancel};
    EXPECT_FALSE(form.close());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(TxtEditorSaveQuestion, "M" + items[0].Number.str()));
    boxes->Answers = {TMsgAnswer::No};
    EXPECT_TRUE(form.close());
}

// The editor in either language names its parameter columns as the main table does.
TEST_F(Forms, CodeEditorInBothLanguages) {
    std::filesystem::copy(std::string(IRT_DATA_DIR) + "/Language.sil", folder.data("Language.sil"));
    for (uint8_t language : {uint8_t(1), uint8_t(2)}) {
        LanguageNumber = language;
        ReleaseLangTexts();
        auto editors = std::make_shared<ScriptedEditors>();
        TfrmCodeEditor form(editors);
        form.Data = {"TV", "Acme", "T1", "7", {NecKey(0, "POWER", 0x0C), NecKey(1, "MUTE", 0x0D)}, 0};
        form.FillGrid();
        form.resize(820, 300);
        form.show();
        QTableWidget* grid = form.Form().tsGrid3;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(grid->horizontalHeaderItem(4 + k)->text(), LangText(109) + QString::number(k + 1));
        EXPECT_TRUE(form.windowTitle().contains(QString(" [")));
        SaveScreenshot(form, QString("code-editor-%1").arg(language));
    }
    LanguageNumber = 1;
}

TEST_F(Forms, KeyCareEditsACopyAndSavesAliasesAndLibrary) {
    TMyModelRecord m = OwnKeyModel(1, 0, 4, {"TV"});
    m.Keys[1].Disabled = 1;
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    KeyAliases.assign(4, {});
    for (size_t i = 0; i < 4; ++i) {
        KeyAliases[i].KeyIndex = uint8_t(i);
        KeyAliases[i].Names[0] = "K" + std::to_string(i + 1);
    }
    folder.write("keynameLib.dat", WriteKeyNameLibraryBytes({"POWER", "MUTE", "VOLUME+"}));
    {
        TfrmKeyCare form(1, info.NetKeys);
        form.resize(760, 420);
        form.show();
        QTableWidget* grid = form.Form().tsGrid1;
        ASSERT_EQ(grid->rowCount(), 3); // key 2 is disabled
        EXPECT_EQ(form.Form().tsGrid2->rowCount(), 3);
        // Typing filters the library; the library name goes into the current cell.
        grid->item(0, 2)->setText("mu");
        EXPECT_EQ(form.Form().tsGrid2->rowCount(), 1);
        form.Form().tsGrid2->selectRow(0);
        grid->setCurrentCell(0, 2);
        form.WriteCurrentCell();
        EXPECT_EQ(grid->item(0, 2)->text(), "MUTE");
        EXPECT_EQ(grid->currentColumn(), 3);
        grid->item(2, 3)->setText("Quiet");
        // Only the number column is locked; a key's own name can be renamed.
        EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
        form.Form().Edit1->setText("MUTE");
        ASSERT_EQ(form.Form().tsGrid2->rowCount(), 1);
        form.Form().tsGrid2->selectRow(0);
        grid->setCurrentCell(1, 1);
        form.WriteCurrentCell();
        EXPECT_EQ(grid->item(1, 1)->text(), "MUTE");
        // Names of a stored remote fill the current column; key 2 (disabled) gets none.
        form.OpenRemoteNames = [](QWidget*) {
            return std::optional<std::vector<std::string>>({"", "TWO", "THREE", "FOUR"});
        };
        grid->setCurrentCell(0, 5);
        form.OpenRemote();
        EXPECT_EQ(grid->item(0, 5)->text(), "");
        EXPECT_EQ(grid->item(1, 5)->text(), "THREE");
        EXPECT_EQ(grid->item(2, 5)->text(), "FOUR");
        EXPECT_TRUE(KeyAliases[0].Names[1].view().empty()); // nothing reaches the table before Save
        SaveScreenshot(form, "key-names");
        ASSERT_TRUE(form.Save());
        EXPECT_EQ(KeyAliases[0].Names[1], "MUTE");
        EXPECT_EQ(KeyAliases[3].Names[2], "Quiet");
        EXPECT_EQ(KeyAliases[2].Names[4], "THREE");
        EXPECT_EQ(KeyAliases[2].Names[0], "MUTE");
        // Closing with changes asks; Cancel keeps the form.
        grid->item(0, 4)->setText("X");
        boxes->Answers = {TMsgAnswer::Cancel};
        EXPECT_FALSE(form.close());
        boxes->Answers = {TMsgAnswer::No};
        EXPECT_TRUE(form.close());
    }
    // The library learned the new name when the form went.
    EXPECT_TRUE(NameInLibrary(LoadKeyNameLibrary(), "QUIET"));
}

TEST_F(Forms, KeyIdMapEditorEditsACopyUntilOk) {
    TMyModelRecord m = OwnKeyModel(1, 0, 4, {"TV", "DVD"});
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    KeyNameSets = {{"TV", TStrArray(KeyNameSetSize)}};
    KeyNameSets[0].Names[7] = "MUTE";
    const TCurrCodeInfo before = info;
    TfrmModelEditor form(info);
    form.resize(853, 480);
    form.show();
    QTableWidget* grid = form.Form().tsGrid1;
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(form.Form().tsGrid2->rowCount(), KeyNameSetSize);
    // All eight maps are in view: none is cut by the grid's edge.
    QApplication::processEvents();
    QHeaderView* head = grid->horizontalHeader();
    EXPECT_LE(head->sectionViewportPosition(10) + head->sectionSize(10), head->viewport()->width());
    EXPECT_GE(head->sectionSize(6), head->sectionSizeHint(6)) << "Map4 whole";
    // Typing 7 into map 3 of row 2: the cell shows 7[MUTE].
    grid->item(1, 3 + 2)->setText("7");
    EXPECT_EQ(grid->item(1, 5)->text(), "7[MUTE]");
    EXPECT_EQ(form.Edit().Entry(1, 0, 2), 7);
    // Neither a word nor an id the device cannot take is kept.
    for (const char* typed : {"seven", "-5", "65535"}) {
        boxes->Shown.clear();
        grid->item(2, 5)->setText(typed);
        QApplication::processEvents();
        ASSERT_EQ(boxes->Shown.size(), 1u) << typed;
        EXPECT_EQ(boxes->Shown.back(), GetLangText(TxtKeyIdNotNumber));
        EXPECT_EQ(grid->item(2, 5)->text(), "");
        EXPECT_EQ(form.Edit().Entry(2, 0, 2), -1);
    }
    // An id above 32767 is shown as it was typed.
    grid->item(3, 5)->setText("40000");
    EXPECT_EQ(grid->item(3, 5)->text(), "40000[]");
    grid->item(3, 5)->setText("");
    // Ticking map 2 after map 1 leaves map 2 alone in use.
    form.Form().tsGrid3->item(0, 1)->setCheckState(Qt::Checked);
    form.Form().tsGrid3->item(0, 2)->setCheckState(Qt::Checked);
    EXPECT_EQ(form.Edit().PageMap(0), 1);
    EXPECT_EQ(form.Form().tsGrid3->item(0, 1)->checkState(), Qt::Unchecked);
    // "Only show left keys": an id placed in the current map leaves the list.
    grid->setCurrentCell(0, 5);
    form.Form().CheckBox2->setChecked(true);
    EXPECT_EQ(form.Form().tsGrid2->rowCount(), KeyNameSetSize - 1);
    SaveScreenshot(form, "key-id-maps");
    // Nothing reached the code set: Cancel undoes everything.
    EXPECT_EQ(info.NetKeys[1].KeyIdMaps, before.NetKeys[1].KeyIdMaps);
    EXPECT_EQ(info.PageKeyIdMap, before.PageKeyIdMap);
    form.Edit().Apply(info);
    EXPECT_EQ(info.NetKeys[1].KeyIdMaps[0][2], 7);
    EXPECT_EQ(info.PageKeyIdMap[0], 1);
}

// The waveform view's captions follow the UI language: Chinese in its fixed
// columns, English (and any other language) with each value after its caption.
TEST_F(Forms, WaveformCaptionsFollowTheLanguage) {
    QFont font;
    font.setPointSize(9);
    const QFontMetrics fm(font);
    const uint8_t language = LanguageNumber;
    LanguageNumber = 1;
    const TWaveInfoLayout en = WaveInfoLayout(fm);
    EXPECT_EQ(QStringList({en.Protocol, en.Code, en.Carrier, en.Levels, en.Number}),
              QStringList({"PROTOCOL:", "CODE VALUE:", "CARRIER:", "LEV. QTY.:", "No.:"}));
    EXPECT_EQ(en.LevelsX, 684);
    EXPECT_EQ(en.ProtocolValueX, 100 + fm.horizontalAdvance("PROTOCOL:"));
    EXPECT_EQ(en.CarrierValueX, 588 + fm.horizontalAdvance("CARRIER:"));
    LanguageNumber = 2;
    const TWaveInfoLayout zh = WaveInfoLayout(fm);
    EXPECT_EQ(zh.Protocol, QString::fromUtf8("格式:"));
    EXPECT_EQ(zh.Levels, QString::fromUtf8("电平数:"));
    EXPECT_EQ(zh.ProtocolValueX, 128);
    EXPECT_EQ(zh.LevelsX, 676);
    LanguageNumber = language;
}

// A simulated adapter of product Product behind the program's device manager for
// the test's time; the manager's first scan runs before the device set is chosen,
// as in the program.
struct SimulatedAdapter {
    explicit SimulatedAdapter(size_t Product) {
        sim::RemoteOptions options;
        options.Product = AcceptedProductNames().at(Product);
        Remote = Sim->Plug(options);
        Saved = std::move(HidUsbManager);
        HidUsbManager = std::make_unique<TMyHIDUSBMange>(Sim, [](std::function<void()> Work) {
            QMetaObject::invokeMethod(qApp, std::move(Work), Qt::QueuedConnection);
        });
        QCoreApplication::processEvents();
        HidUsbManager->SelectDeviceSet(0);
    }
    ~SimulatedAdapter() { HidUsbManager = std::move(Saved); }
    std::shared_ptr<sim::DeviceSimulator> Sim = std::make_shared<sim::DeviceSimulator>();
    std::shared_ptr<sim::SimulatedRemote> Remote;
    std::unique_ptr<TMyHIDUSBMange> Saved;
};

// On a device that cannot take the stop report, switching the editor's learning
// off shows the USB wait box.
TEST_F(Forms, CodeEditorShowsTheUsbWaitBoxWhenLearningStops) {
    SimulatedAdapter adapter(2);
    ASSERT_TRUE(QTest::qWaitFor([] { return HidUsbManager->IsOpen(); }, GenerousWaitMs));
    ASSERT_FALSE(HidUsbManager->CanStopLearning());
    {
        TfrmCodeEditor form(std::make_shared<ScriptedEditors>());
        form.Data = {"TV", "Acme", "T1", "", {NecKey(0, "POWER", 1)}, -1};
        form.FillGrid();
        form.show();
        int boxes = 0;
        WhenShown<TfrmUSBMsg>(&form, [&form] { return form.findChild<TfrmUSBMsg*>("frmUSBMsg"); },
                              [&boxes](TfrmUSBMsg* box) { ++boxes, box->reject(); });
        form.Form().actSetLearning->trigger();
        ASSERT_TRUE(HidUsbManager->Learning());
        form.Form().actSetLearning->trigger();
        EXPECT_EQ(boxes, 1);
        EXPECT_FALSE(HidUsbManager->Learning());
    }
}

// The code editor learns keys one after the other from a remote on the simulator.
TEST_F(Forms, CodeEditorLearnsFromTheSimulatedRemote) {
    SimulatedAdapter adapter(4);
    auto& remote = adapter.Remote;
    ASSERT_TRUE(QTest::qWaitFor([] { return HidUsbManager->IsOpen(); }, GenerousWaitMs));
    int32_t windowSignals = 0;
    HidUsbManager->OnData = [&](const UserStrArray&, int32_t) { ++windowSignals; }; // the main window's handler
    {
        TfrmCodeEditor form(std::make_shared<ScriptedEditors>());
        form.Data = {"TV", "Acme", "T1", "", {NecKey(0, "POWER", 1), NecKey(1, "MUTE", 2)}, -1};
        form.Data.Keys[0].ProtocolIndex = form.Data.Keys[1].ProtocolIndex = -1;
        form.FillGrid();
        form.show();
        ASSERT_TRUE(form.Form().actSetLearning->isEnabled());
        form.Form().actSetLearning->trigger();
        ASSERT_TRUE(HidUsbManager->Learning());
        // The acknowledgement makes the manager arm the device once more.
        ASSERT_TRUE(QTest::qWaitFor([&] { return remote->LearnStarts() >= 2; }, GenerousWaitMs));
        GlobalDecoder().MaxRepeat = 3;
        TMyTeeView nec(*ProtocolLibrary[size_t(FindProtocolIndex("PID0001"))].View);
        remote->Learn(encodeWave(nec, {0x10, 0x22}), 38000, false);
        QTableWidget* grid = form.Form().tsGrid3;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->item(0, 3)->text().isEmpty(); }, GenerousWaitMs));
        EXPECT_EQ(grid->item(0, 3)->text(), "PID0001");
        EXPECT_EQ(grid->item(0, 5)->text(), "22");
        EXPECT_EQ(grid->currentRow(), 1);
        EXPECT_EQ(GlobalDecoder().MaxRepeat, 3);
        form.Form().actSetLearning->trigger();
        EXPECT_FALSE(HidUsbManager->Learning());
        ASSERT_TRUE(HidUsbManager->OnData); // the handler it replaced is back
        HidUsbManager->OnData({}, 0);
        EXPECT_EQ(windowSignals, 1);
        // "To Learning" follows the device without a cell being touched.
        int32_t windowChanges = 0;
        form.hide();
        HidUsbManager->OnChange = [&](bool) { ++windowChanges; }; // the window's handler
        form.show();
        adapter.Sim->Unplug(remote);
        HidUsbManager->DeviceChanged();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Form().actSetLearning->isEnabled(); }, GenerousWaitMs));
        adapter.Sim->Replug(remote);
        HidUsbManager->DeviceChanged();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.Form().actSetLearning->isEnabled(); }, GenerousWaitMs));
        EXPECT_GE(windowChanges, 2) << "the window still hears of the device";
        form.hide();
        ASSERT_TRUE(HidUsbManager->OnChange);
        HidUsbManager->OnChange(true);
        EXPECT_GE(windowChanges, 3) << "the window's handler is back";
        HidUsbManager->OnChange = nullptr;
    }
}

TEST_F(Forms, EditorLearningKeepsDecoderSettingsAndPrefersTheRowProtocol) {
    GlobalDecoder().MaxRepeat = 4;
    GlobalDecoder().GapMode = false;
    TMyTeeView nec(*ProtocolLibrary[size_t(FindProtocolIndex("PID0001"))].View);
    const UserStrArray wave = encodeWave(nec, {0x10, 0x22});
    int32_t last = -1;
    TEditorLearned r = LearnEditorKey(wave, 38000, -1, last);
    EXPECT_EQ(GlobalDecoder().MaxRepeat, 4);
    EXPECT_FALSE(GlobalDecoder().GapMode);
    ASSERT_GE(r.Chosen, 0);
    EXPECT_TRUE(boxes->Shown.empty());
    // Noise: nothing matches, nothing is chosen.
    TEditorLearned none = LearnEditorKey({1000, -1000, 1000}, 38000, -1, last);
    EXPECT_EQ(none.Chosen, -1);
    EXPECT_EQ(GlobalDecoder().MaxRepeat, 4);
}

// A receiver's skew (marks 200 us longer, spaces as much shorter) is read in the
// editor as the main window reads it.
TEST_F(Forms, EditorLearningReadsASkewedCaptureAsTheWindowDoes) {
    TMyTeeView nec(*ProtocolLibrary[size_t(FindProtocolIndex("PID0001"))].View);
    UserStrArray wave = encodeWave(nec, {0x10, 0x22});
    for (int32_t& v : wave) v += 2000;
    TMyParamsListArr identified;
    IdentifySignal(wave, 38000, identified);
    ASSERT_FALSE(identified.empty());
    ASSERT_EQ(identified[0].PID.str(), "PID0001");
    int32_t last = -1;
    TEditorLearned r = LearnEditorKey(wave, 38000, -1, last);
    ASSERT_GE(r.Chosen, 0);
    const TMyParamsList& chosen = r.Results[size_t(r.Chosen)];
    EXPECT_EQ(chosen.PID.str(), "PID0001");
    ASSERT_EQ(chosen.Params.size(), identified[0].Params.size());
    for (size_t i = 0; i < chosen.Params.size(); ++i) EXPECT_EQ(chosen.Params[i].Value, identified[0].Params[i].Value);
}

} // namespace
} // namespace irt::test
