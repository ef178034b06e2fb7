// A macro comes back from a project file as it was made (its switch and delays),
// and a macro left switched off with steps is named before programming, with No
// as the answer Enter gives.

#include <gtest/gtest.h>

#include "codedata/DeviceText.h"
#include "device/ProgramImage.h"
#include "platform/AtomicFile.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/editors/MacroSteps.h"
#include "ui/main/FileRoad.h"
#include "ui/main/TransferRoad.h"

namespace irt::test {
namespace {

class MacroFile : public DeviceWindowTest {
protected:
    void SetUp() override {
        DeviceWindowTest::SetUp();
        if (HasFatalFailure()) return;
        macro = showMacroModel(*window);
        ASSERT_GE(macro, 0);
        // An own key on pages 0 and 1, and a macro sending both, the second after 250 ms.
        const int32_t nec = FindProtocolIndex("PID0001");
        for (int32_t p = 0; p < 2; ++p) {
            _TPX_Key k;
            k.KeyId = 0;
            k.KeyName = "POWER";
            k.ProtocolIndex = nec;
            k.Params[1] = 0x10 + p;
            CurrCodeInfo.StoreKeyInSlot(p, 0, k);
            CurrCodeInfo.Source[size_t(p)] = 2;
        }
        TMacroEdit edit(CurrCodeInfo, macro);
        edit.Enabled = true;
        ASSERT_TRUE(edit.SetStep(0, 0, 0));
        ASSERT_TRUE(edit.SetStep(1, 1, 0));
        edit.Apply(CurrCodeInfo);
        // This model's image keeps no delays, so the dialog fixes them at 500; the
        // file keeps whatever the code set holds.
        CurrCodeInfo.KeySlots[0][size_t(macro)].MacroDelay = 1000;
        CurrCodeInfo.KeySlots[1][size_t(macro)].MacroDelay = 250;
        ASSERT_TRUE(CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro);
        window->ShowCodeSet();
    }
    const TSrcKeyInfo& step(int32_t Page) const { return CurrCodeInfo.KeySlots[size_t(Page)][size_t(macro)]; }
    int32_t macro = -1;
};

TEST_F(MacroFile, TheSwitchAndDelaysSurviveAProjectFile) {
    const std::string file = folder.root() + "macro.irp";
    ASSERT_TRUE(window->FileRoad().SaveProject(file));
    CurrCodeInfo.ClearAllPages();
    for (TSrcKeyInfoItems& page : CurrCodeInfo.KeySlots)
        for (TSrcKeyInfo& slot : page) slot.MacroDelay = DefaultMacroDelay;
    ASSERT_TRUE(window->FileRoad().OpenProject(file));
    EXPECT_TRUE(step(0).IsMacro) << "Enable mac function";
    EXPECT_EQ(step(0).Params[1], 0x10);
    EXPECT_EQ(step(1).Params[1], 0x11);
    EXPECT_EQ(step(0).MacroDelay, 1000);
    EXPECT_EQ(step(1).MacroDelay, 250);

    // A reader that does not know the macro line reads the same keys: the line
    // sits among the page's texts, where no key is read.
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text, size_t(1) << 20));
    const size_t at = text.find("Macro keys=");
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at, text.find("Button's counts="));
    std::string without = text;
    without.erase(at, text.find("\r\n", at) + 2 - at);
    TCurrCodeInfo old = CurrCodeInfo;
    LoadCodeSetText(old, without);
    for (int32_t p = 0; p < CurrCodeInfo.PageCount; ++p)
        for (size_t s = 0; s < CurrCodeInfo.KeySlots[size_t(p)].size(); ++s) {
            EXPECT_EQ(old.KeySlots[size_t(p)][s].ProtocolIndex, CurrCodeInfo.KeySlots[size_t(p)][s].ProtocolIndex);
            EXPECT_EQ(old.KeySlots[size_t(p)][s].Params, CurrCodeInfo.KeySlots[size_t(p)][s].Params);
        }
    EXPECT_FALSE(old.KeySlots[0][size_t(macro)].IsMacro);

    // Switched off, it stays off.
    CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro = false;
    ASSERT_TRUE(window->FileRoad().SaveProject(file));
    CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro = true;
    ASSERT_TRUE(window->FileRoad().OpenProject(file));
    EXPECT_FALSE(step(0).IsMacro);
}

TEST_F(MacroFile, ASwitchedOffMacroWithStepsIsNamedBeforeProgramming) {
    EXPECT_TRUE(SwitchedOffMacros(CurrCodeInfo).empty());
    boxes->Shown.clear();
    EXPECT_TRUE(window->TransferRoad().BuildImage());
    EXPECT_TRUE(boxes->Shown.empty()) << "a macro that is on asks nothing";

    CurrCodeInfo.KeySlots[0][size_t(macro)].IsMacro = false;
    const std::string name = CurrCodeInfo.PageNames[0].str() + ": " + CurrCodeInfo.GetKeyDisplayName(0, macro);
    boxes->Answers = {TMsgAnswer::No};
    EXPECT_FALSE(window->TransferRoad().BuildImage());
    ASSERT_EQ(boxes->Shown.size(), 1u);
    EXPECT_EQ(boxes->Shown[0], GetLangText(TxtMacrosSwitchedOff, name) + "\n" + GetLangText(TxtProgramOtherKeys));
    EXPECT_EQ(boxes->Buttons[0], TMsgButtons::YesNoDefaultNo) << "Enter answers No";
    boxes->Answers = {TMsgAnswer::Yes};
    EXPECT_TRUE(window->TransferRoad().BuildImage());
}

} // namespace
} // namespace irt::test
