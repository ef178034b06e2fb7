#include <gtest/gtest.h>

#include "support/OnlineFixture.h"
#include "codedata/CodedataFixtures.h"
#include "codedata/CodeSet.h"
#include "codedata/DeviceText.h"
#include "codedata/MessageBoxes.h"
#include "online/LoginLogic.h"
#include "online/ShareDownload.h"
#include "online/ShareFileCtrl.h"
#include "online/TeleDownload.h"

using namespace irt;
using namespace irt::test;

// A user logs in, shares a device text file on service A, lists and downloads it
// with the web service's clearance; the administrator logs in, shares it on
// service B, everyone downloads the owner database, and the administrator
// deletes the share.
TEST_F(OnlineTest, ShareListDownloadAndDelete) {
    // A device text of one learned key, as the program writes it.
    _TPX_Keys keys(1);
    keys[0].KeyName = "Power";
    keys[0].KeyId = 1;
    keys[0].RawWave.Carrier = 38000;
    keys[0].RawWave.Durations = {90240, -45120, 5640, -16920, 5640, -400000};
    std::string text;
    WriteDeviceText(text, keys, "TV", "RM-1", "Sony");
    const Bytes deviceText = B(text);
    ASSERT_EQ(SubmitUserLogin("alice", HostilePassword, true), TLoginOutcome::LoggedIn);
    std::string message;
    ASSERT_TRUE(UploadShareFile(deviceText, "TV", "Sony", "RM-1", 4, "", "0", message)) << message;

    ShareDownload list(ShareDownload::Mode::ShareList, "", {});
    list.Start();
    list.Wait();
    ASSERT_TRUE(list.Done());
    TShareDataItems items;
    LoadShareIndex(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Model, "RM-1");

    ShareDownload one(ShareDownload::Mode::OneFile, std::to_string(items[0].ShareId), {});
    one.Start();
    one.Wait();
    ASSERT_TRUE(one.Done());
    EXPECT_EQ(one.Result(), deviceText);
    TCurrCodeInfo info;
    info.ApplyModelFrame(MakeNumberedModel(1, 0, 10));
    EXPECT_EQ(LoadDeviceText(info, SplitTextLines(text), 0), DeviceTextOk);

    AdminLoginLogic admin;
    ASSERT_EQ(admin.Submit("admin7", "s3cret&gtype=0", false), TLoginOutcome::LoggedIn);
    ASSERT_TRUE(AdminLoggedIn);
    ASSERT_TRUE(UploadTeleShareFile(deviceText, TeleAdminName, TeleAdminPassword, 4, "", "RM-1", "Sony", "TV",
                                    message))
        << message;
    int32_t newest = GetShareLastId();
    ASSERT_GT(newest, 0);

    TeleDownload owner({});
    owner.Start();
    owner.Wait();
    ASSERT_TRUE(owner.Done());
    TShareFileCtrlListArr listed;
    ListTeleShareFile("acme", listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].ShareId, newest);
    Bytes extracted;
    ExtractTeleShare(extracted, newest);
    EXPECT_EQ(extracted, deviceText);

    ASSERT_TRUE(DeleteTeleShare(uint32_t(newest), message)) << message;
    TeleDownload again({});
    again.Start();
    again.Wait();
    ASSERT_TRUE(again.Done());
    ListTeleShareFile("acme", listed);
    EXPECT_TRUE(listed.empty());
}
