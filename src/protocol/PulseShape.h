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
// How much longer a receiver made the marks (and shorter the spaces) of a
// capture whose shortest marks and spaces were sent equally long (NEC, RC5,
// RC6, SIRC and most others): half the difference between the lower quartiles
// of its marks and of its spaces, frame gaps (above 10 ms) and the last value
// left out. 0 with fewer than four marks or spaces.
int32_t EstimateReceiverSkew(const UserStrArray& Capture);
// The lower quartiles of a capture's marks and of its spaces (magnitudes),
// frame gaps (above 10 ms) and the last value left out; false with fewer than
// four marks or spaces.
bool ShortDurationQuartiles(const UserStrArray& Capture, int32_t& Mark, int32_t& Space);
// The shortest mark of a capture, the last value left out; false without one.
bool ShortestMark(const UserStrArray& Capture, int32_t& Mark);
// The sample period of a capture from a receiver that samples its output
// (tenths of a microsecond): the common step of its durations, from 40 to
// 150 us, each duration within 3 % of the step of a whole number of steps,
// frame gaps (above 10 ms) left out; the longest such step. 0 when there is
// none (a capture from a fine timer), when fewer than five distinct durations
// say so, or when no two durations lie one step apart (a clean signal whose
// durations happen to share a step: sampling puts each duration on two
// neighbouring ticks by the clock's phase).
int32_t EstimateSamplePeriod(const UserStrArray& Capture);

// The same step where as few as two distinct durations share it and none need
// lie one step apart: a sampled capture of a code that sends few durations
// (0 for none). It may also be a clean signal's common step: its edges then
// lie on that clock as a sampled capture's would.
int32_t SharedDurationStep(const UserStrArray& Capture);
// Every mark shorter by MarkBy and every space shorter by SpaceBy (either may
// be negative: longer); a value keeps at least one unit of its sign.
void ShortenDurations(const UserStrArray& Capture, int32_t MarkBy, int32_t SpaceBy, UserStrArray& Out);
// Every mark shorter and every space longer by Skew; a value keeps at least
// one unit of its sign.
void RemoveReceiverSkew(const UserStrArray& Capture, int32_t Skew, UserStrArray& Out);

} // namespace irt
