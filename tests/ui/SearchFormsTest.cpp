#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "codedata/WaitWindow.h"
#include "controls/FlashPicture.h"
#include "device/HidUsbManager.h"
#include "support/DeviceSimulator.h"
#include "support/SearchFixtures.h"
#include "ui/BrowserFixture.h"
#include "ui/browser/BrowserRows.h"
#include "ui/search/KeySearch.h"
#include "ui/search/LearnSearch.h"
#include "ui/search/RushSearch.h"
#include "ui/device/UsbWaitBox.h"

namespace irt::test {
namespace {

class RecordingWaitWindow : public IWaitWindow {
public:
    std::vector<std::string> Texts;
    void ShowText(const std::string& Text) override { Texts.push_back(Text); }
    void HideWindow() override {}
};

class SearchFormsTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        SetWaitWindow(waits);
        // A model whose remote has a POWER key of a library protocol, with brothers of its brand.
        const TMDFYFile& f = FactoryDb.RemoteDb();
        for (size_t i = 0; i < f.Models.size() && model < 0; ++i) {
            TLFURmtorKeyDataItems keys;
            FactoryDb.LoadRemoteKeys(f.Models[i].CodeId, keys);
            int32_t k = FindFactoryKeyFor(keys, 0);
            if (k < 0 || FindProtocolIndex(TrimBlanks(keys[size_t(k)].PID.view())) < 0) continue;
            int32_t sameBrand = 0;
            for (const TMDFYModel& other : f.Models) sameBrand += other.BrandIndex == f.Models[i].BrandIndex;
            if (sameBrand < 3) continue;
            model = int32_t(i);
            power = keys[size_t(k)];
        }
        ASSERT_GE(model, 0);
    }
    void TearDown() override {
        SetWaitWindow(nullptr);
        BrowserTest::TearDown();
    }
    // The factory page limited to the model's brand, its row chosen.
    void chooseModelRow() {
        auto& f = browser->Form();
        const TMDFYModel& m = FactoryDb.RemoteDb().Models[size_t(model)];
        QTest::keyClicks(f.Edit3, FromCp936(FactoryDb.GetBrandName(m.BrandIndex)));
        for (int i = 0; i < f.ListBox1->count(); ++i)
            if (f.ListBox1->item(i)->text() == FromCp936(TrimBlanks(FactoryDb.GetBrandName(m.BrandIndex))))
                f.ListBox1->setCurrentRow(i);
        TBrowserRows* rows = browser->Rows(PageFactory);
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->IdAt(r) == model) f.tsGrid2->setCurrentIndex(rows->index(r, 0));
        ASSERT_EQ(browser->Choice().Value, model);
    }
    TBtnCodeRec powerCode() const {
        TLFURmtorKeyDataItems keys{power};
        return CodesFromFactory(keys, ProtocolLibrary)[0];
    }

    std::shared_ptr<RecordingWaitWindow> waits = std::make_shared<RecordingWaitWindow>();
    int32_t model = -1;
    TRemoteKeyData power;
};

TEST_F(SearchFormsTest, KeySearchNarrowsByPower) {
    chooseModelRow();
    auto& f = browser->Form();
    f.Edit3->clear();
    QTest::keyClick(f.Edit3, Qt::Key_Backspace); // brand filter empty again: every code set a candidate
    browser->Form().tcCodeSearch->setCurrentIndex(0);
    browser->ShowSearchPanel(true);
    auto* search = qobject_cast<TfrmKeySearch*>(browser->SearchForm());
    ASSERT_TRUE(search);
    EXPECT_FALSE(f.PageControl1->isTabVisible(PageOwner));
    const int all = search->ResultList()->count();
    ASSERT_GT(all, 1);
    chooseModelRow();
    search->Form().BitBtn1->click();
    EXPECT_EQ(search->Picture()->Keys.Keys[0].Code, powerCode());
    search->Picture()->SelectKey(0);
    emit search->Picture()->KeyMouseEvt(0, 1);
    ASSERT_TRUE(search->Form().CheckBox1->isEnabled());
    search->Form().CheckBox1->click();
    const int narrowed = search->ResultList()->count();
    EXPECT_GE(narrowed, 1);
    EXPECT_LT(narrowed, all);
    // Every listed candidate carries the same POWER code.
    TLFURmtorKeyDataItemsGroupS groups;
    FactoryDb.LoadAllRemoteGroups(groups);
    bool ownListed = false;
    for (int32_t c : search->ListedCandidates()) {
        const int32_t id = search->Candidates[size_t(c)].CodeNumber;
        ownListed |= id == FactoryDb.RemoteDb().Models[size_t(model)].CodeId;
        for (const auto& g : groups)
            if (g.RemoteId == id) {
                int32_t k = FindFactoryKeyFor(g.Keys, 0);
                ASSERT_GE(k, 0);
                EXPECT_TRUE(CompareFactoryKey(g.Keys[size_t(k)], powerCode(), ProtocolLibrary));
                break;
            }
    }
    EXPECT_TRUE(ownListed);
    browser->show();
    SaveScreenshot(*browser, "search-key");
    // Apply scope: the factory grid lists only the result, in yellow.
    search->Form().BitBtn15->click();
    EXPECT_TRUE(browser->Pages().ResultFilterOn);
    EXPECT_FALSE(f.tsGrid2->toolTip().isEmpty());
    // Unmarking lists every candidate again.
    search->Form().CheckBox1->click();
    EXPECT_EQ(search->ResultList()->count(), all);
}

// The learning search says what a signal did when the list does not change the
// way a user expects: a signal it cannot use, and one no code set sends.
TEST_F(SearchFormsTest, LearningSearchSaysWhatASignalDid) {
    chooseModelRow();
    browser->Form().tcCodeSearch->setCurrentIndex(2);
    browser->ShowSearchPanel(true);
    auto* search = qobject_cast<TfrmLearSearch*>(browser->SearchForm());
    ASSERT_TRUE(search);
    browser->show();
    QLabel* note = search->Form().labSignalNote;
    EXPECT_FALSE(note->isVisible());
    const int all = search->ResultList()->count();
    ASSERT_GT(all, 0);
    UserStrArray flat;
    for (int i = 0; i < 12; ++i) flat.insert(flat.end(), {5600, -5600});
    search->LearnedSignal(flat, 38000);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), LangText(400));
    EXPECT_EQ(search->ResultList()->count(), all);
    EXPECT_FALSE(search->Picture()->Keys.GetKeyChecked(0));
    // A code of the right protocol with a value no code set has.
    TBtnCodeRec code = powerCode();
    code.Values[0] = 0x7FFFFFFF;
    search->ApplyLearnedCode(code);
    EXPECT_EQ(search->ResultList()->count(), 0);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), LangText(401));
    SaveScreenshot(*browser, "search-learning-no-code-set");
    // Cancelling the key's filter lists them again, and the note goes.
    search->Form().CheckBox1->click();
    EXPECT_EQ(search->ResultList()->count(), all);
    EXPECT_FALSE(note->isVisible());
    search->ApplyLearnedCode(powerCode());
    EXPECT_GT(search->ResultList()->count(), 0);
    EXPECT_FALSE(note->isVisible());
}

class DeviceSearchTest : public SearchFormsTest {
protected:
    void SetUp() override {
        SearchFormsTest::SetUp();
        manager = std::make_unique<TMyHIDUSBMange>(sim, [](std::function<void()> Work) {
            QMetaObject::invokeMethod(qApp, std::move(Work), Qt::QueuedConnection);
        });
        QApplication::processEvents();
        sim::RemoteOptions o;
        o.Product = AcceptedProductNames().at(4);
        remote = sim->Plug(o);
        manager->SelectDeviceSet(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager->IsOpen(); }, GenerousWaitMs));
        browser->SetDevice(manager.get());
    }
    void TearDown() override {
        if (browser) browser->ShowSearchPanel(false);
        manager.reset();
        SearchFormsTest::TearDown();
    }
    // The sending search over the brand of the chosen model.
    TfrmRushSearch* openSendingSearch() {
        chooseModelRow();
        browser->Form().tcCodeSearch->setCurrentIndex(1);
        browser->ShowSearchPanel(true);
        return qobject_cast<TfrmRushSearch*>(browser->SearchForm());
    }
    std::shared_ptr<sim::DeviceSimulator> sim = std::make_shared<sim::DeviceSimulator>();
    std::shared_ptr<sim::SimulatedRemote> remote;
    std::unique_ptr<TMyHIDUSBMange> manager;
};

// The sending search steps on a timer of the GUI thread: the next line at once,
// then one per interval, and stops at the last line.
TEST_F(DeviceSearchTest, SendingSearchStepsThroughTheCandidates) {
    TfrmRushSearch* search = openSendingSearch();
    ASSERT_TRUE(search);
    const int lines = search->ResultList()->count();
    ASSERT_GE(lines, 3) << "the brand's code sets";
    search->Picture()->SelectKey(0);
    search->SetIntervalMs(150);
    const int before = remote->RepliesSent();
    waits->Texts.clear();
    search->Form().Button4->click();
    EXPECT_TRUE(search->AutoRunning());
    EXPECT_EQ(search->ResultList()->currentRow(), 1) << "the first step comes at once";
    EXPECT_FALSE(search->Form().Button1->isEnabled());
    EXPECT_TRUE(search->Form().Button3->isEnabled());
    browser->show();
    SaveScreenshot(*browser, "search-sending");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search->AutoRunning(); }, GenerousWaitMs + lines * 300));
    EXPECT_EQ(search->ResultList()->currentRow(), lines - 1);
    EXPECT_GT(search->SentCount(), 0);
    EXPECT_GT(remote->RepliesSent(), before);
    EXPECT_NE(std::find(waits->Texts.begin(), waits->Texts.end(), GetLangText(78)), waits->Texts.end())
        << "the wait window says it is sending";
    EXPECT_EQ(std::find(waits->Texts.begin(), waits->Texts.end(), GetLangText(27)), waits->Texts.end());
    // Confirming the sent key narrows the list to the candidates with that code.
    search->Form().CheckBox1->setEnabled(true);
    search->Form().CheckBox1->click();
    EXPECT_LE(search->ResultList()->count(), lines);
    // Without a device the stepping does not start.
    sim->Unplug(remote);
    manager->DeviceChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->IsOpen(); }, GenerousWaitMs));
    boxes->Shown.clear();
    search->actAuroRushExecute();
    EXPECT_FALSE(search->AutoRunning());
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{GetLangText(6)});
}

// The loaded candidate follows the current line also when the keyboard moves it:
// a key click then sends the code of the line the user sees.
TEST_F(DeviceSearchTest, SendingSearchFollowsTheKeyboard) {
    TfrmRushSearch* search = openSendingSearch();
    ASSERT_TRUE(search);
    QListWidget* list = search->ResultList();
    ASSERT_GE(list->count(), 3);
    search->Picture()->SelectKey(0);
    list->setFocus();
    for (int row : {1, 2, 1}) {
        QTest::keyClick(list, row > list->currentRow() ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(list->currentRow(), row);
        EXPECT_EQ(search->Form().labCurrCodeNo->text(), list->item(row)->text());
        EXPECT_EQ(search->Picture()->SelectedIndex(), 0) << "the chosen key stays chosen";
    }
    // The code a key click sends is the current line's.
    const TSCStruct& c = search->Candidates[size_t(list->currentItem()->data(Qt::UserRole).toInt())];
    TLFURmtorKeyDataItems keys;
    FactoryDb.LoadRemoteKeys(c.CodeNumber, keys);
    EXPECT_EQ(search->Picture()->Keys.Keys[0].Code, CodesFromFactory(keys, ProtocolLibrary)[0]);
    // Stepping with "Next" sends once and loads once.
    const int sent = search->SentCount();
    search->Form().Button1->click();
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(search->Form().labCurrCodeNo->text(), list->item(2)->text());
    EXPECT_EQ(search->SentCount(), sent + (search->Picture()->Keys.HasCode(0) ? 1 : 0));
}

// However the browser closes, the automatic stepping stops with it: nothing is
// sent to the device behind a closed window (a transfer may start meanwhile).
TEST_F(DeviceSearchTest, SendingSearchStopsWhenTheBrowserCloses) {
    ASSERT_TRUE(openSendingSearch());
    const std::vector<std::function<void()>> closings = {
        [&] { browser->Form().Button1->click(); },          // OK
        [&] { browser->Form().Button2->click(); },          // Cancel
        [&] { QTest::keyClick(browser, Qt::Key_Escape); }, // Escape
        [&] { browser->close(); },                          // the close box
    };
    for (size_t i = 0; i < closings.size(); ++i) {
        SCOPED_TRACE(i);
        browser->show();
        auto* search = qobject_cast<TfrmRushSearch*>(browser->SearchForm());
        ASSERT_TRUE(search);
        search->Form().ListBox1->setCurrentRow(0);
        search->Picture()->SelectKey(0);
        search->SetIntervalMs(60000);
        search->Form().Button4->click();
        ASSERT_TRUE(search->AutoRunning());
        closings[i]();
        ASSERT_FALSE(browser->isVisible());
        EXPECT_FALSE(search->AutoRunning());
        EXPECT_FALSE(search->Form().Button3->isEnabled());
    }
}

// On a device that cannot take the stop report, switching the search's learning
// off shows the USB wait box (such devices learn near only).
TEST_F(DeviceSearchTest, LearningSearchShowsTheUsbWaitBoxWhenLearningStops) {
    sim->Unplug(remote);
    sim::RemoteOptions o;
    o.Product = AcceptedProductNames().at(2);
    remote = sim->Plug(o);
    manager->DeviceChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->IsOpen() && !manager->CanStopLearning(); }, GenerousWaitMs));
    chooseModelRow();
    browser->Form().tcCodeSearch->setCurrentIndex(2);
    browser->ShowSearchPanel(true);
    auto* search = qobject_cast<TfrmLearSearch*>(browser->SearchForm());
    ASSERT_TRUE(search);
    int boxes = 0;
    WhenShown<TfrmUSBMsg>(search, [search] { return search->findChild<TfrmUSBMsg*>("frmUSBMsg"); },
                          [&boxes](TfrmUSBMsg* box) { ++boxes, box->reject(); });
    QToolButton* nearButton = search->Form().SpeedButton1;
    ASSERT_TRUE(nearButton->isEnabled());
    nearButton->click();
    ASSERT_TRUE(manager->Learning());
    nearButton->click();
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(manager->Learning());
}

// A key learned from the simulator is recognised, confirmed and narrows the list.
TEST_F(DeviceSearchTest, LearningSearchNarrowsByALearnedKey) {
    chooseModelRow();
    browser->Form().tcCodeSearch->setCurrentIndex(2);
    browser->ShowSearchPanel(true);
    auto* search = qobject_cast<TfrmLearSearch*>(browser->SearchForm());
    ASSERT_TRUE(search);
    const int all = search->ResultList()->count();
    EXPECT_EQ(search->Picture()->SelectedIndex(), 0) << "POWER is chosen first";
    ASSERT_TRUE(search->Form().SpeedButton1->isEnabled());
    search->Form().SpeedButton1->click();
    ASSERT_TRUE(manager->Learning());
    // The device acknowledges and is armed again before it learns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return remote->LearnStarts() >= 2; }, GenerousWaitMs));
    const TBtnCodeRec code = powerCode();
    TInt64Arr values;
    for (int32_t i = 0; i < code.ValueCount; ++i) values.push_back(int64_t(uint32_t(code.Values[size_t(i)])));
    UserStrArray wave = encodeWave(*ProtocolLibrary[size_t(code.GroupIndex)].View, values);
    ASSERT_FALSE(wave.empty());
    const int32_t carrier = ProtocolLibrary[size_t(code.GroupIndex)].View->RootRec()->Carrier;
    remote->Learn(wave, carrier > 1000 ? carrier : 38000, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->Picture()->Keys.GetKeyChecked(0); }, GenerousWaitMs));
    SaveScreenshot(*browser, "search-learning");
    EXPECT_TRUE(search->Form().CheckBox1->isChecked());
    const int narrowed = search->ResultList()->count();
    EXPECT_GE(narrowed, 1);
    EXPECT_LE(narrowed, all);
    bool ownListed = false;
    for (int32_t c : search->ListedCandidates())
        ownListed |= search->Candidates[size_t(c)].CodeNumber == FactoryDb.RemoteDb().Models[size_t(model)].CodeId;
    EXPECT_TRUE(ownListed);
    // Cancelling the key filter lists every candidate again.
    search->Form().CheckBox1->click();
    EXPECT_EQ(search->ResultList()->count(), all);
    // The device plugged in again switches learning off and releases the button.
    ASSERT_TRUE(search->Form().SpeedButton1->isChecked()) << "learning goes on after a key";
    ASSERT_TRUE(manager->Learning());
    sim->Replug(remote);
    manager->DeviceChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search->Form().SpeedButton1->isChecked(); }, GenerousWaitMs));
    EXPECT_FALSE(manager->Learning());
    // Closing the browser switches learning off.
    search->Form().SpeedButton1->click();
    ASSERT_TRUE(manager->Learning());
    browser->reject();
    EXPECT_FALSE(manager->Learning());
    EXPECT_FALSE(manager->OnData);
}

} // namespace
} // namespace irt::test
