#pragma once
// The stepping decisions of the sending search and the choice the learning search
// makes among the protocols that recognise a learned signal. Plain C++.

#include <cstdint>

#include "controls/FlashKeys.h"
#include "protocol/SignalSearch.h"

namespace irt {

// One tick of the automatic sending search.
enum class TRushStep { Stop, Send, Wait };
// Stop at an empty list, on the last line or without a device; Send once the
// interval has passed since the last step (the first step comes at once).
TRushStep RushStepDecision(int32_t LineCount, int32_t Selected, bool DeviceOpen, int64_t SinceLastStepMs,
                           int32_t IntervalMs);
// The tick period of the stepping timer: often enough to see a removed device soon.
inline int32_t RushTickMs(int32_t IntervalMs) { return IntervalMs < 500 ? IntervalMs : 500; }

// What the sending search's controls allow.
struct TRushState {
    int32_t LineCount = 0;
    int32_t Selected = -1;
    bool KeySelected = false;
    bool KeyHasCode = false;
    bool AutoRunning = false;
};
struct TRushActions {
    bool CheckOk = false, Next = false, Prior = false, AutoStart = false, Stop = false, Editing = false;
    bool operator==(const TRushActions&) const = default;
};
TRushActions RushActionStates(const TRushState& S);

// Of several recognising protocols, the one a learned key takes: the first that
// the strict re-match accepts, else the first "PID0045", else the first. -1 when
// Results is empty. StrictMatch is asked about library indices in result order.
template <class StrictMatch>
int32_t ChooseLearnedResult(const TMyParamsListArr& Results, StrictMatch Strict) {
    if (Results.empty()) return -1;
    if (Results.size() == 1) return 0;
    for (size_t i = 0; i < Results.size(); ++i)
        if (Strict(Results[i].LibIndex)) return int32_t(i);
    for (size_t i = 0; i < Results.size(); ++i)
        if (Results[i].PID.view() == "PID0045") return int32_t(i);
    return 0;
}
// The strict re-match tolerances (space, mark, length, carrier).
inline constexpr double LearnStrictSpaceTol = 0.15, LearnStrictMarkTol = 0.1, LearnStrictLengthTol = 0.3,
                        LearnStrictCarrierTol = 0.2;

// The key code of a match: its plain parameters' low 32 bits, at most 8.
TBtnCodeRec CodeOfMatch(const TMyParamsList& Match);

} // namespace irt
