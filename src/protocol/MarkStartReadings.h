#pragma once
// Other readings of a sampled frame's spaces, judged by where its marks start.
//
// A sampling receiver moves each edge by up to half a period, but never
// moves one edge by what the edges before it were moved: the marks of a frame
// start, under the sender's clock, within one period of where the reading
// starts them. A space read a level off moves every start after it by the
// step between two levels, so a reading that keeps the starts in a narrow
// band is the one the frame holds, unless another also does.

#include <cstddef>

#include "protocol/PulseCompare.h"

namespace irt {

// Whether the mark starts of C fit, within a band of Width (tenths of a
// microsecond), another reading than G: one in which a space of G that is
// one of Symbols' spaces is read as another of them, under some clock scale
// and per-mark length in the ranges MarkStartBand allows. Every such
// reading is searched, whatever its number of spaces read otherwise, in
// each frame (spaces of G above GapAbove part them) on its own. True also
// where G and C differ in shape, or a mark of G is longer than GapAbove, or
// no frame holds two marks, or the search would hold more than MaxSteps
// pairs of starts to the band: nothing then says that G is the only reading.
// Drift weighs a sender whose durations are off: at up to MaxDrifts spaces
// where the reading takes another level than G, the space may have been sent
// off by up to this share of the level, which moves every start after it
// (the band widens by as much between a start before it and one after).
// Bump weighs, at one such space read a level off with a space after it
// read a level off the other way, an error that the next space makes up
// for: the start between them alone may then lie up to this share of the
// level off.
// Tick weighs a sampling receiver that writes a mark which fell between two
// ticks as one tick (its period, tenths of a microsecond; 0: none): after a
// mark of C no longer than that, every start may lie up to a tick late.
inline constexpr size_t OtherReadingSteps = 200000;
bool OtherReadingStartsWithin(PulseSpan G, PulseSpan C, int32_t GapAbove, PulseSpan Symbols, double Width,
                              double Drift = 0, size_t MaxDrifts = 0, size_t MaxSteps = OtherReadingSteps,
                              double Bump = 0, double Tick = 0);

} // namespace irt
