#pragma once
// Reshaping of pulse lists: merging runs, periods, carrier folding.

#include <span>

#include "protocol/IrTypes.h"

namespace irt {

// Merges neighbours of the same sign. A zero starts a run of the other kind.
void MergeSameSign(const UserStrArray& List, int32_t Count, UserStrArray& Out);
int32_t CountSameSignRuns(const UserStrArray& List, int32_t Count);
// Like MergeSameSign from the first mark on, zeros skipped, a trailing space dropped.
void MergePulsesFromMark(const UserStrArray& List, int32_t Count, UserStrArray& Out);
// Mark + space sums of consecutive pairs; a leading space and a trailing mark take no part.
void PulsePeriods(const UserStrArray& List, UserStrArray& Periods);
// The number of periods PulsePeriods makes of List; the first starts at List[1]
// when List starts with a space, else at List[0].
int32_t PeriodCount(std::span<const int32_t> List);
void MergedPeriods(const UserStrArray& List, int32_t Count, UserStrArray& Periods);
// Length without a trailing space (0 for an empty list).
int32_t CountToLastMark(const UserStrArray& List);
void PrependValue(const UserStrArray& List, int32_t Value, UserStrArray& Out);
// Raw carrier pulses to marks and spaces: a space that with the mark before it
// lasts under 60 microseconds is carrier-on time.
void FoldCarrierGaps(const UserStrArray& Pulses, int32_t TicksPerUs, UserStrArray& Out);

} // namespace irt
