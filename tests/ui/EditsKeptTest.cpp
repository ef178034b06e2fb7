// What the user typed reaches the files: a cell still open for typing takes part
// in a save and in the close question, and every failed save says why.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <filesystem>

#include "codedata/KeyAliases.h"
#include "codedata/MyDatabaseNotes.h"
#include "codedata/UiTexts.h"
#include "codedata/UserDatabase.h"
#include "ui/QtText.h"
#include "ui/UiFixtures.h"
#include "ui/editors/CodeEditor.h"
#include "platform/Cp936Text.h"
#include "ui/browser/InputBrand.h"
#include "ui/browser/MyRecordActions.h"
#include "ui/editors/KeyCare.h"
#include "ui/MyDatabaseFiles.h"

namespace irt::test {
namespace {

// One NEC key per name, key ids and commands counting from 0.
_TPX_Keys necKeys(const std::vector<const char*>& Names) {
    _TPX_Keys keys(Names.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        keys[i].KeyId = int32_t(i);
        keys[i].KeyName = Names[i];
        keys[i].ProtocolIndex = FindProtocolIndex("PID0001");
        keys[i].Params[1] = int64_t(i);
    }
    return keys;
}

class EditsKept : public ShippedTextsTest {
protected:
    // Opens the cell's editor and types Text into it, leaving it open.
    static void typeIntoOpenCell(QTableWidget* Grid, int Row, int Col, const QString& Text) {
        Grid->setCurrentCell(Row, Col);
        Grid->editItem(Grid->item(Row, Col));
        auto* editor = qobject_cast<QLineEdit*>(Grid->indexWidget(Grid->model()->index(Row, Col)));
        ASSERT_NE(editor, nullptr);
        editor->setText(Text);
    }
    // A code editor on the first record of the user's database.
    std::unique_ptr<TfrmCodeEditor> openEditor(const TFileMyDataItems& Items) {
        auto form = std::make_unique<TfrmCodeEditor>(nullptr);
        form->Data = {"TV", "Acme", "T1", Items[0].Number.str(), {}, 0};
        MyRecordToKeys(Items[0], form->Data.Keys);
        form->FillGrid();
        form->resize(820, 440);
        form->show();
        return form;
    }
    static std::string storedName(size_t Key) {
        TFileMyDataItems back;
        EXPECT_EQ(LoadMyDatabase(back), MyDbOk);
        return back.empty() || back[0].Keys.size() <= Key ? std::string() : back[0].Keys[Key].KeyName.str();
    }
};

TEST_F(EditsKept, CodeEditorSavesAndAsksWithTheCellStillOpen) {
    TFileMyDataItems items;
    ASSERT_TRUE(AddKeysToMyDatabase(-1, necKeys({"POWER", "MUTE"}), "Acme", items, "TV", "T1").ok());
    auto form = openEditor(items);
    QTableWidget* grid = form->Form().tsGrid3;

    // One cell finished, the next still open: the tool bar's save takes both.
    grid->item(0, 2)->setText("POWER1");
    typeIntoOpenCell(grid, 1, 2, "MUTE1");
    ASSERT_TRUE(form->Form().actMySave->isEnabled());
    form->Form().actMySave->trigger();
    EXPECT_EQ(storedName(0), "POWER1");
    EXPECT_EQ(storedName(1), "MUTE1");
    EXPECT_FALSE(form->Modified());

    // "Add to my database" (asks before replacing the same record) likewise.
    typeIntoOpenCell(grid, 0, 2, "POWER2");
    boxes->Answers = {TMsgAnswer::Yes};
    form->Form().actvMySaveAs->trigger();
    EXPECT_EQ(storedName(0), "POWER2");

    // Only typed, nothing else changed: closing still asks, and Yes saves it.
    typeIntoOpenCell(grid, 1, 2, "MUTE3");
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Yes};
    EXPECT_TRUE(form->close());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(TxtEditorSaveQuestion, "M" + items[0].Number.str()));
    EXPECT_EQ(storedName(1), "MUTE3");
}

TEST_F(EditsKept, KeyNamesSaveAndAskWithTheCellStillOpen) {
    TMyModelRecord m = OwnKeyModel(1, 0, 3, {"TV"});
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    KeyAliases.assign(3, {});
    for (size_t i = 0; i < 3; ++i) {
        KeyAliases[i].KeyIndex = uint8_t(i);
        KeyAliases[i].Names[0] = "K" + std::to_string(i + 1);
    }
    TfrmKeyCare form(1, info.NetKeys);
    form.resize(760, 420);
    form.show();
    QTableWidget* grid = form.Form().tsGrid1;
    grid->item(0, 2)->setText("ONE");
    typeIntoOpenCell(grid, 1, 2, "TWO");
    ASSERT_TRUE(form.Form().actSave->isEnabled());
    form.Form().actSave->trigger();
    EXPECT_EQ(KeyAliases[0].Names[1], "ONE");
    EXPECT_EQ(KeyAliases[1].Names[1], "TWO");
    EXPECT_FALSE(form.Modified());

    typeIntoOpenCell(grid, 2, 2, "THREE");
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Yes};
    EXPECT_TRUE(form.close());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(KeyAliases[2].Names[1], "THREE");
}

TEST_F(EditsKept, CodeEditorTellsWhyASaveFailedAndAsksAgain) {
    TFileMyDataItems items;
    ASSERT_TRUE(AddKeysToMyDatabase(-1, necKeys({"POWER", "MUTE"}), "Acme", items, "TV", "T1").ok());
    auto form = openEditor(items);
    QTableWidget* grid = form->Form().tsGrid3;
    grid->item(0, 2)->setText("POWER1");
    const std::string path = MyDatabaseWritePath();

    // A damaged file: the box says so and offers to set it aside; No keeps everything.
    DamageUserDatabase();
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::No};
    EXPECT_FALSE(form->SaveIntoMyDatabase());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], DamagedOffer(path));
    EXPECT_TRUE(form->Modified());

    // Yes to the close question with a save that fails: the reason, the form stays,
    // and the question comes again on the next close.
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Yes, TMsgAnswer::No};
    EXPECT_FALSE(form->close());
    ASSERT_EQ(boxes->Shown.size(), 2u);
    EXPECT_EQ(boxes->Shown[1], DamagedOffer(path));
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Cancel};
    EXPECT_FALSE(form->close());
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(TxtEditorSaveQuestion, "M" + items[0].Number.str())});

    // A file that cannot be written.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    boxes->Shown.clear();
    EXPECT_FALSE(form->AddToMyDatabase());
    ASSERT_FALSE(boxes->Shown.empty());
    EXPECT_EQ(boxes->Shown.back(), GetLangText(MyDatabaseNotWrittenText, path));
    std::filesystem::remove(path);

    // Setting the damaged file aside lets the save go into a new file.
    DamageUserDatabase();
    boxes->Answers = {TMsgAnswer::Yes};
    EXPECT_TRUE(form->SaveIntoMyDatabase());
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    EXPECT_EQ(storedName(0), "POWER1");
    EXPECT_FALSE(form->Modified());

    // A device file that cannot be written says so.
    form->AskSaveFileName = [this](QWidget*) { return QString::fromStdString(folder.root() + "no/such/folder/x.txt"); };
    boxes->Shown.clear();
    EXPECT_FALSE(form->SaveRawFile());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_NE(boxes->Shown[0].find("no/such/folder/x.txt"), std::string::npos);
    SaveScreenshot(*form, "code-editor-after-failed-save");
}

// N Chinese characters (two bytes each in code page 936).
QString chinese(int N) { return QString(N, QChar(0x4E2D)); }

TEST_F(EditsKept, TextsFitTheirFieldsWholeCharacters) {
    TFileMyDataItems items;
    ASSERT_TRUE(AddKeysToMyDatabase(-1, necKeys({"POWER"}), "Acme", items, "TV", "T1").ok());
    auto form = openEditor(items);
    // The brand field holds 32 bytes: 16 Chinese characters, and no 17th.
    QLineEdit* brand = form->Form().edtEdtBrand;
    brand->clear();
    brand->insert(chinese(17));
    EXPECT_TRUE(brand->text().isEmpty());
    brand->insert(chinese(16));
    brand->insert(chinese(1));
    EXPECT_EQ(brand->text(), chinese(16));
    ASSERT_TRUE(form->AddToMyDatabase());
    // What was stored is what shows: the next add finds the record and asks.
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::No};
    EXPECT_FALSE(form->AddToMyDatabase());
    const std::string stored = ToCp936(chinese(16));
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(26, stored + " T1")});
    ASSERT_EQ(LoadMyDatabase(items), MyDbOk);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].Brand.view(), stored);

    // Renaming cuts between characters (16 and 32 bytes); so do key names (12 bytes).
    const TMyRecordRef ref = MyRecordRefOf(items, 0);
    boxes->Answers.clear();
    ASSERT_EQ(RenameMyRecordAction(ref, {ToCp936("a" + chinese(8)), ToCp936("a" + chinese(16)), "M"}, items),
              TRecordAction::Done);
    EXPECT_EQ(items[0].DeviceType.view(), ToCp936("a" + chinese(7)));
    EXPECT_EQ(items[0].Brand.view(), ToCp936("a" + chinese(15)));
    _TPX_Keys keys = necKeys({"POWER"});
    keys[0].KeyName = ToCp936("a" + chinese(6));
    ASSERT_TRUE(AddKeysToMyDatabase(0, keys, "B", items, "TV", "M").ok());
    EXPECT_EQ(items[0].Keys[0].KeyName.view(), ToCp936("a" + chinese(5)));

    // The device information dialog takes no more than its fields hold.
    TfrmInputBrand info(TDeviceInfo{"TV", "Acme", "T1"});
    info.show();
    for (QLineEdit* e : {info.Form().iptcmbDev, info.Form().iptedtBrand})
        e->clear();
    info.Form().iptcmbDev->insert(chinese(8));
    info.Form().iptcmbDev->insert(chinese(1));
    info.Form().iptedtBrand->insert(chinese(16));
    EXPECT_EQ(info.Info().DeviceType, ToCp936(chinese(8)));
    EXPECT_EQ(info.Info().Brand, stored);
    SaveScreenshot(info, "input-brand-chinese");
}

} // namespace
} // namespace irt::test
