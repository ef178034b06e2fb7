// Batch programming: the companion gets the image only after it sent the token
// it was started with.

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTest>

#include "ui/DeviceWindowFixture.h"
#include "ui/main/BatchRoad.h"

namespace irt::test {
namespace {

QByteArray Ask(const QString& Server, const QByteArray& Line) {
    QLocalSocket s;
    s.connectToServer(Server);
    if (!s.waitForConnected(GenerousWaitMs)) return "no connection";
    s.write(Line + "\n");
    s.flush();
    QByteArray got;
    (void)QTest::qWaitFor([&] {
        got += s.readAll();
        return s.state() == QLocalSocket::UnconnectedState;
    }, GenerousWaitMs);
    return got + s.readAll();
}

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

    EXPECT_TRUE(Ask(server, "0123").isEmpty()) << "a wrong token gets nothing";
    QByteArray wrong = token;
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    EXPECT_TRUE(Ask(server, wrong).isEmpty());
    const QByteArray image(reinterpret_cast<const char*>(CurrCodeInfo.Image.data()), qsizetype(CurrCodeInfo.Image.size()));
    EXPECT_EQ(Ask(server, token), BatchImageReply(0, image));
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
    CurrCodeInfo.CodeHidden[0] = 1;
    CurrCodeInfo.CodeText[0] = "88123";
    window->ShowCodeSet();
    ASSERT_EQ(window->Form().MyGrid->item(0, ColPid)->text(), "****");
    window->BatchRoad().Launch = [](const QString&, const QStringList&) { return true; };
    ASSERT_TRUE(window->BatchRoad().Start());
    const QByteArray image(reinterpret_cast<const char*>(CurrCodeInfo.Image.data()), qsizetype(CurrCodeInfo.Image.size()));
    const QByteArray reply = Ask(window->BatchRoad().ServerName(), window->BatchRoad().Token());
    ASSERT_EQ(reply, BatchImageReply(0, image));
    for (const char* text : {"PID0051", "OwnerKeyName", "88123", "NEC"}) EXPECT_EQ(reply.indexOf(text), -1) << text;
    // The page stays hidden in the window after the hand-over.
    EXPECT_EQ(CurrCodeInfo.CodeHidden[0], 1);
    EXPECT_EQ(window->Form().MyGrid->item(0, ColPid)->text(), "****");
}

} // namespace
} // namespace irt::test
