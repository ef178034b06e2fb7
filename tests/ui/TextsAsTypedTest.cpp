// Texts and values come back as the user typed them: the code editor keeps a
// record's texts whole and a refused value's old value, and the page-information
// box admits no more than the page holds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <filesystem>

#include "codedata/UiTexts.h"
#include "codedata/UserDatabase.h"
#include "platform/Cp936Text.h"
#include "ui/QtText.h"
#include "ui/UiFixtures.h"
#include "ui/browser/BrowserDialogs.h"
#include "ui/browser/InputBrand.h"
#include "ui/editors/CodeEditor.h"
#include "ui/main/PageShareRoad.h"

namespace irt::test {
namespace {

class TextsAsTyped : public ShippedTextsTest {
protected:
    // One record with a NEC key (command 0x1f) under the given texts.
    static TFileMyDataItems storeRecord(const std::string& Type, const std::string& Brand, const std::string& Model) {
        _TPX_Keys keys(1);
        keys[0].KeyId = 0;
        keys[0].KeyName = "POWER";
        keys[0].ProtocolIndex = FindProtocolIndex("PID0001");
        keys[0].Params[1] = 0x1f;
        TFileMyDataItems items;
        EXPECT_TRUE(AddKeysToMyDatabase(-1, keys, Brand, items, Type, Model).ok());
        return items;
    }
    // The editor as "Edit Code" opens it on record 0, shown.
    static std::unique_ptr<TfrmCodeEditor> openEditor(const TFileMyDataItems& Items) {
        auto form = std::make_unique<TfrmCodeEditor>(nullptr);
        const TFileMyData& rec = Items[0];
        form->Data = {rec.DeviceType.str(), rec.Brand.str(), rec.Model.str(), rec.Number.str(), {}, 0};
        MyRecordToKeys(rec, form->Data.Keys);
        form->FillGrid();
        form->resize(820, 440);
        form->show();
        return form;
    }
};

// A factory device type of eight characters, a 24-character brand and a model of
// 32 bytes (16 Chinese characters): the fields show them whole, a save stores
// them unchanged, and the record still matches, so the next add asks first.
TEST_F(TextsAsTyped, TheCodeEditorKeepsARecordsTextsWhole) {
    const std::string type = "SAT/DVBT", brand = "Twenty-four letter brand";
    const std::string model = ToCp936(QString(16, QChar(0x4E2D)));
    ASSERT_EQ(brand.size(), 24u);
    ASSERT_EQ(model.size(), 32u);
    TFileMyDataItems items = storeRecord(type, brand, model);
    auto form = openEditor(items);
    EXPECT_EQ(ToCp936(form->Form().cmbEditDev->currentText()), type);
    EXPECT_EQ(ToCp936(form->Form().edtEdtBrand->text()), brand);
    EXPECT_EQ(ToCp936(form->Form().edtEdtModel->text()), model);
    // The fields say what they hold.
    EXPECT_EQ(form->Form().edtEdtBrand->toolTip(), LangText(372, "32"));
    SaveScreenshot(*form, "code-editor-whole-texts");

    form->Form().tsGrid3->item(0, 2)->setText("POWER2");
    ASSERT_TRUE(form->SaveIntoMyDatabase());
    ASSERT_EQ(LoadMyDatabase(items), MyDbOk);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].DeviceType.str(), type);
    EXPECT_EQ(items[0].Brand.str(), brand);
    EXPECT_EQ(items[0].Model.str(), model);
    EXPECT_EQ(items[0].Keys[0].KeyName.str(), "POWER2");

    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::No};
    EXPECT_FALSE(form->AddToMyDatabase());
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(26, brand + " " + model)});
    ASSERT_EQ(LoadMyDatabase(items), MyDbOk);
    EXPECT_EQ(items.size(), 1u) << "no duplicate record";
}

// A value too wide for its element keeps the cell's old value, and a save stores
// that value, not 0.
TEST_F(TextsAsTyped, ARefusedWideValueKeepsTheOldOne) {
    TFileMyDataItems items = storeRecord("TV", "Acme", "T1");
    auto form = openEditor(items);
    QTableWidget* grid = form->Form().tsGrid3;
    ASSERT_EQ(grid->item(0, 5)->text(), "1F");
    grid->item(0, 5)->setText("FFF");
    QApplication::processEvents();
    EXPECT_EQ(grid->item(0, 5)->text(), "1F");
    ASSERT_FALSE(boxes->Shown.empty());
    EXPECT_EQ(boxes->Shown.back(), GetLangText(245, "8") + " FFF");
    // A value that is accepted becomes the one kept next time.
    grid->item(0, 5)->setText("2a");
    grid->item(0, 5)->setText("1FF");
    QApplication::processEvents();
    EXPECT_EQ(grid->item(0, 5)->text(), "2a");
    grid->item(0, 2)->setText("POWER2");
    ASSERT_TRUE(form->SaveIntoMyDatabase());
    ASSERT_EQ(LoadMyDatabase(items), MyDbOk);
    EXPECT_EQ(items[0].Keys[0].Params[1], 0x2a);
}

// The page keeps 8, 16 and 16 bytes: the box of Add to my database, Upload and
// Save to IR File takes no more, so the page stores what the box showed.
TEST_F(TextsAsTyped, ThePageInformationBoxAdmitsWhatThePageHolds) {
    TCurrCodeInfo info;
    info.PageCount = 1;
    QString shown[3];
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        const char* names[] = {"iptcmbDev", "iptedtBrand", "iptedtModel"};
        const QString typed[] = {"Television", "A brand of twenty-one", QString(9, QChar(0x4E2D))};
        for (int i = 0; i < 3; ++i) {
            auto* edit = box->findChild<QLineEdit*>(names[i]);
            ASSERT_NE(edit, nullptr);
            edit->clear();
            // Typed one character after the other.
            for (const QChar c : typed[i]) edit->insert(QString(c));
            shown[i] = edit->text();
        }
        SaveScreenshot(*box, "input-brand-page-limits");
        box->findChild<QPushButton*>("btnOk")->click();
    });
    std::shared_ptr<IBrowserDialogs> dialogs = MakeQtBrowserDialogs();
    ASSERT_TRUE(AskPageInfo(nullptr, *dialogs, info, 0));
    EXPECT_EQ(shown[0], "Televisi");
    EXPECT_EQ(shown[1], "A brand of twent");
    EXPECT_EQ(shown[2], QString(8, QChar(0x4E2D)));
    EXPECT_EQ(FromCp936(info.DeviceType[0].str()), shown[0]);
    EXPECT_EQ(FromCp936(info.Brand[0].str()), shown[1]);
    EXPECT_EQ(FromCp936(info.Model[0].str()), shown[2]);

    // A user record's box (rename, copy) still holds 16, 32 and 32 bytes, and
    // shows a stored 24-byte brand whole.
    TfrmInputBrand record(TDeviceInfo{"SAT/DVBT", "Twenty-four letter brand", "M"});
    EXPECT_EQ(record.Form().iptedtBrand->text(), "Twenty-four letter brand");
    EXPECT_EQ(record.Form().iptcmbDev->toolTip(), LangText(372, "16"));
}

} // namespace
} // namespace irt::test
