/*
 * Pure decisions for the sending search's stepping timer and its control states, plus turning a
 * protocol match into a key code.
 */
#include "ui/search/SearchSteps.h"

namespace irt {

TRushStep RushStepDecision(int32_t LineCount, int32_t Selected, bool DeviceOpen, int64_t SinceLastStepMs,
                           int32_t IntervalMs) {
    // Sitting on the last line stops, because no next candidate exists: with 5 lines and row 4
    // selected, the result is Stop.
    if (LineCount <= 0 || Selected >= LineCount - 1 || !DeviceOpen) return TRushStep::Stop;
    return SinceLastStepMs >= IntervalMs ? TRushStep::Send : TRushStep::Wait;
}

TRushActions RushActionStates(const TRushState& S) {
    TRushActions a;
    const bool idle = !S.AutoRunning;
    const bool lines = S.LineCount > 0;
    a.CheckOk = idle && S.KeySelected && S.Selected >= 0 && S.KeyHasCode;
    a.Next = idle && lines && S.Selected < S.LineCount - 1;
    a.AutoStart = a.Next;
    a.Prior = idle && lines && S.Selected > 0;
    a.Stop = S.AutoRunning;
    a.Editing = idle;
    return a;
}

TBtnCodeRec CodeOfMatch(const TMyParamsList& Match) {
    TBtnCodeRec code;
    code.GroupIndex = Match.LibIndex;
    size_t n = 0;
    for (const TTrueParaItem& p : Match.Params) {
        // On-request parameters are skipped and not counted; values beyond the array's size are
        // dropped.
        if (p.OnRequest) continue;
        if (n == code.Values.size()) break;
        code.Values[n++] = int32_t(uint32_t(uint64_t(p.Value)));
    }
    code.ValueCount = int32_t(n);
    return code;
}

} // namespace irt
