#pragma once
// The steps of one macro key as the macro-key dialog edits them: a working copy of
// the steps (slot m of pages 0..5, as many as the model has pages), the keys a
// step can take, and writing the steps back packed to the front.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/CodeSet.h"

namespace irt {

constexpr size_t MacroStepCount = 6;
// Shown for a step with a protocol but no name.
inline constexpr std::string_view MacroUnnamedStep = "Unkonw";
// UI texts: the delays the remote keeps (50 ms steps), and why a model's delays
// cannot be changed.
constexpr int32_t TxtMacroBadDelay = 393;
constexpr int32_t TxtMacroDelaysFixed = 392;
constexpr int32_t TxtMacroDelayRange = 394;
// UI text: a macro switched on whose filled steps are all owner steps stays off.
constexpr int32_t TxtMacroOnlyOwnerSteps = 441;

using TMacroSteps = std::array<TSrcKeyInfo, MacroStepCount>;

// A key of a page a step can send: its slot and the name shown for it.
struct TMacroSource {
    int32_t Slot = -1;
    std::string Name;
};

class TMacroEdit {
public:
    TMacroEdit(const TCurrCodeInfo& Info, int32_t MacroSlot);

    bool Enabled = false;
    TMacroSteps Steps;
    // The model's image keeps the steps' delays; without room for them every
    // delay stays the default, which the remote's own timing stands for.
    bool DelaysKept = false;

    // The steps the model has room for: one per page, at most six.
    size_t StepCount() const { return stepCount_; }
    // The keys of Page with a code, in definition order (second-set keys too);
    // none on a page of hidden codes, whose keys never become steps.
    std::vector<TMacroSource> Sources(int32_t Page) const;
    // Step Step := the key in Slot of Page, named Page\Key; false for no such key.
    bool SetStep(size_t Step, int32_t Page, int32_t Slot);
    // An owner code is a step that never moves to another page: it is neither
    // swapped nor packed, and shows no name.
    bool OwnerStep(size_t Step) const;
    bool CanMoveStep(size_t Step, int32_t Delta) const;
    void MoveStep(size_t Step, int32_t Delta);
    void ClearSteps();
    // A typed delay; false (step untouched) when the image cannot keep it exactly
    // or keeps no delays at all.
    bool SetDelay(size_t Step, std::string_view Text);
    // What the grid shows of a step: its name ("" for an empty step) and delay.
    std::string StepName(size_t Step) const;
    uint16_t StepDelay(size_t Step) const;
    bool HasFilledStep() const;
    // A filled step that is no owner step: what switching the macro on needs.
    bool HasOwnStep() const;

    // Writes the steps into Info, the filled ones packed to pages 0, 1, ... and
    // the rest emptied; an owner step keeps its page and code and takes its delay.
    // A macro without a step of the user's is switched off.
    void Apply(TCurrCodeInfo& Info) const;

private:
    const TCurrCodeInfo& info_;
    int32_t slot_;
    size_t stepCount_ = 0;
};

} // namespace irt
