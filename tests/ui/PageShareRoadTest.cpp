// A page into the user database, up to a share service, and into a device file:
// each asks for the page's device type, brand and model where the page needs it.

#include <gtest/gtest.h>

#include <QApplication>

#include "codedata/HiddenCodes.h"
#include "codedata/DeviceText.h"
#include "codedata/UserDatabase.h"
#include "online/ShareDatabase.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "server/ShareServer.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/ShareSiteFixture.h"
#include "ui/main/FileRoad.h"

namespace irt::test {
namespace {

// Answers every open and save dialog with the path in Next and counts each call in Asked, so a
// test can tell whether the window reached the file dialog at all.
class OneFile : public IFileDialogs {
public:
    QString Next;
    int32_t Asked = 0;
    // The comma operator counts the call first and then returns Next.
    QString OpenFile(QWidget*, const QString&) override { return ++Asked, Next; }
    QString SaveFile(QWidget*, const QString&, const QString&) override { return ++Asked, Next; }
};

// Each test starts with an IR-family remote plugged in and page 0 holding two coded keys, typed by
// the user, named TV, Acme, T100.
class PageShareTest : public DeviceWindowTest {
protected:
    void SetUp() override {
        DeviceWindowTest::SetUp();
        window->FileRoad().SetDialogs(files);
        plugRemote(false);
        // ASSERT_GE ends SetUp early if the protocol library has no PID0051, so no test runs on an
        // uncoded page.
        const int32_t nec = FindProtocolIndex("PID0051");
        ASSERT_GE(nec, 0);
        // Slots 0 and 2 get Params[0] 0x10 and 0x12, so the two keys differ.
        for (int32_t slot : {0, 2}) {
            TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][size_t(slot)];
            s.ProtocolIndex = nec;
            s.PID = "PID0051";
            s.Params[0] = 0x10 + slot;
        }
        // Source 2 marks the page as typed by the user; the upload test shows that Source 0 is
        // refused with text 23.
        CurrCodeInfo.Source[0] = 2;
        CurrCodeInfo.DeviceType[0] = "TV";
        CurrCodeInfo.Brand[0] = "Acme";
        CurrCodeInfo.Model[0] = "T100";
        // The window is redrawn after the edits so its actions act on this page.
        window->ShowCodeSet();
    }
    void TearDown() override {
        // Logs out before the base teardown so a share log-in made by one test is not seen by the
        // next.
        ShareLogOut();
        DeviceWindowTest::TearDown();
    }
    // Counts the records in the user database as it is loaded from disk; tests compare this count
    // before and after an action.
    static size_t myRecords() {
        TFileMyDataItems items;
        LoadMyDatabase(items);
        return items.size();
    }
    // The same object is handed to the window's FileRoad in SetUp, so a test sees the Asked calls
    // the window made.
    std::shared_ptr<OneFile> files = std::make_shared<OneFile>();
};

TEST_F(PageShareTest, AddToMyDatabaseAsksTheInfoAndBeforeReplacing) {
    Ui::TfrmCat& f = window->Form();
    ASSERT_TRUE(f.actAddToMyDb->isEnabled());
    // The tooltip must no longer contain text 263.
    EXPECT_EQ(f.actAddToMyDb->toolTip().indexOf(LangText(263)), -1) << "no longer \"not yet available\"";
    const size_t before = myRecords();

    // Cancel on the device information stores nothing.
    browserDialogs->Infos = {std::nullopt};
    f.actAddToMyDb->trigger();
    EXPECT_EQ(myRecords(), before);

    boxes->Shown.clear();
    // The model is longer than the page's field; the stored model is its first 16 characters, "Z-9
    // and a model ".
    browserDialogs->Infos = {TDeviceInfo{"VCR", "Zeta", "Z-9 and a model name too long"}};
    f.actAddToMyDb->trigger();
    ASSERT_EQ(myRecords(), before + 1);
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(25));
    EXPECT_EQ(std::string(CurrCodeInfo.Model[0].view()), "Z-9 and a model ") << "cut to the page's field";
    TFileMyDataItems items;
    LoadMyDatabase(items);
    // FindMyRecordOfPage gives an index of at least 0 when the page's record is in the file.
    EXPECT_GE(FindMyRecordOfPage(CurrCodeInfo, 0, items), 0);

    // The same device information again: asked before replacing; No keeps the file.
    boxes->Shown.clear();
    // The one queued answer, No, is given to the replace question, text 26 with the model.
    boxes->Answers = {TMsgAnswer::No};
    browserDialogs->Infos = {TDeviceInfo{"VCR", "Zeta", "Z-9 and a model "}};
    f.actAddToMyDb->trigger();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(26, "Z-9 and a model "));
    EXPECT_EQ(myRecords(), before + 1);

    // A factory page with a device type is stored without asking.
    CurrCodeInfo.Source[0] = 0;
    CurrCodeInfo.Model[0] = "F-1";
    browserDialogs->Infos.clear();
    boxes->Shown.clear();
    f.actAddToMyDb->trigger();
    EXPECT_EQ(myRecords(), before + 2);

    // Owner codes never go into the user's file.
    MarkPageOwnerCodes(CurrCodeInfo, 0);
    CurrCodeInfo.Model[0] = "Hidden";
    f.actAddToMyDb->trigger();
    EXPECT_EQ(myRecords(), before + 2);
}

// A damaged user database or one that cannot be written is said, never passed over.
TEST_F(PageShareTest, AddToMyDatabaseSaysWhyNothingWasAdded) {
    Ui::TfrmCat& f = window->Form();
    ASSERT_TRUE(MakeUserFolders(std::filesystem::path(MyDatabaseWritePath()).parent_path().string()));
    // Forty bytes of 0xAB are not a user database the program can read.
    const Bytes junk(40, 0xAB);
    ASSERT_TRUE(WriteFileAtomic(MyDatabaseWritePath(), junk));
    boxes->Shown.clear();
    browserDialogs->Infos = {TDeviceInfo{"TV", "Acme", "T100"}};
    f.actAddToMyDb->trigger();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    // rfind at position 0 is a starts-with check: the box begins with text 131 and the path, and
    // may say more after it.
    EXPECT_EQ(boxes->Shown[0].rfind(GetLangText(131, MyDatabaseWritePath()), 0), 0u) << boxes->Shown[0];
    Bytes kept;
    // Reading it back unchanged, up to 1 MiB, shows the damaged file was not written over.
    ASSERT_TRUE(ReadWholeFile(MyDatabaseWritePath(), kept, 1 << 20));
    EXPECT_EQ(kept, junk);

    // A data folder that cannot be made: the write fails, and the box says where.
    const std::string blocker = folder.root() + "blocker";
    ASSERT_TRUE(WriteFileAtomic(blocker, junk));
    // ScopedValue puts UserDataPath back when the test ends.
    ScopedValue<std::string> data{UserDataPath, blocker + "/data/"};
    boxes->Shown.clear();
    browserDialogs->Infos = {TDeviceInfo{"TV", "Acme", "T100"}};
    f.actAddToMyDb->trigger();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(132, MyDatabaseWritePath()));
    EXPECT_NE(boxes->Shown[0], GetLangText(25));
}

TEST_F(PageShareTest, UploadNeedsAnEditedPageAndALogIn) {
    Ui::TfrmCat& f = window->Form();
    ASSERT_TRUE(f.actUpload->isEnabled());
    CurrCodeInfo.Source[0] = 0;
    boxes->Shown.clear();
    f.actUpload->trigger();
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(23));

    // Nobody logged in and the log-in refused: nothing is sent, nothing said.
    CurrCodeInfo.Source[0] = 2;
    boxes->Shown.clear();
    browserDialogs->Infos = {TDeviceInfo{"TV", "Acme", "T100"}};
    f.actUpload->trigger();
    // Logins counts log-in attempts; one refused attempt and no box means the upload stopped
    // quietly.
    EXPECT_EQ(browserDialogs->Logins, 1);
    EXPECT_TRUE(boxes->Shown.empty());
}

TEST_F(PageShareTest, UploadReachesTheServer) {
    {
        // The local site lives only in this block, so it has stopped before the checks run.
        LocalShareSite site(folder.root(), *browserDialogs);
        ASSERT_TRUE(site.Started());
        boxes->Shown.clear();
        browserDialogs->Infos = {TDeviceInfo{"TV", "Acme", "T200"}};
        window->Form().actUpload->trigger();
    }
    EXPECT_EQ(browserDialogs->Logins, 1);
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(362, "Acme T200")) << "what went up and where it is now";
    // The model from the information dialog is also written into the page.
    EXPECT_EQ(std::string(CurrCodeInfo.Model[0].view()), "T200");
}

TEST_F(PageShareTest, SavingADeviceFileAsksTheInfoFirst) {
    const std::string file = folder.root() + "page.txt";
    files->Next = QString::fromStdString(file);
    browserDialogs->Infos = {std::nullopt};
    window->Form().actSaveIrFile->trigger();
    // The file dialog was never asked, and no file appears.
    EXPECT_EQ(files->Asked, 0) << "Cancel on the information stops before the file dialog";
    EXPECT_FALSE(std::filesystem::exists(file));

    browserDialogs->Infos = {TDeviceInfo{"SAT", "Orbit", "O-7"}};
    window->Form().actSaveIrFile->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));
    TCurrCodeInfo back = CurrCodeInfo;
    // The copy's page 0 is cleared first, so brand and model can come only from the loaded file;
    // LoadDeviceFile returns 0 on success.
    back.ClearPage(0, false);
    ASSERT_EQ(LoadDeviceFile(back, file, 0), 0);
    EXPECT_EQ(std::string(back.Brand[0].view()), "Orbit");
    EXPECT_EQ(std::string(back.Model[0].view()), "O-7");
    EXPECT_EQ(std::string(CurrCodeInfo.DeviceType[0].view()), "SAT");

    // Owner codes are not written to a file.
    std::filesystem::remove(file);
    MarkPageOwnerCodes(CurrCodeInfo, 0);
    browserDialogs->Infos = {TDeviceInfo{"SAT", "Orbit", "O-7"}};
    window->Form().actSaveIrFile->trigger();
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
} // namespace irt::test
