#pragma once
// Recognising a captured signal against the library's own protocols: tight
// tolerances first, wider ones only while nothing matched, then the PID0043
// family is settled to one member.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "protocol/SignalSearch.h"

namespace irt {

// One search of the identification: the decoder's MaxRepeat and the tolerances
// (all relative), in the order space, mark, total length, carrier; then the
// decoder's LeadFramesOnly, how durations are compared, and whether the
// capture is searched with the receiver's skew taken out. Rivals marks a
// search for other readings of a capture that matched (see IdentifyRivalTry
// and IdentifySameSignal), which is no try of its own.
struct TIdentifyTry {
    int32_t MaxRepeat;
    double SpaceTol;
    double MarkTol;
    double LengthTol;
    double CarrierTol;
    bool LeadFramesOnly = false;
    TSearchCompare Compare = TSearchCompare::Durations;
    bool Deskewed = false;
    bool Rivals = false;
};

// Tried in turn until one finds a match. The last one accepts a signal that
// matches a protocol's first frame set but not its repeats.
inline constexpr std::array<TIdentifyTry, 4> IdentifyTries{{
    {3, 0.15, 0.15, 0.8, 0.8},
    {3, 0.3, 0.3, 0.9, 0.8},
    {3, 0.4, 0.4, 0.9, 0.8},
    {1, 0.3, 0.3, 0.9, 0.8},
}};

// Tried in turn after those while nothing matched, for what real receivers
// capture: a short key press of a protocol whose held-key repeat is another
// frame (a ditto, the frame without its leader) holds only the frames before
// the repeats; a receiver's skew makes marks longer and spaces shorter by the
// same 50-250 us, which leaves each mark plus space as it was sent, and which
// bi-phase codes (whose halves are equally long) show well enough to be taken
// out; and receivers that stretch short marks by up to 300 us while leaving
// the spaces nearly as they were are met by moving the capture, for each
// protocol, so that its shortest marks and spaces are the protocol's; and
// once more with wider tolerances, as jitter in proportion to a stretched
// duration stays as wide when the stretch is taken out (what these wide
// tries read is held to the fit below like every other answer).
inline constexpr std::array<TIdentifyTry, 8> IdentifyFallbackTries{{
    {1, 0.3, 0.3, 0.9, 0.8, true, TSearchCompare::Durations, false},
    {3, 0.3, 0.3, 0.9, 0.8, false, TSearchCompare::Periods, false},
    {1, 0.3, 0.3, 0.9, 0.8, true, TSearchCompare::Periods, false},
    {3, 0.3, 0.3, 0.9, 0.8, false, TSearchCompare::Durations, true},
    {3, 0.5, 0.5, 0.9, 0.8, false, TSearchCompare::FittedSkew, false},
    {1, 0.5, 0.5, 0.9, 0.8, true, TSearchCompare::FittedSkew, false},
    {3, 0.7, 0.7, 0.9, 0.8, false, TSearchCompare::FittedSkew, false},
    {1, 0.7, 0.7, 0.9, 0.8, true, TSearchCompare::FittedSkew, false},
}};

// A match is an answer only when the capture is its generated signal with
// every mark moved by one amount and every space by another, each value then
// within this share of its moved reference. Matches that fit are ordered by
// how well (the largest deviation), then by how near the protocol's carrier
// lies to the measured one.
inline constexpr float IdentifyFitTolerance = 0.35f;
// Nor when the captured values that one duration of the decoded signal stands
// for spread wider than this (longest to shortest): 20 % jitter spreads them
// by 1.5, a short and a long symbol read as one by more.
inline constexpr float IdentifySpreadLimit = 1.55f;
// Nor when a captured value lies nearly as near another symbol of the decoded
// protocol as its own (see TSymbolClarity): jitter that far makes a guess.
inline constexpr float IdentifyAmbiguityLimit = 0.75f;
// Nor when a value of a decoded single or double half bit (durations of one
// sign that are half or twice another) lies as near the other width as its
// own: the bi-phase reading is out of step there.
inline constexpr float IdentifyHalfBitLimit = 1.0f;
// Nor when two symbols of one sign lie closer in the capture than the spread
// of one duration there: then jitter alone could have moved a value from one
// to the other, and a width code such as Sony's has no check that would
// notice.
inline constexpr float IdentifyLeastSeparation = 1.0f;

// Nor when the capture fits another reading about as well (its spread and
// its largest deviation at most IdentifyRivalSlack beyond the match's): a
// reading where the values at which two levels of one sign meet split
// otherwise (the rule above holding for it, the clarity of its values aside)
// into a signal that a protocol sends, or another match that generates a
// different signal, held to the tolerances alone (a rival whose values lie
// near two symbols is no less a reading of the capture). A capture that fits
// two readings ends the tries with no answer. Two signals are the same where
// each value lies within IdentifySameSignal of the other's. Splits are
// sought with the fitted skews, less IdentifySplitSkewMargin (tenths of a
// microsecond), taken off the values, and only so many, the nearest first.
inline constexpr float IdentifyRivalSlack = 0.08f;
inline constexpr float IdentifySameSignal = 0.03f;
inline constexpr int32_t IdentifySplitSkewMargin = 1000;
inline constexpr size_t IdentifyMostOtherReadings = 8;
// A match of a try before this fallback (the first fitted one, which moves
// the capture for each protocol as a receiver would have) is also held
// against what that try reads: another protocol's signal there that the
// capture fits within the tolerances and about as well is a second reading.
// A match that explains the capture with no move (the skews under
// IdentifyRivalMove, tenths of a microsecond, the clock within
// IdentifyRivalScale, or the values of each duration about it within the
// frame's own jitter) is taken as sent: a rival that needs a receiver's
// move where the frame shows none is no second reading.
inline constexpr size_t IdentifyRivalTry = 4;
static_assert(IdentifyFallbackTries[IdentifyRivalTry].Compare == TSearchCompare::FittedSkew);
// The frame's own jitter that excuses a move is what its match needs, but
// no more than a spread of IdentifyRivalSpread (10 % of jitter either
// way): a wrong reading needs more, which would excuse any move (an RC6
// frame, marks stretched and sampled every 97 us, read as Sony15 with a
// spread of 1.38 where RC6 fits it exactly). Where every such rival fits
// clearly closer than the match (its spread and its largest deviation each
// below the match's by more than IdentifyRivalSlack), the match is no
// answer and the later tries judge the rivals; otherwise the capture fits
// two readings.
inline constexpr int32_t IdentifyRivalMove = 250;
inline constexpr float IdentifyRivalScale = 0.03f;
inline constexpr float IdentifyRivalSpread = 1.22f;

// Symbols of one sign closer than this ratio (a four-level pulse-position
// code's spaces) are told apart only by how far each value lies from the
// next level. Such a match is kept only where no other split of its values
// between two levels (see OtherLevelReadings) needs less than
// IdentifyLevelResidualRatio times the jitter it needs itself (see
// LevelResidual): at 1.3, frames with 15 % of jitter whose values happened to
// fit a level off better than the levels sent were named a level off; more
// refuses frames with 10 % of jitter whose every value lies on its own side
// of the middle. Frames averaged into one are read from the average, which
// holds less jitter; in each frame a value only has to lie less than
// IdentifyFrameLevelLimit times as far from its own level as from another
// (see LevelClarity): a frame that sent another level there lies farther.
inline constexpr double IdentifyCloseLevelRatio = 1.5;
inline constexpr double IdentifyLevelResidualRatio = 1.5;
inline constexpr float IdentifyFrameLevelLimit = 2.0f;

// Another split of a match's values is a second reading only where the
// capture supports it: where the frame's own jitter, shown by the values
// both read alike (its header, single-level marks, values far from another
// level), takes values about as far as the split needs those it reads
// otherwise to lie from their levels. One that needs them more than Reach
// times as far as that jitter, and as the match needs its own values there,
// is no reading of the frame (see ReadingMove). Close levels are also
// weighed by the jitter each split needs (see IdentifyLevelResidualRatio),
// far ones by the tolerances alone. In random frames, a close reach of 1.25
// named 4 more Nokia32 frames with 12-17 % of jitter a level off (of
// 64,000), 1.4 none more; a far reach of 1.25 named 4 Sony8 frames with
// 18-20 % of jitter a width off (of 16,000), 1.4 one, 1.5 none.
inline constexpr double IdentifyCloseSplitReach = 1.4;
inline constexpr double IdentifySplitReach = 1.5;

// A sampled capture whose marks start within this many sample periods of
// where the match starts them (see MarkStartBand) shows no jitter beyond a
// receiver's edge, which keeps each start within half a period: its close
// levels are taken as read. (At 1.25 periods, a frame with 14 % of jitter
// whose starts happened to stay within 1.1 periods was named a level off.)
// The band and a period must stay within IdentifyGridStepShare of the step
// between two levels, or a level a step off could hide in it; every other
// split of the values must start its marks in a band wider by at least
// IdentifyGridOtherMargin of that step; and every value must lie
// IdentifyGridLevelClear sample periods or more from every other level,
// so that reading it there takes a period of jitter on top of sampling (at
// 1.5, a frame with 8 % of jitter sampled every 67 us, three of its spaces
// a period from the next level up, was named with all three there). At a
// margin of a quarter step, a Nokia32 frame with 9.6 % of jitter on every
// duration, sampled every 54 us, was named a level off: that reading started
// its marks within 1.005 periods, the next one a little over a quarter step wider, the one
// sent wider still; at 0.3, 3,690 of the 16,000 frames sent exactly below
// are named in place of 3,908.
inline constexpr double IdentifyGridSlack = 1.05;
inline constexpr double IdentifyGridStepShare = 0.8;
inline constexpr double IdentifyGridOtherMargin = 0.3;
inline constexpr double IdentifyGridLevelClear = 2.0;
// A single sampled frame's close levels are also taken as read where every
// other split needs a value further than this many times what sampling
// (a period) and the frame's own jitter move one (see GridReadingMove).
// At 1.4, Nokia32 frames with 1.6 and 6.5 % of jitter were named a level
// off (of 52,500 random frames), and frames with 6.5-8 % of jitter sampled
// every 64-67 us have other splits that need 1.47-1.58; at 1.6 none of
// 40,000 random Nokia32 frames was named wrongly. 1.8 stays clear of both.
inline constexpr double IdentifyGridReach = 1.8;
// A sampled capture whose close levels are spaces is also taken as read
// where its marks start within IdentifyGridStartSlack periods and end within
// IdentifyGridEndSlack periods of where the match puts them (a demodulator's
// edges waver a little beyond the clock, and a mark's end by its start's
// and its own; further, frames whose spaces a sender sent 10-20 % off, one
// long and the next as much short, are named a level off more often),
// and no other reading of its spaces, however
// many of them it reads otherwise and under whatever clock, starts its
// marks within IdentifyGridOtherMargin of a step more (see
// OtherReadingStartsWithin). A receiver's edges never drift, so the reading
// that keeps them on the clock is the one sent; jitter that drifts moves the
// ends apart as well (without the ends, 4 of 40,000 random Nokia32 frames
// with 12-19 % of jitter were named a level off, where the ends spread over
// 1.2 periods or more). The other readings must start the marks wider by
// IdentifyGridPeriodMargin periods as well, where that is more: jitter that
// drifts widens the band of the reading sent in proportion to how coarse
// the clock is (at a quarter step alone, a frame with 6.3 % of jitter
// sampled every 80 us, whose reading sent started its marks 0.52 periods
// wider than one with a space a level short, was named that way; of 6,921
// random sampled frames with 10 % of jitter or less that the rule named,
// 6,455 keep that margin).
inline constexpr double IdentifyGridPeriodMargin = 0.6;
inline constexpr double IdentifyGridStartSlack = 1.06;
inline constexpr double IdentifyGridEndSlack = 1.12;
// A receiver's edges never drift, but a sender's durations may be off: a
// space sent short moves every mark after it, so the reading sent can start
// the marks wider than one that reads that space a level short. Where marks
// starting on the clock judge a sampled frame's close levels, another
// reading is weighed also with IdentifySenderDrifts of the spaces it reads
// otherwise sent off by up to IdentifySenderDrift of themselves (see
// OtherReadingStartsWithin), and it stands where it then starts the marks
// within the band the rule admits the match with (where the marks starting
// and ending within about a period of the match name it, also within
// IdentifyGridDriftMargin periods more than the match's own band;
// IdentifyGridStepDriftMargin of a step more than that band where its
// values against the nearest splits do); nor do a single frame's values
// alone name it where such a reading starts the marks within the match's
// band. Of sampled Nokia32 frames with one or a few durations off by up to
// 10 %, the rules without this named 14 of 60,000 wrongly (one space 7-10 %
// short: 7 of 20,000), the reading sent starting the marks up to 0.5
// periods wider than the one named. Weighed against the match's band alone,
// 3 of 540,000 (nine seeds) were still named wrongly: on a clock of 65-90
// us, a space sent 10 % short reads a level short, and the marks after it
// may start a fifth of a period from where that reading puts them while the
// reading sent, its error taken out, starts them 0.7-1.0 periods wide, as
// sampling alone may; such a frame fits both. Weighed against what the rule
// admits, one of them is named wrongly (two spaces near the end sent long,
// one read a level long, whose reading sent needs 1.17 periods), and a
// fifth fewer of these frames are named: the slower the clock, the more
// often 10 % of a long space and a period of sampling make up a step. Of
// frames sent exactly (16,000, skew -100..250 us, edges off by up to 20 us),
// weighing against the match's band named 2,373, 1,776, 942 and 239 of
// 4,000 on clocks of 50-60, 60-70, 70-80 and 80-90 us; weighing against what
// the rule admits, 2,220, 1,353, 477 and 84 (6, 24, 49 and 65 % fewer).
// Those frames fit two readings: one of them with a space sent 10 % off is
// the same capture as a frame of the other so sent, which the drift rows
// name wrongly otherwise, so no margin between the two readings' bands
// names one without the other. Weighed
// with two spaces sent off, none of 720,000 was named wrongly, but a real
// remote's frames sampled at 20 kHz were no longer named: two spaces read a
// level off each way, each sent 10 % off, fit nearly any such frame.
inline constexpr double IdentifySenderDrift = 0.1;
inline constexpr size_t IdentifySenderDrifts = 1;
// A sender that sent one space long and the next as much short moves the
// mark between them alone: a frame so sent 10-20 % off can start its marks
// as closely under the reading a level long and then a level short. Another
// reading is weighed also with one such pair of spaces, the mark between
// them up to IdentifySenderBump of the space off (of 20,000 sampled Nokia32
// frames so sent, 88 were named wrongly without it, 48 with it, 49 by the
// rules before the sampled ones; a share of 0.12 named a third fewer frames
// sent exactly).
inline constexpr double IdentifySenderBump = 0.1;
// A sampling receiver writes a mark that fell between two ticks as one tick,
// which makes every mark after it start a period late. Where the protocol's
// shortest mark, as the receiver moved it, is shorter than this many sample
// periods, another reading is weighed with that too. (A Nokia32 frame with a
// space sent 6 % short, sampled every 87 us, two such marks in it, was named
// a level off, the reading sent starting the marks within 1.27 periods with
// its sender's error taken out and within one with those marks. Weighing
// them names 3,908 of the 16,000 frames sent exactly above in place of
// 4,134: 2,147, 1,262, 427 and 72.)
inline constexpr double IdentifyTickMarkLimit = 1.25;
// A single sampled frame whose close levels are spaces is judged first by a
// receiver's model (see SampledReadings): named where its reading, as sent,
// needs no edge moved by more than IdentifySamplerWaver (tenths of a
// microsecond) on top of sampling, and no other reading, one of its
// durations sent off by up to IdentifySenderDrift or the mark between two
// spaces moved by up to IdentifySenderBump of the space, needs no more than
// IdentifySamplerMargin more: a receiver moves an edge by up to 20 us, so
// another reading that needs more is no capture of the frame. Not named
// where another reading fits so; judged by the rules above where the frame
// holds more jitter than the waver. Of the 16,000 Nokia32 frames sent
// exactly above (seed 53) this names 5,351 (2,357, 1,610, 946 and 438 of
// 4,000), the rules alone 3,690 and the rules before the sampled ones
// 5,330; over seeds 1-200 (800 each), 53,729, 36,725 and 53,398. The
// reading named is taken as sent, and the waver is held low, for senders
// beyond the model: of frames sent one space 10-20 % long and the next as
// much short, 2.3 per thousand are named wrongly over those seeds (the
// rules before the sampled ones 3.0, the rules alone 1.65); with the
// sender's error allowed the reading named, 6.2 per thousand of seed 53's
// 20,000. A waver of 12 us names 53,976 and 2.45 per thousand wrongly, 11
// us 53,429 and 2.2; other readings held to 21 us in place of 20 name about
// a tenth fewer.
inline constexpr double IdentifySamplerWaver = 115;
inline constexpr double IdentifySamplerMargin = 85;
// Levels of one code lie within this many steps of each other (Nokia32's
// four, 167 us apart); the model reads a space as any of them. Where the
// capture's clock lies further than IdentifySamplerClockStep from the
// protocol's, other readings are weighed under the protocol's clock too.
inline constexpr double IdentifySamplerLevelReach = 1.5;
inline constexpr double IdentifySamplerClockStep = 0.002;
inline constexpr double IdentifyGridDriftMargin = 0.1;
inline constexpr double IdentifyGridStepDriftMargin = 0.1;

// The skew a de-skewed try takes out (tenths of a microsecond): below the
// least the capture is searched as it is already, above the most it is no
// receiver's skew. A try whose capture has no skew in that range is left out.
inline constexpr int32_t LeastReceiverSkew = 250;
inline constexpr int32_t MostReceiverSkew = 2500;

// UI text shown when a search fails with an error.
inline constexpr int32_t IdentifyErrorText = 19;

// When nothing matched, a capture of whole frames that are all the same is
// identified by its first frame, as remotes repeat a frame in full where the
// protocol's own repeat is a ditto; the matches report the frames after the
// first as their repeat count.
//
// Results receives the matches, best first; empty when nothing matched. Learned
// protocols (kind 3) are not searched. Sets GlobalDecoder's GapMode on and
// leaves it on; leaves MaxRepeat as the last try that ran set it (3, or 1 after
// the fourth try and some fallbacks); LeadFramesOnly is off again afterwards. An error
// during the searches shows UI text 19 in a box captioned "Error" and gives no
// results; it does not reach the caller.
void IdentifySignal(const UserStrArray& Wave, int32_t Carrier, TMyParamsListArr& Results);
void IdentifySignalIn(TMyClientGsList& Library, const UserStrArray& Wave, int32_t Carrier,
                      TMyParamsListArr& Results);

// The same rounds over any search (the routines above search a library with
// SearchProtocols); the decoder's settings are made before each call. A search
// that fills Signals (one per result) has its matches held to the fit above;
// one that leaves it empty has them taken as they are.
using TIdentifySearch = std::function<void(const UserStrArray& Wave, int32_t Carrier, const TIdentifyTry& Try,
                                           TMyParamsListArr& Results, TMatchSignals& Signals)>;
void IdentifySignalWith(const TIdentifySearch& Search, const UserStrArray& Wave, int32_t Carrier,
                        TMyParamsListArr& Results);

} // namespace irt
