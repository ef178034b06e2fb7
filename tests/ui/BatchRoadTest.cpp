// Batch programming: the companion gets the image only after it sent the token
// it was started with.

#include <gtest/gtest.h>

#include "codedata/HiddenCodes.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/ScriptedWindowDialogs.h"
#include "ui/main/BatchRoad.h"

namespace irt::test {
namespace {

TEST_F(DeviceWindowTest, TheCompanionProvesItWasStartedByUsBeforeItGetsTheImage) {
    UsbMode = false;
    ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
    CurrCodeInfo.KeySlots[0][0].ProtocolIndex = FindProtocolIndex("PID0051");
    CurrCodeInfo.KeySlots[0][0].Params[0] = 4;
    CurrCodeInfo.Source[0] = 2;
    window->ShowCodeSet();
    QStringList env;
    window->BatchRoad().Launch = [&](const QString&, const QStringList& Environment) {
        env = Environment;
        return true;
    };
    ASSERT_TRUE(window->BatchRoad().Start());
    ASSERT_FALSE(CurrCodeInfo.Image.empty());
    const QByteArray token = window->BatchRoad().Token();
    EXPECT_EQ(token.size(), 64);
    EXPECT_TRUE(env.contains("IRT_BATCH_TOKEN=" + QString::fromLatin1(token)));
    const QString server = window->BatchRoad().ServerName();

    EXPECT_TRUE(AskBatchCompanion(server, "0123").isEmpty()) << "a wrong token gets nothing";
    QByteArray wrong = token;
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    EXPECT_TRUE(AskBatchCompanion(server, wrong).isEmpty());
    const QByteArray image(reinterpret_cast<const char*>(CurrCodeInfo.Image.data()), qsizetype(CurrCodeInfo.Image.size()));
    EXPECT_EQ(AskBatchCompanion(server, token), BatchImageReply(0, image));

    // A companion that does not start is said, and nobody is waited for.
    window->BatchRoad().Launch = [](const QString&, const QStringList&) { return false; };
    boxes->Shown.clear();
    EXPECT_FALSE(window->BatchRoad().Start());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(342, TBatchRoad::CompanionPath().toStdString()));
    EXPECT_EQ(AskBatchCompanion(window->BatchRoad().ServerName(), window->BatchRoad().Token()), "no connection");
}

// Owner codes hidden in the window: the companion gets them only in the device's
// own image (the bytes the remote is programmed with), never as readable text.
TEST_F(DeviceWindowTest, TheCompanionGetsHiddenCodesOnlyAsTheDevicesImage) {
    UsbMode = false;
    ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
    CurrCodeInfo.KeySlots[0][0].ProtocolIndex = FindProtocolIndex("PID0051");
    CurrCodeInfo.KeySlots[0][0].PID = "PID0051";
    CurrCodeInfo.KeySlots[0][0].KeyName = "OwnerKeyName";
    CurrCodeInfo.KeySlots[0][0].Params[0] = 4;
    CurrCodeInfo.Source[0] = 3;
    MarkPageOwnerCodes(CurrCodeInfo, 0);
    CurrCodeInfo.CodeText[0] = "88123";
    window->ShowCodeSet();
    ASSERT_EQ(window->Form().MyGrid->item(0, ColPid)->text(), "****");
    window->BatchRoad().Launch = [](const QString&, const QStringList&) { return true; };
    ASSERT_TRUE(window->BatchRoad().Start());
    const QByteArray image(reinterpret_cast<const char*>(CurrCodeInfo.Image.data()), qsizetype(CurrCodeInfo.Image.size()));
    const QByteArray reply = AskBatchCompanion(window->BatchRoad().ServerName(), window->BatchRoad().Token());
    ASSERT_EQ(reply, BatchImageReply(0, image));
    for (const char* text : {"PID0051", "OwnerKeyName", "88123", "NEC"}) EXPECT_EQ(reply.indexOf(text), -1) << text;
    // The page stays hidden in the window after the hand-over.
    EXPECT_TRUE(PageCodesHidden(CurrCodeInfo, 0));
    EXPECT_EQ(window->Form().MyGrid->item(0, ColPid)->text(), "****");
}

} // namespace
} // namespace irt::test
