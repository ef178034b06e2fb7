#include "device/ProgramImage.h"

#include <algorithm>

#include "codedata/HiddenCodes.h"
#include "device/IrImageBuilder.h"
#include "device/UsbImageBuilder.h"

namespace irt {

namespace {

// The slot's protocol key goes in every field: nothing of it (its values, whose it
// was) stays behind for a code typed into the row later. A learned wave stays,
// with its mark.
void forgetProtocol(TCurrCodeInfo& Info, int32_t Page, int32_t Slot) {
    Info.ForgetSlotProtocol(Page, Slot);
    TSrcKeyInfo& s = Info.KeySlots[size_t(Page)][size_t(Slot)];
    if (!Info.IsSlotAssigned(Page, Slot)) s.Origin = TKeyOrigin::Fill;
}

} // namespace

bool IsPageCoded(const TCurrCodeInfo& Info, int32_t Page) {
    for (size_t i = 0; i < Info.NetKeys.size(); ++i)
        if (Info.NetKeys[i].KeyType == OwnKeyType && Info.IsSlotAssigned(Page, int32_t(i))) return true;
    return false;
}

void ApplyLinkedKeys(TCurrCodeInfo& Info) {
    if (Info.PageKeyCount == Info.EnabledKeyCount) return;
    const int32_t keys = std::min<int32_t>(Info.PageKeyCount, int32_t(Info.NetKeys.size()));
    const int32_t pages = std::min<int32_t>(Info.PageCount, MaxCodePages);
    std::vector<bool> coded(static_cast<size_t>(pages), false);
    for (int32_t p = 0; p < pages; ++p) coded[size_t(p)] = IsPageCoded(Info, p);
    for (int32_t i = 0; i < keys; ++i) {
        const uint8_t type = Info.NetKeys[size_t(i)].KeyType;
        if (type == OwnKeyType) continue;
        int32_t c = -1;
        for (int32_t k = 0; k < int32_t(Info.NetKeys.size()) && c < 0; ++k)
            if (Info.NetKeys[size_t(k)].KeyCode == type) c = k;
        if (c < 0) continue;
        for (int32_t p = 0; p < pages; ++p) {
            for (int32_t slot : {i, Info.DoublePages ? i + Info.PageKeyCount : -1}) {
                if (slot < 0 || !Info.HasSlot(p, slot)) continue;
                // A linked key sends the first page's code of the key it names on
                // every coded page (a key that "punches through" to one device).
                // An owner code of the first page never lands on another page: there
                // the key takes its own page's code.
                const int32_t from = MayCopyKey(Info, 0, c, p) ? 0 : p;
                if (coded[size_t(p)]) Info.CopyKeySlot(from, c, p, slot);
                else forgetProtocol(Info, p, slot);
            }
        }
    }
}

void MergeSecondKeySet(TCurrCodeInfo& Info) {
    if (Info.PageCount < 2) return;
    const int32_t n = int32_t(Info.KeySlots[1].size()) - int32_t(Info.KeySetOffset);
    for (int32_t i = 0; i < n; ++i) Info.CopyKeySlot(1, i, 0, Info.KeySetOffset + i);
}

void ClearSecondKeySet(TCurrCodeInfo& Info) {
    TSrcKeyInfoItems& slots = Info.KeySlots[0];
    TIR_RawWaves& waves = Info.RawWaves[0];
    for (size_t i = Info.KeySetOffset; i < slots.size(); ++i) {
        slots[i].ProtocolIndex = -1;
        if (i < waves.size()) waves[i].Durations.clear();
    }
}

TProgramBuild BuildProgramImage(TCurrCodeInfo& Info, const TMyClientGsList& Library) {
    if (Info.CountAllAssignedKeys() == 0) return {TxtNoKeysToProgram, {}, {}};
    ApplyLinkedKeys(Info);
    if (Info.UsbFamily == 0) {
        // The second key set joins the first page on a copy: the code set stays as
        // the user left it, and no page takes another page's keys.
        TCurrCodeInfo merged;
        if (Info.KeySetOffset > 0) {
            merged = Info;
            MergeSecondKeySet(merged);
        }
        TCurrCodeInfo& built = Info.KeySetOffset > 0 ? merged : Info;
        TIrBuildResult r = BuildIrRemoteImage(built, Library, IrImageDecoder());
        if (&built != &Info) Info.Image = std::move(built.Image);
        if (!r.ok()) return {TxtBuildFailed, r.Message.empty() ? r.Reason : r.Message, {}};
        return {0, {}, r.LeftOut};
    }
    if (Info.UsbFamily != 1) return {};
    TUsbBuildError error;
    TKeySlotRefs leftOut;
    if (!BuildUsbRemoteImage(Info, Library, error, &leftOut)) return {TxtBuildFailed, error.Text, {}};
    if (!UsbImageFits(Info.Image, Info.HasMacroKeys)) return {TxtImageTooLarge, {}, {}};
    return {0, {}, leftOut};
}

TKeySlotRefs SwitchedOffMacros(const TCurrCodeInfo& Info) {
    TKeySlotRefs off;
    if (!Info.HasMacroKeys) return off;
    for (int32_t m = 0; m < int32_t(Info.NetKeys.size()); ++m) {
        // A second key set's macro slot follows the switch of its first-set key,
        // as the builder does; it is named once, with that key.
        const int32_t target = Info.MacroSwitchOf(m);
        if (target < 0 || !Info.HasSlot(0, target) || Info.KeySlots[0][size_t(target)].IsMacro) continue;
        if (std::any_of(off.begin(), off.end(), [&](const TKeySlotRef& r) { return r.Slot == target; })) continue;
        for (int32_t k = 0; k < MacroStepPages && k < Info.PageCount; ++k)
            if (Info.HasSlot(k, m) && Info.KeySlots[size_t(k)][size_t(m)].ProtocolIndex >= 0) {
                off.push_back({0, target});
                break;
            }
    }
    return off;
}

std::string KeySlotNames(const TCurrCodeInfo& Info, const TKeySlotRefs& Keys) {
    std::string out;
    for (const TKeySlotRef& k : Keys) {
        if (!Info.HasSlot(k.Page, k.Slot)) continue;
        // A slot of the second key set is named after its definition.
        const int32_t def = k.Slot % std::max<int32_t>(Info.PageKeyCount, 1);
        if (!out.empty()) out += ", ";
        out += Info.PageNames[size_t(k.Page)].str() + ": " + Info.GetKeyDisplayName(k.Page, def);
    }
    return out;
}

} // namespace irt
