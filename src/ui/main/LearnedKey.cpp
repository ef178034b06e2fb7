/*
 * Decides how a learned signal changes the code set. ChooseLearnedMatch picks one of several
 * protocol matches, and ApplyLearnedMatch writes that protocol and its settable values into the
 * slot. StoreLearnedWave keeps an unmatched signal as a raw wave, but only after
 * CanLearnAsProtocol shows that a protocol of its own can be made from it. Both writers mark the
 * slot as the user's, set HistoryIndex to -1 and set the page's source to the edited value. Both
 * fill in a name only when the slot has none.
 */
#include "ui/main/LearnedKey.h"

#include "codedata/KeyRecords.h"
#include "platform/Cp936Text.h"
#include "protocol/LearnedProtocol.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

namespace {

constexpr size_t KeyNameLimit = 32;
constexpr uint8_t EditedPageSource = 2;

// An existing name is never replaced; a new one is cut to KeyNameLimit by Cp936Prefix.
void NameIfEmpty(TSrcKeyInfo& Slot, const std::string& Name) {
    if (!Slot.KeyName.view().empty()) return;
    Slot.KeyName = std::string(Cp936Prefix(Name, KeyNameLimit));
}

} // namespace

int32_t ChooseLearnedMatch(const TMyParamsListArr& Matches, int32_t SlotProtocol, int32_t LastProtocol) {
    if (Matches.empty()) return -1;
    // The slot's protocol is tried before the last one; a negative index means none and is
    // skipped, and a miss on both falls back to match 0.
    for (int32_t wanted : {SlotProtocol, LastProtocol}) {
        if (wanted < 0) continue;
        for (size_t i = 0; i < Matches.size(); ++i)
            if (Matches[i].LibIndex == wanted) return int32_t(i);
    }
    return 0;
}

void ApplyLearnedMatch(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, const TMyParamsList& Match,
                       const std::string& DefaultName) {
    // An index outside the protocol library, or a library entry without a root record, leaves the
    // slot untouched.
    if (!Info.HasSlot(Page, Slot) || Match.LibIndex < 0 || size_t(Match.LibIndex) >= ProtocolLibrary.size()) return;
    TSrcKeyInfo& s = Info.KeySlots[size_t(Page)][size_t(Slot)];
    const TProtocolRootRec* root = ProtocolLibrary[size_t(Match.LibIndex)].View->RootRec();
    if (!root) return;
    s.ProtocolIndex = Match.LibIndex;
    s.PID = root->PID.str();
    s.ProtocolName = root->Name.str();
    s.Params = SettableParams(Match.Params);
    s.Origin = TKeyOrigin::User;
    Info.HistoryIndex = -1;
    Info.Source[size_t(Page)] = EditedPageSource;
    NameIfEmpty(s, DefaultName + "(learned)");
}

bool CanLearnAsProtocol(const UserStrArray& Durations, int32_t Carrier) {
    // The protocol is made in a library of this test only; the shared decoder's repeat setting is kept.
    TMyClientGsList temp;
    TInt64Arr values;
    const int32_t maxRepeat = GlobalDecoder().MaxRepeat;
    const bool learned = LearnProtocol(Durations, Carrier, temp, values) >= 0 && values.size() <= MaxLearnedValues;
    GlobalDecoder().MaxRepeat = maxRepeat;
    FreeProtocolList(temp);
    return learned;
}

bool StoreLearnedWave(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, const UserStrArray& Durations,
                      int32_t Carrier, const std::string& DefaultName) {
    // Fewer than two durations are refused before any protocol is tried.
    if (!Info.HasSlot(Page, Slot) || Durations.size() < 2 || !CanLearnAsProtocol(Durations, Carrier)) return false;
    _TPX_Key key;
    key.RawWave.Carrier = Carrier;
    key.RawWave.Durations = Durations;
    key.Origin = TKeyOrigin::User;
    key.KeyName = Info.KeySlots[size_t(Page)][size_t(Slot)].KeyName.view(); // the row keeps its name
    // The slot's previous code is forgotten before the wave is stored in its place.
    Info.ForgetSlotCode(Page, Slot);
    Info.StoreKeyInSlot(Page, Slot, key);
    Info.HistoryIndex = -1;
    Info.Source[size_t(Page)] = EditedPageSource;
    NameIfEmpty(Info.KeySlots[size_t(Page)][size_t(Slot)], DefaultName);
    return true;
}

} // namespace irt
