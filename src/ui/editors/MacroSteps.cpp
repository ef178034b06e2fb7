/*
 * Keeps a six-entry working copy of one macro key's steps, taken from the macro's slot on each
 * page, together with the rules for changing it. stepCount_ is one past the last page that has the
 * slot, and edits are bounded by it or by MacroStepCount. Owner steps are pinned: CanMoveStep
 * refuses to swap them, and Apply leaves their code on their page while the other filled steps are
 * packed forward around them. Apply is the one method here that writes into a code set.
 */
#include "ui/editors/MacroSteps.h"

#include "codedata/HiddenCodes.h"
#include "device/UsbImageLayout.h"
#include "platform/Cp936Text.h"
#include "platform/IntText.h"
#include "protocol/DurationText.h"

namespace irt {

TMacroEdit::TMacroEdit(const TCurrCodeInfo& Info, int32_t MacroSlot) : info_(Info), slot_(MacroSlot) {
    // Enabled mirrors the IsMacro flag of the slot on page 0 only; the other pages' flags are not
    // consulted.
    Enabled = Info.HasSlot(0, MacroSlot) && Info.KeySlots[0][size_t(MacroSlot)].IsMacro;
    for (size_t k = 0; k < MacroStepCount; ++k) {
        Steps[k] = TSrcKeyInfo{};
        Steps[k].MacroDelay = DefaultMacroDelay;
        // A step for a page without the slot stays empty with the default delay; stepCount_ tracks
        // the last page that has it, so a slot on pages 0, 1 and 3 gives 4.
        if (!Info.HasSlot(int32_t(k), MacroSlot)) continue;
        Steps[k] = Info.KeySlots[k][size_t(MacroSlot)];
        stepCount_ = k + 1;
    }
    DelaysKept = UsbImageKeepsMacroDelays(Info, MacroSlot);
    if (!DelaysKept)
        for (TSrcKeyInfo& s : Steps) s.MacroDelay = DefaultMacroDelay;
}

std::vector<TMacroSource> TMacroEdit::Sources(int32_t Page) const {
    std::vector<TMacroSource> list;
    // A step is a copy of its key on the macro's pages: hidden codes offer none.
    if (PageCodesHidden(info_, Page)) return list;
    auto hasCode = [&](size_t Slot) {
        return info_.HasSlot(Page, int32_t(Slot)) && info_.KeySlots[size_t(Page)][Slot].ProtocolIndex >= 0;
    };
    const size_t count = info_.PageKeyCount;
    for (size_t i = 0; i < info_.NetKeys.size() && i < count; ++i)
        if (info_.NetKeys[i].Enabled && hasCode(i)) list.push_back({int32_t(i), info_.NetKeys[i].KeyName.str()});
    // Second-set slots count..2*count-1 take their enable flag from the first-set key i - count,
    // but their name from the slot itself.
    if (info_.DoublePages)
        for (size_t i = count; i < 2 * count && i < info_.NetKeys.size() + count; ++i)
            if (info_.NetKeys[i - count].Enabled && hasCode(i))
                list.push_back({int32_t(i), info_.KeySlots[size_t(Page)][i].KeyName.str()});
    return list;
}

bool TMacroEdit::SetStep(size_t Step, int32_t Page, int32_t Slot) {
    if (Step >= stepCount_ || !info_.HasSlot(Page, Slot) || PageCodesHidden(info_, Page)) return false;
    const TSrcKeyInfo& key = info_.KeySlots[size_t(Page)][size_t(Slot)];
    if (key.ProtocolIndex < 0) return false;
    std::string name = size_t(Slot) < info_.NetKeys.size() ? info_.NetKeys[size_t(Slot)].KeyName.str() : key.KeyName.str();
    Steps[Step] = key;
    // The name is the page's name, a backslash and the key name, passed through Cp936Prefix with a
    // limit of 32; the delay resets, and the copy never carries the source key's macro flag.
    Steps[Step].KeyName = std::string(Cp936Prefix(info_.PageNames[size_t(Page)].str() + "\\" + name, 32));
    Steps[Step].MacroDelay = DefaultMacroDelay;
    Steps[Step].IsMacro = false;
    if (!Steps[Step].IsOwner()) Steps[Step].Origin = TKeyOrigin::User; // the user chose it
    return true;
}

bool TMacroEdit::OwnerStep(size_t Step) const {
    return Step < MacroStepCount && Steps[Step].IsOwner() && Steps[Step].ProtocolIndex >= 0;
}

bool TMacroEdit::CanMoveStep(size_t Step, int32_t Delta) const {
    const int64_t to = int64_t(Step) + Delta;
    // int64_t keeps Step + Delta from wrapping, so moving step 0 up gives -1 and is refused rather
    // than becoming a huge size_t.
    return Step < stepCount_ && to >= 0 && to < int64_t(stepCount_) && !OwnerStep(Step) && !OwnerStep(size_t(to));
}

void TMacroEdit::MoveStep(size_t Step, int32_t Delta) {
    if (CanMoveStep(Step, Delta)) std::swap(Steps[Step], Steps[size_t(int64_t(Step) + Delta)]);
}

void TMacroEdit::ClearSteps() {
    for (TSrcKeyInfo& s : Steps) {
        s = TSrcKeyInfo{};
        s.MacroDelay = DefaultMacroDelay;
    }
}

bool TMacroEdit::SetDelay(size_t Step, std::string_view Text) {
    int32_t v = 0;
    const std::string t = TrimBlanks(Text);
    // Only plain digits pass, so a sign, a decimal point or inner blanks fail before TryStrToInt;
    // UsbMacroDelayFits then decides whether the image can hold the value.
    if (!DelaysKept || Step >= MacroStepCount || t.empty() || t.find_first_not_of("0123456789") != std::string::npos ||
        !TryStrToInt(t, v) || !UsbMacroDelayFits(uint32_t(v)))
        return false;
    Steps[Step].MacroDelay = uint16_t(v);
    return true;
}

std::string TMacroEdit::StepName(size_t Step) const {
    if (Step >= MacroStepCount || Steps[Step].ProtocolIndex < 0) return {};
    if (OwnerStep(Step)) return HiddenCodeText;
    return Steps[Step].KeyName.view().empty() ? std::string(MacroUnnamedStep) : Steps[Step].KeyName.str();
}

uint16_t TMacroEdit::StepDelay(size_t Step) const {
    if (Step >= MacroStepCount || Steps[Step].ProtocolIndex < 0) return DefaultMacroDelay;
    return Steps[Step].MacroDelay;
}

bool TMacroEdit::HasFilledStep() const {
    for (const TSrcKeyInfo& s : Steps)
        if (s.ProtocolIndex >= 0) return true;
    return false;
}

bool TMacroEdit::HasOwnStep() const {
    for (size_t k = 0; k < stepCount_; ++k)
        if (Steps[k].ProtocolIndex >= 0 && !OwnerStep(k)) return true;
    return false;
}

void TMacroEdit::Apply(TCurrCodeInfo& Info) const {
    // The filled steps first, in their order; every page after them gets an
    // empty step, so that a cleared macro is empty on the remote too. An owner
    // step stays on its page with its code: the others pack around it, and only
    // its delay is the user's to change.
    std::vector<const TSrcKeyInfo*> filled;
    for (size_t k = 0; k < stepCount_; ++k)
        if (Steps[k].ProtocolIndex >= 0 && !OwnerStep(k)) filled.push_back(&Steps[k]);
    TSrcKeyInfo empty;
    empty.MacroDelay = DefaultMacroDelay;
    size_t next = 0;
    for (size_t page = 0; page < stepCount_; ++page) {
        const bool owner = OwnerStep(page);
        // Example: steps [A, empty, O (owner), B] give pages A, B, O, empty: page 1 takes B, page
        // 2 keeps O, and page 3 has run out of filled steps.
        const TSrcKeyInfo& step = owner ? Steps[page] : next < filled.size() ? *filled[next++] : empty;
        // Each page is written in the macro slot and in the same slot of the second key set,
        // PageKeyCount further on; HasSlot skips whichever does not exist.
        for (int32_t slot : {slot_, int32_t(Info.PageKeyCount) + slot_}) {
            if (!Info.HasSlot(int32_t(page), slot)) continue;
            TSrcKeyInfo& into = Info.KeySlots[page][size_t(slot)];
            if (owner) {
                if (DelaysKept) into.MacroDelay = step.MacroDelay;
                continue;
            }
            // The slot keeps its own IsMacro flag through the copy; page 0's flag is set
            // separately below.
            const bool keepFlag = into.IsMacro;
            into = step;
            into.IsMacro = keepFlag;
        }
    }
    // Owner steps alone would send nothing of the user's: such a macro stays off.
    if (Info.HasSlot(0, slot_)) Info.KeySlots[0][size_t(slot_)].IsMacro = Enabled && HasOwnStep();
    Info.HistoryIndex = -1;
}

} // namespace irt
