#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>

#include "codedata/HiddenCodes.h"
#include "codedata/ConfigIni.h"
#include "codedata/KeyPlacement.h"
#include "ui/browser/ApplyChoice.h"
#include "ui/browser/BrowserRows.h"
#include "ui/browser/SelectRoad.h"
#include "ui/editors/CodeEditor.h"
#include "ui/BrowserFixture.h"
#include "ui/main/UpdateBar.h"

namespace irt::test {
namespace {

void Check(QListWidget* List, int Row, bool On) {
    List->item(Row)->setCheckState(On ? Qt::Checked : Qt::Unchecked);
}

// Filter the factory page by type, brand and model, choose the row and apply it
// to the first device page of the current model.
TEST_F(BrowserTest, FactoryPageFiltersAndAppliesACodeSet) {
    auto& f = browser->Form();
    ASSERT_EQ(f.PageControl1->currentIndex(), PageFactory);
    ASSERT_GT(browser->Rows(PageFactory)->rowCount(), 0) << "the first brand's models are listed at once";
    const int32_t model = firstUsableModel();
    ASSERT_GE(model, 0);
    const TMDFYModel& m = FactoryDb.RemoteDb().Models[size_t(model)];
    const std::string brand = FactoryDb.GetBrandName(m.BrandIndex);

    // Only the model's device type.
    Check(f.CheckListBox1, 0, false);
    for (int i = 1; i < f.CheckListBox1->count(); ++i) EXPECT_EQ(f.CheckListBox1->item(i)->checkState(), Qt::Unchecked);
    Check(f.CheckListBox1, m.DeviceTypeIndex + 1, true);
    // The brand typed; the brand clicked.
    QTest::keyClicks(f.Edit3, FromCp936(brand));
    ASSERT_GT(f.ListBox1->count(), 0);
    int entry = -1;
    for (int i = 0; i < f.ListBox1->count(); ++i)
        if (f.ListBox1->item(i)->text() == FromCp936(TrimBlanks(brand))) entry = i;
    ASSERT_GE(entry, 0);
    f.ListBox1->setCurrentRow(entry);
    // The model typed and searched.
    QTest::keyClicks(f.Edit2, FromCp936(m.Name.view()));
    QTest::keyClick(f.Edit2, Qt::Key_Return);
    TBrowserRows* rows = browser->Rows(PageFactory);
    ASSERT_GT(rows->rowCount(), 0);
    int row = -1;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const TMDFYModel& shown = FactoryDb.RemoteDb().Models[size_t(rows->IdAt(r))];
        EXPECT_EQ(shown.DeviceTypeIndex, m.DeviceTypeIndex);
        EXPECT_NE(shown.Name.str().find(m.Name.str()), std::string::npos);
        if (rows->IdAt(r) == model) row = r;
    }
    ASSERT_GE(row, 0);
    f.tsGrid2->setCurrentIndex(rows->index(row, 0));
    SaveScreenshot(*browser, "browser-factory");

    const TBrowserChoice choice = browser->Choice();
    EXPECT_EQ(choice.Page, PageFactory);
    EXPECT_EQ(choice.Value, model);
    ASSERT_GT(CurrCodeInfo.PageCount, 0);
    ASSERT_TRUE(window->SelectRoad()->ApplyChoice(0));
    EXPECT_EQ(CurrCodeInfo.CodeText[0].str(), FactoryCodeText(FactoryDb.RemoteDb(), model));
    EXPECT_EQ(CurrCodeInfo.Source[0], 0);
    EXPECT_EQ(CurrCodeInfo.SourceIndex[0], model);
    EXPECT_GT(CurrCodeInfo.CountAssignedKeys(0), 0);
    const TIrDvSprites* strip = window->Form().IRDeviceTab1->Page(0);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->Brand, FromCp936(CurrCodeInfo.Brand[0].view()));
}

// A choice that cannot be applied leaves the page as it was.
TEST_F(BrowserTest, AFailedChoiceKeepsThePage) {
    const int32_t model = firstUsableModel();
    ASSERT_TRUE(ApplyBrowserChoice(CurrCodeInfo, FactoryDb, {PageFactory, model, "", "", ""}, 0));
    const TCurrCodeInfo before = CurrCodeInfo;
    EXPECT_FALSE(ApplyBrowserChoice(CurrCodeInfo, FactoryDb, {PageMy, 5, "", "", ""}, 0)) << "no user record 5";
    EXPECT_FALSE(ApplyBrowserChoice(CurrCodeInfo, FactoryDb, {PageOwner, 77, "", "", ""}, 0)) << "no owner file";
    EXPECT_EQ(CurrCodeInfo.CountAssignedKeys(0), before.CountAssignedKeys(0));
    EXPECT_EQ(CurrCodeInfo.CodeText[0], before.CodeText[0]);
    ASSERT_EQ(CurrCodeInfo.KeySlots[0].size(), before.KeySlots[0].size());
    for (size_t i = 0; i < before.KeySlots[0].size(); ++i)
        EXPECT_EQ(CurrCodeInfo.KeySlots[0][i].ProtocolIndex, before.KeySlots[0][i].ProtocolIndex);
}

// Search settings changed in the main window's Configuration reach the browser
// that already exists, the next time it shows.
TEST_F(BrowserTest, ConfigurationReachesAnOpenedBrowser) {
    ASSERT_FALSE(browser->Pages().Options.AutoSearch);
    ASSERT_TRUE(browser->Pages().Options.BrandLeft);
    ASSERT_TRUE(WriteSetting(CfgAutoSearch, true));
    ASSERT_TRUE(WriteSetting(CfgBrandLeft, false));
    ASSERT_TRUE(WriteSetting(CfgTypeByPage, true));
    QObject scope;
    TBrowserOptions seen;
    WhenShown<TfrmCodeList>(&scope, [this] { return browser; }, [&](TfrmCodeList* b) {
        seen = b->Pages().Options;
        b->reject();
    });
    EXPECT_FALSE(window->SelectRoad()->Run(0));
    EXPECT_TRUE(seen.AutoSearch);
    EXPECT_FALSE(seen.BrandLeft);
    EXPECT_TRUE(seen.TypeByPage);
}

// Key names come from every key record of a user record, codes or not; the
// codes to place come only from the keys that have one.
TEST_F(BrowserTest, DatabaseKeysNameEveryKeyRecord) {
    TFileMyData rec = recordOf(firstUsableModel(), "1", "ACME", "T1");
    ASSERT_FALSE(rec.Keys.empty());
    TFileMyKey bare;
    bare.KeyId = 77;
    bare.KeyName = "NOCODE";
    rec.Keys.push_back(bare);
    ASSERT_EQ(SaveMyDatabase({rec}), TMyDbSave::Saved);
    std::optional<TDatabaseKeys> chosen = DatabaseKeysOf(FactoryDb, {PageMy, 0, "", "", ""});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Named.size(), rec.Keys.size());
    EXPECT_EQ(chosen->Named.back().KeyName, "NOCODE");
    EXPECT_EQ(chosen->Named.back().KeyId, 77);
    for (const _TPX_Key& k : chosen->Keys) EXPECT_NE(k.KeyName, "NOCODE");
}

TEST_F(BrowserTest, RecordActionsOnTheUserDatabase) {
    auto& f = browser->Form();
    const int32_t model = firstUsableModel();
    // Add a factory model.
    f.tsGrid2->setCurrentIndex(QModelIndex());
    browser->Pages().FactoryPage.SelectedBrand = -1;
    const TMDFYModel& m = FactoryDb.RemoteDb().Models[size_t(model)];
    TListPage& fp = browser->Pages().FactoryPage;
    for (size_t i = 0; i < fp.Brands.size(); ++i)
        if (fp.Brands[i].BrandIndex == m.BrandIndex) f.ListBox1->setCurrentRow(int(i));
    TBrowserRows* frows = browser->Rows(PageFactory);
    for (int r = 0; r < frows->rowCount(); ++r)
        if (frows->IdAt(r) == model) f.tsGrid2->setCurrentIndex(frows->index(r, 0));
    boxes->Shown.clear();
    browser->Action("actAddToMydata")->trigger();
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(25)});
    TFileMyDataItems items;
    LoadMyDatabase(items);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(browser->Rows(PageMy)->rowCount(), 1);
    // Adding it again asks; No changes nothing.
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::No};
    browser->Action("actAddToMydata")->trigger();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(26, m.Name.view()));

    f.PageControl1->setCurrentIndex(PageMy);
    ASSERT_TRUE(selectRecord(0));
    // Copy to new under other information.
    dialogs->Infos = {TDeviceInfo{"DVD", "Other", "Copy 1"}};
    browser->Action("actCopyNew")->trigger();
    LoadMyDatabase(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].Brand.str(), "Other");
    EXPECT_EQ(items[1].Keys, items[0].Keys);
    // Copying onto its own information is refused.
    boxes->Shown.clear();
    ASSERT_TRUE(selectRecord(0));
    dialogs->Infos = {TDeviceInfo{items[0].DeviceType.str(), items[0].Brand.str(), items[0].Model.str()}};
    browser->Action("actCopyNew")->trigger();
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(60)});
    // Renaming the copy onto the first record's information is refused.
    ASSERT_TRUE(selectRecord(1));
    boxes->Shown.clear();
    dialogs->Infos = {TDeviceInfo{items[0].DeviceType.str(), items[0].Brand.str(), items[0].Model.str()}};
    browser->Action("actRenameMy")->trigger();
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(60)});
    TFileMyDataItems after;
    LoadMyDatabase(after);
    EXPECT_EQ(after, items);
    // A rename to new information is stored.
    ASSERT_TRUE(selectRecord(1));
    dialogs->Infos = {TDeviceInfo{"SAT", "Renamed", "R 2"}};
    browser->Action("actRenameMy")->trigger();
    LoadMyDatabase(items);
    EXPECT_EQ(items[1].Brand.str(), "Renamed");
    EXPECT_EQ(items[1].DeviceType.str(), "SAT");
    SaveScreenshot(*browser, "browser-my");
    // Delete the renamed record.
    ASSERT_TRUE(selectRecord(1));
    boxes->Answers = {TMsgAnswer::Yes};
    browser->Action("actDelFromMy")->trigger();
    LoadMyDatabase(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(browser->Rows(PageMy)->rowCount(), 1);
    EXPECT_FALSE(browser->Action("actonUpLoad")->isEnabled()) << "no log-in yet";
}

// A record's device type changed in the code editor (as renaming changes it):
// the user page's type list offers the new type, also when the browser is shown
// again, so that every record listed has an entry that unticks and ticks it.
TEST_F(BrowserTest, TheTypeListFollowsTheRecordsItFilters) {
    window->SetBrowserDialogs(MakeQtBrowserDialogs());
    browser = window->SelectRoad()->Browser();
    TFileMyDataItems items{recordOf(firstUsableModel(), "1", "Acme", "T1")};
    items[0].DeviceType = "Televisi";
    ASSERT_EQ(SaveMyDatabase(items), TMyDbSave::Saved);
    browser->RefreshMyPage(items);
    auto& f = browser->Form();
    f.PageControl1->setCurrentIndex(PageMy);
    auto types = [&f] {
        QStringList t;
        for (int i = 1; i < f.CheckListBox2->count(); ++i) t << f.CheckListBox2->item(i)->text();
        return t;
    };
    ASSERT_EQ(types(), QStringList{"Televisi"});

    ASSERT_TRUE(selectRecord(0));
    browser->UpdateActions();
    WhenShown<TfrmCodeEditor>(browser, [this] { return browser->findChild<TfrmCodeEditor*>(); },
                              [](TfrmCodeEditor* editor) {
        QLineEdit* type = editor->Form().cmbEditDev->lineEdit();
        type->selectAll();
        QTest::keyClicks(type, "SAT/DVBT");
        EXPECT_TRUE(editor->Form().actMySave->isEnabled());
        editor->Form().actMySave->trigger();
        editor->close();
    });
    browser->Action("actEditMy")->trigger();
    ASSERT_EQ(LoadMyDatabase(items), MyDbOk);
    ASSERT_EQ(items[0].DeviceType.str(), "SAT/DVBT");
    EXPECT_EQ(types(), QStringList{"SAT/DVBT"});

    QStringList shownAgain;
    int rowsShown = -1;
    WhenShown<TfrmCodeList>(browser, [this] { return browser; }, [&](TfrmCodeList*) {
        f.PageControl1->setCurrentIndex(PageMy);
        shownAgain = types();
        rowsShown = browser->Rows(PageMy)->rowCount();
        SaveScreenshot(*browser, "browser-my-type-list-follows-records");
        browser->reject();
    });
    window->SelectRoad()->Run(0);
    EXPECT_EQ(shownAgain, QStringList{"SAT/DVBT"});
    EXPECT_EQ(rowsShown, 1);
    // The record's own entry hides it and shows it again.
    ASSERT_EQ(f.CheckListBox2->count(), 2);
    Check(f.CheckListBox2, 1, false);
    EXPECT_EQ(browser->Rows(PageMy)->rowCount(), 0);
    Check(f.CheckListBox2, 1, true);
    EXPECT_EQ(browser->Rows(PageMy)->rowCount(), 1);
}

// The file changed behind the browser: delete hits the record the user chose,
// and a record that is gone is not replaced by whatever took its index.
TEST_F(BrowserTest, DeleteFindsTheChosenRecordAgain) {
    const int32_t model = firstUsableModel();
    TFileMyDataItems items{recordOf(model, "1", "Acme", "A1"), recordOf(model, "2", "Zeta", "Z2")};
    ASSERT_EQ(SaveMyDatabase(items), TMyDbSave::Saved);
    browser->RefreshMyPage(items);
    auto& f = browser->Form();
    f.PageControl1->setCurrentIndex(PageMy);
    // Zeta's record is the second brand.
    f.ListBox2->setCurrentRow(1);
    f.tsGrid1->setCurrentIndex(browser->Rows(PageMy)->index(0, 0));
    ASSERT_EQ(browser->Choice().Value, 1);
    // Behind the browser another record goes first.
    TFileMyDataItems behind{recordOf(model, "3", "New", "N3"), items[0], items[1]};
    ASSERT_EQ(SaveMyDatabase(behind), TMyDbSave::Saved);
    boxes->Answers = {TMsgAnswer::Yes};
    browser->Action("actDelFromMy")->trigger();
    TFileMyDataItems now;
    LoadMyDatabase(now);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].Brand.str(), "New");
    EXPECT_EQ(now[1].Brand.str(), "Acme");

    // The chosen record is gone: nothing is deleted.
    browser->RefreshMyPage(now);
    f.ListBox2->setCurrentRow(0); // Acme
    f.tsGrid1->setCurrentIndex(browser->Rows(PageMy)->index(0, 0));
    TFileMyDataItems without{now[0]};
    ASSERT_EQ(SaveMyDatabase(without), TMyDbSave::Saved);
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Yes};
    browser->Action("actDelFromMy")->trigger();
    ASSERT_EQ(boxes->Shown.size(), 2u);
    EXPECT_EQ(boxes->Shown[1], RecordGoneText);
    LoadMyDatabase(now);
    EXPECT_EQ(now.size(), 1u);
}

TEST_F(BrowserTest, OwnerPageHidesItsCodes) {
    const int32_t model = firstUsableModel();
    TFileMyData rec = recordOf(model, "1", "SONY", "KV-1");
    std::string text;
    MyRecordToDeviceText(rec, text);
    std::vector<TShareFileCtrlEntry> entries(3);
    const char* brands[] = {"SONY", "LG", "SONYX"};
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].Item.ShareId = int32_t(40 + i);
        entries[i].Item.DeviceType = "TV";
        entries[i].Item.Brand = brands[i];
        entries[i].Item.Model = "KV-" + std::to_string(i);
        entries[i].Payload = Bytes(text.begin(), text.end());
    }
    const std::string broken = "not a device text";
    entries[2].Payload = Bytes(broken.begin(), broken.end());
    InstallInfo.OwnerName = "acme";
    ASSERT_TRUE(SaveTeleShareFile(BuildTeleShareContent("acme", false, entries), 0, "acme", false));
    browser->LoadOwnerPage();
    auto& f = browser->Form();
    f.PageControl1->setCurrentIndex(PageOwner);
    EXPECT_EQ(browser->Rows(PageOwner)->rowCount(), 0) << "no browse flag: a filter of 3 characters first";
    QTest::keyClicks(f.Edit5, "so");
    QTest::keyClick(f.Edit5, Qt::Key_Return);
    EXPECT_EQ(browser->Rows(PageOwner)->rowCount(), 0);
    QTest::keyClicks(f.Edit5, "n");
    QTest::keyClick(f.Edit5, Qt::Key_Return);
    ASSERT_EQ(browser->Rows(PageOwner)->rowCount(), 2);
    EXPECT_EQ(browser->Rows(PageOwner)->data(browser->Rows(PageOwner)->index(0, 3), Qt::DisplayRole).toString(), "S40");
    f.tsGrid3->setCurrentIndex(browser->Rows(PageOwner)->index(0, 0));
    SaveScreenshot(*browser, "browser-owner");
    ASSERT_TRUE(window->SelectRoad()->ApplyChoice(0));
    EXPECT_EQ(CurrCodeInfo.Source[0], 3);
    EXPECT_TRUE(PageCodesHidden(CurrCodeInfo, 0));
    EXPECT_EQ(CurrCodeInfo.CodeText[0].str(), "40");
    // The main window's table shows the codes hidden.
    QTableWidget* grid = window->Form().MyGrid;
    bool hidden = false;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 3) && grid->item(r, 3)->text() == "****") hidden = true;
    EXPECT_TRUE(hidden);
    // The user database cannot take an owner code set from the browser.
    EXPECT_FALSE(browser->Action("actAddToMydata")->isEnabled());
    // An entry whose payload holds no key says so before the page stays as it was.
    f.tsGrid3->setCurrentIndex(browser->Rows(PageOwner)->index(1, 0));
    boxes->Shown.clear();
    EXPECT_FALSE(window->SelectRoad()->ApplyChoice(0));
    ASSERT_FALSE(boxes->Shown.empty());
    EXPECT_EQ(boxes->Shown[0], "File error code:1");
    EXPECT_EQ(CurrCodeInfo.CodeText[0].str(), "40");
}

TEST_F(BrowserTest, SharedPageFromAListReplyAndAddingNeedsALogIn) {
    TShareDataItems items(3);
    const char* brands[] = {"SONY", "sony", "PHILIPS"};
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].ShareId = int32_t(100 + i);
        items[i].DeviceType = "TV";
        items[i].Brand = brands[i];
        items[i].Model = "M-" + std::to_string(i);
        items[i].Provider = "alice";
    }
    Bytes reply;
    ByteWriter w(reply);
    TShareReplyHeader h;
    h.CountOrScore = int32_t(items.size());
    h.TotalLength = int32_t(TShareReplyHeader::Size + items.size() * TShareDataItem::Size);
    h.Success = 1;
    WriteShareReplyHeader(w, h);
    for (const TShareDataItem& it : items) WriteShareDataItem(w, it);
    ASSERT_TRUE(browser->LoadSharedPage(&reply));
    auto& f = browser->Form();
    f.PageControl1->setCurrentIndex(PageShared);
    EXPECT_EQ(f.labShareInfo->text(), "3 codes");
    EXPECT_FALSE(f.Button1->isEnabled()) << "OK is off on the shared page";
    ASSERT_EQ(f.ListBox3->count(), 2) << "brands are upper-cased by the list reply";
    QTest::keyClicks(f.Edit6, "so");
    ASSERT_EQ(f.ListBox3->count(), 1);
    EXPECT_EQ(browser->Rows(PageShared)->rowCount(), 2);
    SaveScreenshot(*browser, "browser-shared");
    // Adding while logged out asks for the log-in; a cancelled log-in downloads nothing.
    f.tsGrid4->setCurrentIndex(browser->Rows(PageShared)->index(0, 0));
    ASSERT_TRUE(browser->Action("actAddToMydata")->isEnabled());
    browser->Action("actAddToMydata")->trigger();
    EXPECT_EQ(dialogs->Logins, 1);
    EXPECT_EQ(dialogs->FileDownloads, 0);
    EXPECT_EQ(f.labLogin->text(), "Login");
}

// Logging out keeps the user name; the label reads "Login" again.
TEST_F(BrowserTest, LogInLabel) {
    ShareUserName = "alice";
    ShareUserPassword = "secret";
    ShareLoggedIn = true;
    ShareUserScore = 12;
    browser->UpdateLoginLabel();
    auto& f = browser->Form();
    EXPECT_EQ(f.labLogin->text(), "alice Score:12");
    EXPECT_EQ(f.labLogin->text().indexOf("secret"), -1);
    QTest::mouseClick(f.labLogin, Qt::LeftButton);
    EXPECT_EQ(f.labLogin->text(), "Login");
    EXPECT_FALSE(ShareLoggedIn);
    EXPECT_TRUE(ShareUserPassword.empty());
    EXPECT_EQ(ShareUserName, "alice");
}

} // namespace
} // namespace irt::test

namespace irt::test {
namespace {

// The owner code database is offered in a bar of the main window that takes no
// focus and has no default: keys typed for the window never download it. Any
// positive newest share id beyond the owner items offers it; 0 (an empty database
// on the server) does not. The data update's bar says what it offers.
TEST_F(BrowserTest, UpdatesAreOfferedInBarsThatTypingCannotAnswer) {
    boxes->Shown.clear();
    EXPECT_FALSE(browser->OwnerUpdateOffered(0));
    EXPECT_TRUE(browser->OwnerUpdateOffered(5));
    window->UpdateCheckResult(TAutoUpdateResult{false, "", 0});
    EXPECT_FALSE(window->findChild<QWidget*>("OwnerUpdateBar"));
    window->resize(1100, 760);
    window->activateWindow();
    window->Form().MyGrid->setFocus();
    window->UpdateCheckResult(TAutoUpdateResult{true, "Code library of December", 5});
    auto* owner = window->findChild<QWidget*>("OwnerUpdateBar");
    auto* data = window->findChild<QWidget*>("UpdateBar");
    ASSERT_TRUE(owner && data);
    ASSERT_TRUE(owner->isVisible() && data->isVisible());
    EXPECT_TRUE(boxes->Shown.empty()) << "no modal box";
    EXPECT_EQ(owner->findChild<QLabel*>("OwnerUpdateBarText")->text(), LangText(408));
    const QString offered = data->findChild<QLabel*>("UpdateBarText")->text();
    EXPECT_EQ(offered, LangText(409, "Code library of December"));
    EXPECT_NE(offered, LangText(27));
    SaveScreenshot(*window, "main-window-owner-update-bar");
    for (Qt::Key key : {Qt::Key_Y, Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter})
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), key);
    QApplication::processEvents();
    EXPECT_EQ(dialogs->OwnerDownloads, 0);
    EXPECT_TRUE(owner->isVisible());
    auto* yes = owner->findChild<QPushButton*>("OwnerUpdateBarYes");
    ASSERT_TRUE(yes);
    EXPECT_FALSE(yes->autoDefault() || yes->isDefault());
    QTest::mouseClick(yes, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->OwnerDownloads == 1; }, GenerousWaitMs));
    EXPECT_FALSE(owner->isVisible());
    EXPECT_TRUE(data->isVisible()) << "each offer is answered on its own";
    // A program update says so, with the update list's message line as the data
    // update's bar shows it, in each language; without a line either says plainly
    // what it offers.
    auto* text = data->findChild<QLabel*>("UpdateBarText");
    const std::string line = "Version 2.1: macro keys for every model";
    window->UpdateCheckResult(TAutoUpdateResult{true, line, -1, true});
    struct English {
        ~English() { LanguageNumber = 1; }
    } english;
    for (uint8_t language : {1, 2}) {
        LanguageNumber = language;
        qobject_cast<TUpdateBar*>(data)->Retranslate();
        EXPECT_EQ(text->text(), LangText(424, line)) << int(language);
        EXPECT_TRUE(text->text().contains(QString::fromStdString(line)));
        SaveScreenshot(*window, QString("main-window-program-update-bar-%1").arg(language));
    }
    LanguageNumber = 1;
    window->UpdateCheckResult(TAutoUpdateResult{true, " \x02 ", -1, true});
    EXPECT_EQ(text->text(), LangText(27));
    window->UpdateCheckResult(TAutoUpdateResult{true, "  \x01 ", -1});
    EXPECT_EQ(text->text(), LangText(410));
}

} // namespace
} // namespace irt::test
