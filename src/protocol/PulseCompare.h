#pragma once
// Tolerance comparisons of a generated pulse list G against a captured one C.
//
// Tolerances: a value below 1 is a fraction of the reference, 1 or more an
// absolute allowance in tenths of a microsecond. The space tolerance decides
// which reading applies to both. Arguments travel as space, then mark.
//
// Lists are taken as spans so that a caller can compare the used part of a
// buffer it keeps larger than its contents. Every comparison costs time in
// proportion to the stretch it looks at and allocates nothing.

#include <cstdint>
#include <span>

namespace irt {

using PulseSpan = std::span<const int32_t>;

// Comparison results: positive is a match, every mismatch is negative, and
// no routine returns 0. A mismatch inside the lists is reported as
// MismatchAt(i), which lies below every other code, so a mismatch at
// position 0 can never be taken for a match nor for one of the kinds below.
namespace cmp {
inline constexpr int32_t Match = 1;
inline constexpr int32_t CapturedGoesOn = 2;      // match, the capture holds more values
inline constexpr int32_t TotalsDiffer = -1;       // total lengths out of tolerance
inline constexpr int32_t CapturedShort = -2;      // capture short by more than one value
inline constexpr int32_t LastSignDiffers = -3;    // last common value of the other sign
inline constexpr int32_t LastOutOfTolerance = -4; // last common value out of tolerance
inline constexpr int32_t GeneratedLonger = -5;    // G holds two or more values more
inline constexpr int32_t GeneratedExtraMark = -6; // G holds one value more, a mark
inline constexpr int32_t PositionBase = 1000000;
} // namespace cmp

// Code of a mismatch inside the lists at Index: -(1,000,000 + Index).
constexpr int32_t MismatchAt(int32_t Index) {
    if (Index < 0) Index = 0;
    if (Index > INT32_MAX - cmp::PositionBase) Index = INT32_MAX - cmp::PositionBase;
    return -cmp::PositionBase - Index;
}
constexpr bool IsPositionMismatch(int32_t Code) { return Code <= -cmp::PositionBase; }
// The position of a MismatchAt code; -1 for any other code.
constexpr int32_t MismatchPosition(int32_t Code) {
    return IsPositionMismatch(Code) ? -(Code + cmp::PositionBase) : -1;
}

// What BestFitDeviation and PeriodDeviation report when nothing fits.
inline constexpr float NoFitDeviation = 3.4e38f;
// From this highest index on, a final space of G accepts a capture that ends
// on a value of either sign (long captures are cut off by the device).
inline constexpr int32_t LongListLastIndex = 409;

// While one lives, every relative comparison on this thread allows a value
// one sample period (tenths of a microsecond) either way on top: a sampled
// capture's edges may each lie that much off.
class TSampleAllowance {
public:
    explicit TSampleAllowance(int32_t Period);
    ~TSampleAllowance();
    TSampleAllowance(const TSampleAllowance&) = delete;
    TSampleAllowance& operator=(const TSampleAllowance&) = delete;

private:
    int32_t previous_;
};

// Whether two durations are one: Value within 2 % of Reference (a mark and a
// space never are).
bool SameDuration(int64_t Value, int64_t Reference);
// How far apart the captured values from Lo to Hi lie as a ratio, each taken
// up to a sample period (Resolution) nearer the other.
double ValueSpread(double Lo, double Hi, int32_t Resolution);

// One duration against one reference. A zero Value counts as a space.
bool WithinTolerance(int32_t Value, int32_t Reference, float SpaceTol, float MarkTol);
// True when A - 2 < B < A + 2.
bool IsNear(int32_t A, int32_t B);

// G against C from Start up to the last common position, the last common
// value judged by how the lengths compare. CapturedMayRun accepts a longer
// capture without checking G's last value (a trailing gap). Index receives
// the position of a mismatch and is left alone on a match.
int32_t ComparePulseLists(PulseSpan G, PulseSpan C, int32_t Start, float SpaceTol, float MarkTol,
                          int32_t& Index, bool CapturedMayRun);
// Positions Start .. m - 1 only (m the last common position); a space of G
// above SkipAbove is not compared. Match or MismatchAt.
int32_t ComparePulseListsSkipping(PulseSpan G, PulseSpan C, int32_t Start, float SpaceTol,
                                  float MarkTol, int32_t& Index, int32_t SkipAbove);

// Largest deviation of C from G over Start .. m, absolute or relative as the
// space tolerance says. Which: 0 scores spaces, 1 marks, any other value both.
// False (Deviation NoFitDeviation) when a value has the other sign or lies
// outside its tolerance.
bool BestFitDeviation(PulseSpan G, PulseSpan C, int32_t Start, float SpaceTol, float MarkTol,
                      uint8_t Which, float& Deviation);

// C (captured periods) against the mark + space periods of G (see PulsePeriods).
// Match, CapturedShort or MismatchAt. SkipLast leaves out the last period.
int32_t ComparePeriods(PulseSpan G, PulseSpan C, int32_t Start, float Tol, bool SkipLast);
bool PeriodDeviation(PulseSpan G, PulseSpan C, int32_t Start, float Tol, float& Deviation);

// Value against value from Start. Match, CapturedShort or MismatchAt.
int32_t CompareFromIndex(PulseSpan G, PulseSpan C, int32_t Start, float Tol, int32_t& Index);
// The same, but positions where G holds Skip are not compared.
int32_t CompareFromIndexExcept(PulseSpan G, PulseSpan C, int32_t Start, float Tol, int32_t& Index,
                               int32_t Skip);

// Total length of G against that of C (the reference), both without the last
// common value and anything after it. Match or TotalsDiffer.
int32_t CompareTotals(PulseSpan G, PulseSpan C, float Tol);
// Whether C is G as a receiver with a constant skew records it: every mark
// longer and every space shorter by the same amount, the median of what the
// values show, at most MaxSkew; each value then within Tol (relative) of its
// skewed reference. Values of G above GapAbove (frame gaps, which captures do
// not keep) and the last common value take no part. Both lists start with a
// mark and are merged.
bool MatchesWithSkew(PulseSpan G, PulseSpan C, float Tol, int32_t MaxSkew, int32_t GapAbove);

// How a sender's clock and a receiver moved the values of G into C: every
// value Scale times as long, then every mark longer by MarkSkew and every
// space by SpaceSkew (a receiver's skew makes spaces shorter, a stretch of the
// marks leaves them nearly as they were), fitted over all values; and the
// largest deviation of a value from its moved reference, relative to it.
struct TReceiverFit {
    float Scale = 1;
    int32_t MarkSkew = 0;
    int32_t SpaceSkew = 0;
    float Deviation = 0;
    // The largest ratio of the longest to the shortest captured value that
    // one duration of G stands for: jitter alone spreads them far less than
    // two symbols that were read as one. The lesser of that spread as
    // captured and once the fitted skews are taken back off the values.
    float Spread = 1;
    // The same as the capture holds the values, without the allowance of a
    // sample period: how far apart symbols must lie.
    float RecordedSpread = 1;
    // The capture's sample period (0 for a fine timer): every value may be
    // one period longer or shorter than its edges were sent, which each
    // deviation and spread above allows, and so does SymbolClarity.
    int32_t Resolution = 0;
};
// How far a receiver moves marks and spaces (tenths of a microsecond): skew
// from -100 to +250 us, short marks stretched by up to 300 us or more, and
// the jitter on top.
inline constexpr int32_t MarkSkewRange[2] = {-2500, 6000};
inline constexpr int32_t SpaceSkewRange[2] = {-4000, 2500};
// How far a sender's clock may be off: as far as the widest tries reach.
inline constexpr double ClockScaleRange[2] = {0.6, 1.45};
// How far a sender's own clock may be off where marks starting on a
// receiver's clock judge a reading (see MarkStartBand): remotes run on a
// resonator; a reading that fits only under a clock 10 % off is jitter that
// happened to fall that way.
inline constexpr double SenderClockRange[2] = {0.97, 1.03};
// The fit of C to G; false when a value has the other sign or the skews lie
// outside their ranges. Values of G above GapAbove (frame gaps, which
// captures do not keep) take no part, nor does the last common value unless
// it is a mark in both (a final space may be cut); but where G has a frame
// gap, or ends, and C goes on after it, C must hold a pause of at least a
// quarter of GapAbove there. Both lists start with a mark and are merged. Resolution is
// the capture's sample period (see TReceiverFit).
bool FitReceiverSkew(PulseSpan G, PulseSpan C, int32_t GapAbove, TReceiverFit& Fit, int32_t Resolution = 0);
// How far C lies from G with nothing moved: for each duration of G, the
// middle (geometric) of the shortest and the longest value that it stands
// for, its distance from that duration as a log of their ratio (the middle
// taken up to Resolution nearer); the largest. Jitter moves a duration's
// values both ways about it, a receiver or a sender's clock moves their
// middle. The values FitReceiverSkew leaves out take no part.
double UnmovedOffset(PulseSpan G, PulseSpan C, int32_t GapAbove, int32_t Resolution = 0);
// How clearly each value of C reads as one symbol of the protocol (Symbols:
// its symbol durations, marks positive, spaces negative). Only values of G
// that are one of those durations are judged, against the other durations of
// their sign at least a quarter apart. Each symbol is placed both where Fit
// moves it and at the median of the values read as it (given three or more).
// A value is taken up to Fit.Resolution nearer each symbol it is measured
// against: sampled, it may lie that much off either way.
struct TSymbolClarity {
    // The largest ratio of a value's distance to its own symbol to that to
    // another (distances as ratios of durations): from 1 on, a value lies
    // nearer another symbol than the one it was read as; 0 when no value has
    // an alternative.
    float Ambiguity = 0;
    // The least ratio of two symbols' medians divided by Fit.RecordedSpread: below 1
    // the ranges that jitter gives each symbol meet; NoFitDeviation when no
    // two durations of one sign were read three times each.
    float Separation = NoFitDeviation;
};
TSymbolClarity SymbolClarity(PulseSpan G, PulseSpan C, int32_t GapAbove, const TReceiverFit& Fit, PulseSpan Symbols);

// The same largest ratio, with each symbol of a sign placed where the
// capture puts it as a whole: its duration in G moved by the median of how
// much the values of that sign (three or more) differ from G. No scale, so a
// fit cannot lean a level towards one stray value; the median ignores it.
// Values count as captured, with no sample period allowed.
struct TLevelClarity {
    float Ambiguity = 0;
};
TLevelClarity LevelClarity(PulseSpan G, PulseSpan C, int32_t GapAbove, PulseSpan Symbols);

// How much jitter a reading G of C needs where one sign has two or more
// symbols (Symbols as above): the mean square of each such value's distance
// (log of a ratio) from its symbol, placed as LevelClarity places it. Another
// reading of the same values that needs about as much explains them about as
// well. 0 where no sign has three values read as two symbols or more.
double LevelResidual(PulseSpan G, PulseSpan C, int32_t GapAbove, PulseSpan Symbols);

// How far two readings of C, G and Other (G's values read as other symbols
// at some places, see OtherLevelReadings), need the values they read
// otherwise to lie from their durations, and how far the frame's own jitter
// takes the values both read alike: each the largest distance (log of a
// ratio) of such a value from its duration, with each sign's durations moved
// by the median of how much longer than theirs the values both read alike
// as one of Symbols are. Values count as captured (a sampled capture's
// period is part of its jitter); values of G above GapAbove and the last
// common one unless a mark take no part.
struct TReadingMove {
    double Jitter = 0;    // the values G and Other read alike
    double Move = 0;      // the others, as G reads them
    double OtherMove = 0; // the others, as Other reads them
};
TReadingMove ReadingMove(PulseSpan G, PulseSpan Other, PulseSpan C, int32_t GapAbove, PulseSpan Symbols);
// The same for a sampled capture (Resolution its period), where each value
// lies up to a period off its duration, as its two edges fell on the clock,
// and its own jitter on top: Jitter is how far that jitter reaches as a
// share of a duration, from the values both read alike (the largest share by
// which one lies beyond a period, or what their mean square shows beyond
// what sampling gives, whichever is more); Move and OtherMove the largest
// distance of a value read otherwise from its duration, over a period and
// that share of the duration.
TReadingMove GridReadingMove(PulseSpan G, PulseSpan Other, PulseSpan C, int32_t GapAbove, PulseSpan Symbols,
                             int32_t Resolution);

// The width of the narrowest band that holds where each mark of C starts,
// measured from its frame's first mark, against where G's marks start under
// one clock scale, each mark also moving those after it by one length (a
// receiver that stretches marks without shortening spaces; a frame gap of G
// starts the count again). A receiver's skew moves only where marks end, and
// sampling each start by at most half a period, so a sampled capture without
// jitter keeps its starts within a period of G's; jitter adds up from mark to
// mark, and a space read a level off moves every start after it by the step.
// NoFitDeviation where the two differ in shape.
double MarkStartBand(PulseSpan G, PulseSpan C, int32_t GapAbove);
// The same for where each mark but the last ends (no space follows that
// one), measured from where the first one ends:
// a receiver's skew moves every end alike, and a sampling receiver each by
// at most half a period, but jitter, of a mark or of what came before it,
// moves them apart.
double MarkEndBand(PulseSpan G, PulseSpan C, int32_t GapAbove);

// Sum of |List[0 .. LastIndex]|; LastIndex is cut to the list.
int64_t SumMagnitudes(PulseSpan List, int32_t LastIndex);

// The decoder's reading position: a flag and eleven integers. It keeps two,
// a pending and a saved point, for one step of backtracking.
struct TDecodeCursor {
    uint8_t Valid = 0;
    int32_t OrderPos = 0;     // position in the frame order
    int32_t ElementIndex = 0;
    int32_t PulseCount = 0;
    int32_t SegmentCount = 0;
    int32_t ParamCount = 0;
    int32_t FrameSum = 0;
    int32_t FrameStart = 0;
    int32_t ElementStart = 0;
    int32_t CapturePos = 0;   // position in the capture
    int32_t DataDigits = 0;   // the frame's data-digit count so far
    int32_t ElementSum = 0;
    bool operator==(const TDecodeCursor&) const = default;
};

void ClearCursorPair(TDecodeCursor& A, TDecodeCursor& B);
void CopyCursor(const TDecodeCursor& From, TDecodeCursor& To);
// Copies From into To, then clears From.
void MoveCursor(TDecodeCursor& From, TDecodeCursor& To);

} // namespace irt
