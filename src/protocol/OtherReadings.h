#pragma once
// Other readings of a capture than the one a decoding gave: where jitter or a
// receiver brought two durations of one sign together, the values read as
// either may be split between the two in more than one way.

#include <vector>

#include "protocol/IrTypes.h"
#include "protocol/PulseCompare.h"

namespace irt {

// How wide a split may leave the values that one level stands for, and what
// a receiver did to them as fitted to G: a split is offered only where each
// level's values spread no wider than SpreadLimit, as captured or with the
// fit's skews, less SkewMargin, taken off them, each value taken the fit's
// sample period nearer the others.
struct TSplitLimits {
    float SpreadLimit = 1;
    TReceiverFit Fit;
    int32_t SkewMargin = 0;
};

// The readings of C other than G (both merged from the first mark) that move
// the line between two neighbouring levels of one sign (Levels: durations,
// marks positive, spaces negative; G's values within 2 % of one are read as
// it): every value of C that G reads as either level, sorted by length, is
// split in two at each place other than G's, the shorter part read as the
// shorter level. Values of G above GapAbove and a final space take no part.
// At most MaxReadings, the splits nearest G's first.
std::vector<UserStrArray> OtherLevelReadings(PulseSpan G, PulseSpan C, int32_t GapAbove, PulseSpan Levels,
                                             const TSplitLimits& Limits, size_t MaxReadings);

} // namespace irt
