#pragma once
// Which readings of a sampled frame's spaces a receiver could have made the
// capture of, edge for edge.
//
// A sampling receiver puts each edge on the tick nearest to where it came,
// after its demodulator moved the edge a little. It delays the marks' starts
// alike and their ends alike; or it stretches every mark by one length and
// leaves the spaces as they were, which moves each mark by what the marks
// before it gained. A sender may send one duration somewhat off, which moves
// every edge after it, or one space long and the next as much short, which
// moves the mark between them. Under that model a frame says which levels
// its spaces hold where one reading alone explains it.

#include <cstddef>

#include "protocol/PulseCompare.h"

namespace irt {

struct TSamplerModel {
    double Period = 0;       // the capture's sample period (tenths of a microsecond)
    double Scale = 1;        // the sender's clock against the reading's durations
    double Waver = 0;        // how far a receiver moves an edge on top of sampling (tenths)
    double Margin = 0;       // how much more another reading is allowed (tenths)
    double Drift = 0;        // the share of itself one duration may be sent off
    double Bump = 0;         // the share of a space a mark between two may be moved
    double LevelReach = 0;   // spaces this near each other (tenths) are levels of one code
};

// What the model says of C against G (one frame each, both starting with a
// mark): whether C is a capture of G as sent, and whether of another reading
// of G's spaces, any of them read as another level (Symbols' spaces within
// LevelReach of each other; only the spaces after G's data mark, the mark
// it holds most often), the sender's error taken as above, and its edges
// allowed Margin more. Match is only worked out where no other reading
// fits; a frame the search cannot follow whole is taken as fitting another.
struct TSampledReadings {
    bool Match = false;
    bool Other = false;
};
TSampledReadings SampledReadings(PulseSpan G, PulseSpan C, PulseSpan Symbols, const TSamplerModel& Model);

} // namespace irt
