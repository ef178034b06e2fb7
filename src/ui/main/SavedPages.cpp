#include "ui/main/SavedPages.h"

#include <string>

#include "codedata/UserDatabase.h"
#include "platform/Cp936Text.h"
#include "ui/main/CodeTable.h"

namespace irt {

namespace {

// A record keeps this much of a key's name.
constexpr size_t MyRecordKeyNameLength = decltype(TFileMyKey::KeyName)::Capacity;

const TIR_RawWave& waveAt(const TIR_RawWaves& Waves, size_t Slot) {
    static const TIR_RawWave none;
    return Slot < Waves.size() ? Waves[Slot] : none;
}

bool sameSlot(const TSrcKeyInfo& A, const TSrcKeyInfo& B, bool MacroToo) {
    return A.KeyName == B.KeyName && A.ProtocolIndex == B.ProtocolIndex && A.PID == B.PID &&
           A.ProtocolName == B.ProtocolName && A.Params == B.Params && A.IsOwner() == B.IsOwner() &&
           (!MacroToo || (A.MacroDelay == B.MacroDelay && A.IsMacro == B.IsMacro));
}

// Slots and waves of Page in Info hold what Slots and Waves hold; a macro key's
// switch and delays are asked only of its slots, where they mean something,
// unless MacroEverywhere.
bool samePage(const TCurrCodeInfo& Info, int32_t Page, const TSrcKeyInfoItems& Slots, const TIR_RawWaves& Waves,
              bool MacroEverywhere = false) {
    const TSrcKeyInfoItems& now = Info.KeySlots[size_t(Page)];
    if (now.size() != Slots.size()) return false;
    for (size_t i = 0; i < now.size(); ++i) {
        if (!sameSlot(now[i], Slots[i], MacroEverywhere || Info.MacroSwitchOf(int32_t(i)) >= 0)) return false;
        if (!(waveAt(Info.RawWaves[size_t(Page)], i) == waveAt(Waves, i))) return false;
    }
    return true;
}

bool pageInRange(const TCurrCodeInfo& Info, int32_t Page) {
    return Page >= 0 && Page < Info.PageCount && Page < MaxCodePages;
}

} // namespace

bool SamePage(const TCurrCodeInfo& A, const TCurrCodeInfo& B, int32_t Page) {
    if (Page < 0 || Page >= MaxCodePages) return true;
    return samePage(A, Page, B.KeySlots[size_t(Page)], B.RawWaves[size_t(Page)], true);
}

void TSavedPages::Saved(const TCurrCodeInfo& Info, int32_t Page, TPageKeeping Keeping) {
    if (!pageInRange(Info, Page)) return;
    TKept& kept = pages_[size_t(Page)][size_t(Keeping)];
    kept.Known = true;
    kept.Slots = Info.KeySlots[size_t(Page)];
    kept.Waves = Info.RawWaves[size_t(Page)];
    // A record keeps no raw key.
    if (Keeping == TPageKeeping::MyDatabase)
        for (TIR_RawWave& w : kept.Waves) w.Durations.clear();
    // What the save did not keep is what it would bring back: no switch, the
    // default delay, a cut name.
    if (Keeping == TPageKeeping::Whole) return;
    for (TSrcKeyInfo& s : kept.Slots) {
        s.IsMacro = false;
        s.MacroDelay = DefaultMacroDelay;
        // (A copy: assigning a view of the name to itself would empty it.)
        if (Keeping == TPageKeeping::MyDatabase) s.KeyName = std::string(Cp936Prefix(s.KeyName.view(), MyRecordKeyNameLength));
    }
}

void TSavedPages::SavedAll(const TCurrCodeInfo& Info) {
    Forget();
    for (int32_t p = 0; pageInRange(Info, p); ++p) Saved(Info, p);
}

void TSavedPages::Forget() { pages_ = {}; }

bool TSavedPages::Unsaved(const TCurrCodeInfo& Info, int32_t Page) const {
    if (!pageInRange(Info, Page) || !IsPageEdited(Info, Page)) return false;
    for (const TKept& kept : pages_[size_t(Page)])
        if (kept.Known && samePage(Info, Page, kept.Slots, kept.Waves)) return false;
    return true;
}

bool TSavedPages::AnyUnsaved(const TCurrCodeInfo& Info) const {
    for (int32_t p = 0; pageInRange(Info, p); ++p)
        if (Unsaved(Info, p)) return true;
    return false;
}

} // namespace irt
