#pragma once
// The program started on a copy of the shipped data, with the code-database
// browser's sub-dialogs answered by a script, and helpers that write user,
// owner and shared databases.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <deque>
#include <filesystem>

#include "codedata/WaitWindow.h"
#include "codedata/DeviceText.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "protocol/DurationText.h"
#include "ui/QtText.h"
#include "online/ShareDatabase.h"
#include "online/ShareFileCtrl.h"
#include "ui/browser/BrowserRows.h"
#include "ui/browser/CodeList.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramStart.h"
#include "ui/UiFixtures.h"
#include "ui/NoMainDialogs.h"

namespace irt::test {

class ScriptedBrowserDialogs : public IBrowserDialogs {
public:
    std::deque<std::optional<TDeviceInfo>> Infos;
    bool LoginResult = false;
    std::function<bool()> Login;
    std::optional<Bytes> ShareFile, ShareList;
    int32_t Logins = 0, FileDownloads = 0, Edits = 0;
    std::vector<TDeviceInfoLimits> Limits;
    bool InputRemoteInfo(QWidget*, TDeviceInfo& Info, const TDeviceInfoLimits& FieldLimits) override {
        Limits.push_back(FieldLimits);
        if (Infos.empty() || !Infos.front()) {
            if (!Infos.empty()) Infos.pop_front();
            return false;
        }
        Info = *Infos.front();
        Infos.pop_front();
        return true;
    }
    bool UserLogin(QWidget*) override {
        ++Logins;
        return Login ? Login() : LoginResult;
    }
    std::optional<Bytes> DownloadShareFile(QWidget*, const std::string&) override {
        ++FileDownloads;
        return ShareFile;
    }
    std::optional<Bytes> DownloadShareList(QWidget*) override { return ShareList; }
    int32_t OwnerDownloads = 0;
    bool DownloadOwnerDatabase(QWidget*) override { return ++OwnerDownloads, false; }
    bool CanEditCode() const override { return true; }
    void EditCode(QWidget*, int32_t) override { ++Edits; }
    bool SearchOptions(QWidget*, TBrowserOptions&) override { return false; }
};

// The first model of the factory index whose remote exists.
inline int32_t FirstUsableFactoryModel() {
    const TMDFYFile& f = FactoryDb.RemoteDb();
    for (size_t i = 0; i < f.Models.size(); ++i)
        if (FactoryDb.IndexOfRemoteId(f.Models[i].CodeId) >= 0) return int32_t(i);
    return -1;
}

// One key of the user's own ("Mine", Protocol, first value 9): what an own
// device file of the tests holds.
inline _TPX_Keys OwnKeys(int32_t Protocol) {
    _TPX_Keys own(1);
    own[0].KeyName = "Mine";
    own[0].ProtocolIndex = Protocol;
    own[0].Params[0] = 9;
    return own;
}

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        std::filesystem::copy(IRT_DATA_DIR, folder.root() + "data",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        ReleaseLangTexts();
        LanguageNumber = 1;
        std::string error;
        window = StartMainWindow({}, std::make_shared<NoMainDialogs>(), error, false);
        ASSERT_TRUE(window) << error;
        SetMessageBoxes(boxes);
        window->SetBrowserDialogs(dialogs);
        browser = window->SelectRoad()->Browser();
    }
    void TearDown() override {
        window.reset();
        SetMessageBoxes(nullptr);
        // The wait window goes with the window, before the GUI it needs.
        SetWaitWindow(nullptr);
        ReleaseLangTexts();
        ShareLogOut();
        AdminLoggedIn = false;
    }

    int32_t firstUsableModel() const { return FirstUsableFactoryModel(); }
    // A user record holding the keys of a factory model.
    TFileMyData recordOf(int32_t Model, const char* Number, const char* Brand, const char* Name) const {
        const TMDFYModel& m = FactoryDb.RemoteDb().Models[size_t(Model)];
        _TPX_Keys keys;
        FactoryDb.LoadRemoteAsKeys(FactoryDb.GetDeviceTypeName(m.DeviceTypeIndex), FactoryDb.IndexOfRemoteId(m.CodeId),
                                   keys);
        TFileMyDataItems items;
        AddKeysToMyDatabase(-1, keys, Brand, items, "TV", Name);
        TFileMyData d = items.front();
        d.Number = Number;
        return d;
    }
    // Chooses the record's brand and its row on the user page; false when not listed.
    bool selectRecord(int32_t RecordIndex) {
        auto& f = browser->Form();
        for (int b = 0; b < f.ListBox2->count(); ++b) {
            f.ListBox2->setCurrentRow(b);
            int row = gridRowOfRecord(RecordIndex);
            if (row < 0) continue;
            f.tsGrid1->setCurrentIndex(browser->Rows(PageMy)->index(row, 0));
            return true;
        }
        return false;
    }
    int32_t gridRowOfRecord(int32_t RecordIndex) const {
        TBrowserRows* rows = browser->Rows(PageMy);
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->IdAt(r) == RecordIndex) return r;
        return -1;
    }

    ProgramFolder folder;
    std::shared_ptr<ScriptedBoxes> boxes = std::make_shared<ScriptedBoxes>();
    std::shared_ptr<ScriptedBrowserDialogs> dialogs = std::make_shared<ScriptedBrowserDialogs>();
    std::unique_ptr<TfrmCat> window;
    TfrmCodeList* browser = nullptr;
};

} // namespace irt::test
