// No false success: a road that did not do all it shows says what it left out,
// and one that could not do it changes nothing and says so.

#include <gtest/gtest.h>

#include <QApplication>

#include "device/ProgramImage.h"
#include "protocol/ProtocolLibrary.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/main/TransferRoad.h"

namespace irt::test {
namespace {

constexpr int32_t TxtQuestionCaption = 44;

class FalseSuccess : public DeviceWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    // A protocol key on page 0 and, in slot 1, a raw wave no protocol can be made for.
    void putKeys() {
        const int32_t nec = FindProtocolIndex("PID0051");
        ASSERT_GE(nec, 0);
        TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][0];
        s.ProtocolIndex = nec;
        s.PID = "PID0051";
        s.Params[0] = 4;
        CurrCodeInfo.RawWaves[0].resize(CurrCodeInfo.KeySlots[0].size());
        CurrCodeInfo.KeySlots[0][1].ProtocolIndex = -1;
        CurrCodeInfo.RawWaves[0][1] = {38000, {5600, -5600, 5600, -5600}};
        CurrCodeInfo.Source[0] = 2;
        CurrCodeInfo.HistoryIndex = -1;
        window->ShowCodeSet();
    }
    std::string leftOutQuestion() const {
        return GetLangText(TxtKeysLeftOut, CurrCodeInfo.PageNames[0].str() + ": " + CurrCodeInfo.GetKeyDisplayName(0, 1));
    }
};

// The table shows the raw key as learned; the image cannot hold it: the build
// names it and programming goes on only when the user says so.
TEST_P(FalseSuccess, AnImageWithoutAKeyTheTableShowsNamesItFirst) {
    plugRemote(GetParam());
    ASSERT_NO_FATAL_FAILURE(putKeys());
    ASSERT_TRUE(CurrCodeInfo.IsSlotAssigned(0, 1));
    TCurrCodeInfo copy = CurrCodeInfo;
    const TProgramBuild build = BuildProgramImage(copy, ProtocolLibrary);
    ASSERT_TRUE(build.ok()) << build.Reason;
    EXPECT_EQ(build.LeftOut, (TKeySlotRefs{{0, 1}}));

    const size_t frames = dev->Frames().size();
    boxes->Answers = {TMsgAnswer::No};
    EXPECT_FALSE(window->TransferRoad().Program());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], leftOutQuestion());
    EXPECT_EQ(boxes->Captions[0], GetLangText(TxtQuestionCaption));
    EXPECT_EQ(dev->Frames().size(), frames) << "No programs nothing";

    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Yes};
    EXPECT_TRUE(window->TransferRoad().Program());
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{leftOutQuestion()});

    // Without the raw key the image holds every key: no question.
    CurrCodeInfo.RawWaves[0][1].Durations.clear();
    boxes->Shown.clear();
    EXPECT_TRUE(window->TransferRoad().BuildImage());
    EXPECT_TRUE(boxes->Shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Families, FalseSuccess, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "Usb" : "Ir"); });

} // namespace
} // namespace irt::test
