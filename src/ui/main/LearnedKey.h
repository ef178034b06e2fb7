#pragma once
// What a learned signal does to the code set: which of several matching
// protocols is taken, and how a match or a raw wave lands in a key slot.
// No Qt: the window's learn road drives it.

#include <cstdint>
#include <string>

#include "codedata/CodeSet.h"
#include "protocol/SignalSearch.h"

namespace irt {

// The match to apply: the one of the slot's present protocol, else the one of the
// last learned protocol, else the first; -1 for no match.
int32_t ChooseLearnedMatch(const TMyParamsListArr& Matches, int32_t SlotProtocol, int32_t LastProtocol);

// The match into the slot (protocol, PID, name, settable values); an empty key
// name becomes DefaultName followed by "(learned)".
void ApplyLearnedMatch(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, const TMyParamsList& Match,
                       const std::string& DefaultName);

// A signal no protocol matched can still go to the remote when a protocol of its
// own, of at most MaxLearnedValues values, can be made for it.
inline constexpr size_t MaxLearnedValues = 14;
bool CanLearnAsProtocol(const UserStrArray& Durations, int32_t Carrier);

// A signal no protocol matched, kept as the slot's raw wave; false, the slot
// untouched, when the remote could not be programmed with it (see above).
bool StoreLearnedWave(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, const UserStrArray& Durations,
                      int32_t Carrier, const std::string& DefaultName);

} // namespace irt
