#include "codedata/SignalIdentify.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "protocol/MarkStartReadings.h"
#include "protocol/OtherReadings.h"
#include "protocol/PulseCompare.h"
#include "protocol/PulseShape.h"
#include "protocol/SampledFrameReading.h"

namespace irt {

namespace {

// The widths of a bi-phase code's halves in a decoded signal (at most
// HalfBitPairAbove; longer ones are leaders and gaps): each duration whose
// double the signal holds too, and that double; and where the signal holds a run of three half bits (a double-width toggle
// merged with a half bit), three and four times it as well. A reading half a
// bit out of step reads one width as its neighbour somewhere.
constexpr int32_t HalfBitPairAbove = 20000;

// Whether a reading half a bit out of step could stay so to the frame's end:
// a run of three half bits (where a double-width toggle meets a half bit)
// read as two or four shifts the reading, and only halves of single width
// after it (no double, which a shifted reading cannot take) let it run on.
bool slipCanHide(const UserStrArray& generated, int64_t unit) {
    bool shifted = false;
    for (int32_t v : generated) {
        const int64_t w = std::llabs(int64_t(v));
        if (w > HalfBitPairAbove) {
            if (shifted) return true; // a frame's end
            continue;
        }
        if (SameDuration(w, 3 * unit)) shifted = true;
        else if (SameDuration(w, 2 * unit)) shifted = false;
    }
    return shifted;
}

std::vector<UserStrArray> halfBitWidths(const UserStrArray& generated) {
    UserStrArray all;
    for (int32_t v : generated)
        if (v != 0 && std::llabs(int64_t(v)) <= HalfBitPairAbove && std::find(all.begin(), all.end(), v) == all.end())
            all.push_back(v);
    auto doubled = [&](int32_t unit) {
        return std::find_if(all.begin(), all.end(), [&](int32_t v) { return SameDuration(v, 2 * int64_t(unit)); });
    };
    std::vector<UserStrArray> widths;
    for (int32_t unit : all) {
        const auto twice = doubled(unit);
        if (twice == all.end()) continue;
        UserStrArray w{unit, *twice};
        if (slipCanHide(generated, std::llabs(int64_t(unit))))
            for (int32_t k : {3, 4})
                if (std::llabs(int64_t(k) * unit) <= HalfBitPairAbove) w.push_back(k * unit);
        widths.push_back(w);
    }
    return widths;
}

// The least clear of those widths: how near a value read as one lies to
// another (see TSymbolClarity::Ambiguity).
float halfBitAmbiguity(const UserStrArray& g, const UserStrArray& captured, const TReceiverFit& fit) {
    float worst = 0;
    for (const auto& widths : halfBitWidths(g))
        worst = std::max(worst, SymbolClarity(g, captured, FrameGapAbove, fit, widths).Ambiguity);
    return worst;
}

// The least step between two symbols of one sign closer than
// IdentifyCloseLevelRatio; 0 where no two are.
double closeLevelStep(const UserStrArray& symbols) {
    double least = 0;
    for (int32_t a : symbols)
        for (int32_t b : symbols) {
            const double x = double(std::llabs(int64_t(a))), y = double(std::llabs(int64_t(b)));
            if ((a > 0) == (b > 0) && y > x && y < x * IdentifyCloseLevelRatio && (least == 0 || y - x < least))
                least = y - x;
        }
    return least;
}

bool closeLevels(const UserStrArray& symbols) { return closeLevelStep(symbols) > 0; }

// Whether two of the marks lie that close: a mark read a level longer with
// the space after it a level shorter starts the marks after it alike, which
// where the marks start cannot tell apart.
bool closeMarkLevels(const UserStrArray& symbols) {
    UserStrArray marks;
    std::copy_if(symbols.begin(), symbols.end(), std::back_inserter(marks), [](int32_t v) { return v > 0; });
    return closeLevels(marks);
}

// The other splits of a match's values between two of its levels (see
// OtherLevelReadings) that the fit's tolerances allow.
std::vector<UserStrArray> otherSplits(const TMatchSignal& signal, const UserStrArray& captured, const TReceiverFit& fit,
                                      const UserStrArray& levels) {
    return OtherLevelReadings(signal.Generated, captured, FrameGapAbove, levels,
                              {IdentifySpreadLimit, fit, IdentifySplitSkewMargin}, IdentifyMostOtherReadings);
}

// The least distance (tenths of a microsecond) from a captured value to a
// symbol of its sign other than the one the match reads there, each symbol
// moved as the fit moves it. The capture's last value, which may be cut, is
// left out.
double leastDistanceToOther(const TMatchSignal& signal, const UserStrArray& captured, const TReceiverFit& fit) {
    const UserStrArray& g = signal.Generated;
    const size_t n = std::min(g.size(), captured.size());
    double least = NoFitDeviation;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (std::llabs(int64_t(g[i])) > FrameGapAbove || captured[i] == 0) continue;
        for (int32_t s : signal.SymbolDurations) {
            if ((s > 0) != (g[i] > 0) || SameDuration(s, g[i])) continue;
            const double moved = fit.Scale * std::fabs(double(s)) + (s > 0 ? fit.MarkSkew : fit.SpaceSkew);
            least = std::min(least, std::fabs(std::fabs(double(captured[i])) - moved));
        }
    }
    return least;
}

// Whether the capture supports another split of a match's values: a split
// needs no value it reads otherwise further from its level than Reach times
// as far as the frame's own jitter takes values where both read them alike,
// or the match its own values there (see ReadingMove). Where the capture is
// the average of frames, a split that one of them supports stands too.
bool supportsSplit(const TMatchSignal& signal, const UserStrArray& other, const UserStrArray& captured,
                   const std::vector<UserStrArray>& frames, const UserStrArray& levels, double reach) {
    auto supports = [&](const UserStrArray& c) {
        const TReadingMove move = ReadingMove(signal.Generated, other, c, FrameGapAbove, levels);
        return move.OtherMove <= reach * std::max(move.Jitter, move.Move);
    };
    return supports(captured) || std::any_of(frames.begin(), frames.end(), supports);
}

// Whether another reading of a sampled capture's spaces, one of them sent
// off by up to IdentifySenderDrift, or one long and the next as much short
// by up to IdentifySenderBump, starts its marks within Width (see
// OtherReadingStartsWithin): a sender's error moves the marks after it,
// which a receiver's edges never do, but for a mark that fell between two
// ticks, written as one (see IdentifyTickMarkLimit).
bool otherReadingWithin(const TMatchSignal& signal, const UserStrArray& captured, const TReceiverFit& fit,
                        double width) {
    double shortest = 0;
    for (int32_t v : signal.SymbolDurations)
        if (v > 0 && (shortest == 0 || v < shortest)) shortest = v;
    const double received = shortest * fit.Scale + fit.MarkSkew;
    const double tick = fit.Resolution > 0 && received < IdentifyTickMarkLimit * fit.Resolution ? fit.Resolution : 0;
    return OtherReadingStartsWithin(signal.Generated, captured, FrameGapAbove, signal.SymbolDurations, width,
                                    IdentifySenderDrift, IdentifySenderDrifts, OtherReadingSteps, IdentifySenderBump,
                                    tick);
}

// Where the capture's marks start against the match (see MarkStartBand),
// worked out once for the rules that ask.
class TStartBand {
public:
    TStartBand(const UserStrArray& G, const UserStrArray& Captured) : g_(G), captured_(Captured) {}
    double get() {
        if (band_ < 0) band_ = MarkStartBand(g_, captured_, FrameGapAbove);
        return band_;
    }

private:
    const UserStrArray& g_;
    const UserStrArray& captured_;
    double band_ = -1;
};

// Whether a sampled capture (every frame of it) starts its marks where the
// match does, as sampling alone leaves them (see MarkStartBand): within
// IdentifyGridSlack sample periods, near enough that a level a step off
// could not hide in the band with a period more, clearly nearer than where
// any other split of the values (Splits) starts them, and with every value
// IdentifyGridLevelClear periods or more from every other level; nor may
// another reading, a space of it sent off, start them within the band this
// rule admits (see IdentifySenderDrift).
bool marksOnGrid(const TMatchSignal& signal, const UserStrArray& captured, const TReceiverFit& fit,
                 const std::vector<UserStrArray>& frames, const std::vector<UserStrArray>& splits,
                 TStartBand& startBand) {
    const double step = closeLevelStep(signal.SymbolDurations);
    const int32_t resolution = fit.Resolution;
    if (resolution <= 0 || step <= 0) return false;
    // The values first: most sampled frames hold one near another level.
    const double clear = IdentifyGridLevelClear * resolution;
    if (leastDistanceToOther(signal, captured, fit) < clear) return false;
    for (const UserStrArray& frame : frames)
        if (leastDistanceToOther(signal, frame, fit) < clear) return false;
    const double admitted = std::min(resolution * IdentifyGridSlack, IdentifyGridStepShare * step - resolution);
    double band = startBand.get();
    for (const UserStrArray& frame : frames)
        if (band <= admitted) band = std::max(band, MarkStartBand(signal.Generated, frame, FrameGapAbove));
    if (band > admitted) return false;
    // A reading with a sender's error is found soon where there is one;
    // the bands of the splits cost more.
    if (otherReadingWithin(signal, captured, fit, admitted)) return false;
    return std::none_of(splits.begin(), splits.end(), [&](const UserStrArray& other) {
        return MarkStartBand(other, captured, FrameGapAbove) < band + IdentifyGridOtherMargin * step;
    });
}

// Whether a single sampled frame reads its close levels as the match does:
// each of its other splits (Splits, one or more) needs a value it reads
// otherwise further from its level than IdentifyGridReach times what a
// sample period and the frame's own jitter move one (see GridReadingMove),
// where the match needs its own values there within that. A receiver's clock
// moves each value by up to a period, its two edges falling on the clock
// independently, which the value's own jitter does not pass. Nor may any
// other reading of its spaces, a space of it sent off, start its marks about
// as close to where it puts them (see IdentifySenderDrift): the splits
// weighed are only the nearest, and the edges say which reading the clock
// kept.
bool levelsOnGrid(const TMatchSignal& signal, const UserStrArray& captured, const TReceiverFit& fit,
                  const std::vector<UserStrArray>& frames, const std::vector<UserStrArray>& splits,
                  TStartBand& startBand) {
    const UserStrArray& g = signal.Generated;
    const bool single = std::none_of(g.begin(), g.end(), [](int32_t v) { return v < -FrameGapAbove; });
    if (fit.Resolution <= 0 || !frames.empty() || !single || splits.empty()) return false;
    const bool valuesClear = std::all_of(splits.begin(), splits.end(), [&](const UserStrArray& other) {
        const TReadingMove move =
            GridReadingMove(g, other, captured, FrameGapAbove, signal.SymbolDurations, fit.Resolution);
        return move.Move <= 1 && move.OtherMove > IdentifyGridReach;
    });
    return valuesClear &&
           !otherReadingWithin(signal, captured, fit,
                               startBand.get() + IdentifyGridStepDriftMargin * closeLevelStep(signal.SymbolDurations));
}

// Whether a sampled capture whose close levels are spaces holds the match's
// reading by where its marks start and end: within IdentifyGridStartSlack
// and IdentifyGridEndSlack sample periods of where the match puts them, as a
// sampling receiver leaves them, and no other reading of its spaces, under
// any clock, starting them in a band less than IdentifyGridOtherMargin of a
// step, or IdentifyGridPeriodMargin periods where that is more, wider (see
// OtherReadingStartsWithin), nor, a space of it sent off, in a band less
// than IdentifyGridDriftMargin periods wider or within the slack the match
// is allowed (see IdentifySenderDrift).
// Where the capture is the average of frames, each of them on its own.
bool onlyReadingOnGrid(const TMatchSignal& signal, const UserStrArray& captured, const TReceiverFit& fit,
                       const std::vector<UserStrArray>& frames, TStartBand& startBand) {
    const UserStrArray& g = signal.Generated;
    const double step = closeLevelStep(signal.SymbolDurations);
    if (fit.Resolution <= 0 || step <= 0 || closeMarkLevels(signal.SymbolDurations)) return false;
    const double margin = std::max(IdentifyGridOtherMargin * step, IdentifyGridPeriodMargin * fit.Resolution);
    auto holds = [&](const UserStrArray& frame) {
        // A capture that ends within the match's frame holds no mark after its
        // last space to say which level that held.
        if (frame.size() < g.size() && std::llabs(int64_t(g[frame.size()])) <= FrameGapAbove) return false;
        const double band = &frame == &captured ? startBand.get() : MarkStartBand(g, frame, FrameGapAbove);
        if (band > IdentifyGridStartSlack * fit.Resolution ||
            MarkEndBand(g, frame, FrameGapAbove) > IdentifyGridEndSlack * fit.Resolution)
            return false;
        return !OtherReadingStartsWithin(g, frame, FrameGapAbove, signal.SymbolDurations, band + margin) &&
               !otherReadingWithin(signal, frame, fit,
                                   std::max(band + IdentifyGridDriftMargin * fit.Resolution,
                                            IdentifyGridStartSlack * fit.Resolution));
    };
    return frames.empty() ? holds(captured) : std::all_of(frames.begin(), frames.end(), holds);
}

// Whether each value of a code with close levels lies clearly at its own
// level, the levels placed where the capture puts them as a whole (see
// LevelClarity), and in every frame averaged into the capture less than
// IdentifyFrameLevelLimit times as far from its own level as from another.
bool levelsWithinTolerance(const TMatchSignal& signal, const UserStrArray& captured,
                           const std::vector<UserStrArray>& frames) {
    const UserStrArray& g = signal.Generated;
    if (LevelClarity(g, captured, FrameGapAbove, signal.SymbolDurations).Ambiguity > IdentifyAmbiguityLimit)
        return false;
    for (const UserStrArray& frame : frames)
        if (LevelClarity(g, frame, FrameGapAbove, signal.SymbolDurations).Ambiguity >= IdentifyFrameLevelLimit)
            return false;
    return true;
}

// Whether no other split of a close-level code's values (Splits) that the
// capture supports (see IdentifyCloseSplitReach) needs about as little
// jitter as the match (see IdentifyLevelResidualRatio).
bool levelsSplitClearly(const TMatchSignal& signal, const UserStrArray& captured,
                        const std::vector<UserStrArray>& frames, const std::vector<UserStrArray>& splits) {
    const double needed = LevelResidual(signal.Generated, captured, FrameGapAbove, signal.SymbolDurations);
    for (const UserStrArray& other : splits)
        if (supportsSplit(signal, other, captured, frames, signal.SymbolDurations, IdentifyCloseSplitReach) &&
            LevelResidual(other, captured, FrameGapAbove, signal.SymbolDurations) < IdentifyLevelResidualRatio * needed)
            return false;
    return true;
}

// How a capture fits what a match generated, moved as a receiver moves it:
// not within the tolerances (the fit's, and for close levels theirs), within
// them, or with every value clearly one symbol as well.
enum class TFitting { None, Tolerated, Clear };

// What a receiver's model says of a single sampled frame whose close levels
// are spaces: that it holds the match's reading and no other, that another
// reading explains it too, or nothing (it holds more jitter than a receiver
// adds, and the rules below judge it).
enum class TSampledSays { Nothing, OnlyThis, Another };

TSampledSays sampledSays(const TMatchSignal& signal, const UserStrArray& captured, const TReceiverFit& fit,
                         const std::vector<UserStrArray>& frames) {
    const UserStrArray& g = signal.Generated;
    if (fit.Resolution <= 0 || !frames.empty() || closeMarkLevels(signal.SymbolDurations))
        return TSampledSays::Nothing;
    size_t n = g.size();
    while (n > 0 && std::llabs(int64_t(g[n - 1])) > FrameGapAbove) --n;
    const auto gap = [](int32_t v) { return std::llabs(int64_t(v)) > FrameGapAbove; };
    if (std::any_of(g.begin(), g.begin() + std::ptrdiff_t(n), gap)) return TSampledSays::Nothing;
    size_t m = captured.size();
    if (m == n + 1 && captured[n] < 0) m = n;
    if (m != n) return TSampledSays::Nothing;
    // A sender's clock lies near the protocol's; a reading that fits only
    // under another is none the model weighs, and another reading is
    // weighed under the protocol's clock as well.
    if (fit.Scale < SenderClockRange[0] || fit.Scale > SenderClockRange[1]) return TSampledSays::Nothing;
    TSamplerModel model{double(fit.Resolution), fit.Scale, IdentifySamplerWaver, IdentifySamplerMargin,
                        IdentifySenderDrift, IdentifySenderBump,
                        IdentifySamplerLevelReach * closeLevelStep(signal.SymbolDurations)};
    const PulseSpan frame(g.data(), n), capture(captured.data(), n);
    TSampledReadings readings = SampledReadings(frame, capture, signal.SymbolDurations, model);
    if (!readings.Other && std::fabs(fit.Scale - 1) > IdentifySamplerClockStep) {
        model.Scale = 1;
        readings.Other = SampledReadings(frame, capture, signal.SymbolDurations, model).Other;
    }
    if (readings.Other) return TSampledSays::Another;
    return readings.Match ? TSampledSays::OnlyThis : TSampledSays::Nothing;
}

// How the capture fits a match (the fit is filled in). Frames holds the
// single frames where the capture is their average. Judged false, the
// tolerances alone are checked (Tolerated at best).
TFitting fitting(const TMatchSignal& signal, const UserStrArray& captured, int32_t resolution,
                 const std::vector<UserStrArray>& frames, TReceiverFit& fit, bool judged = true) {
    const UserStrArray& g = signal.Generated;
    if (!FitReceiverSkew(g, captured, FrameGapAbove, fit, resolution) || fit.Deviation > IdentifyFitTolerance ||
        fit.Spread > IdentifySpreadLimit)
        return TFitting::None;
    TStartBand startBand(g, captured);
    const bool close = closeLevels(signal.SymbolDurations);
    if (close) {
        if (judged) switch (sampledSays(signal, captured, fit, frames)) {
            case TSampledSays::OnlyThis: return TFitting::Clear;
            case TSampledSays::Another:
                return levelsWithinTolerance(signal, captured, frames) ? TFitting::Tolerated : TFitting::None;
            case TSampledSays::Nothing: break;
            }
        const std::vector<UserStrArray> splits =
            judged ? otherSplits(signal, captured, fit, signal.SymbolDurations) : std::vector<UserStrArray>{};
        // A sampled value may lie nearer another level than its own, which
        // the clarity of the levels below counts against it.
        if (judged && (levelsOnGrid(signal, captured, fit, frames, splits, startBand) ||
                       onlyReadingOnGrid(signal, captured, fit, frames, startBand)))
            return TFitting::Clear;
        if (!levelsWithinTolerance(signal, captured, frames)) return TFitting::None;
        if (!judged) return TFitting::Tolerated;
        // Sampling moved each value by up to a period, but no jitter: the
        // levels read are the levels sent.
        if (marksOnGrid(signal, captured, fit, frames, splits, startBand)) return TFitting::Clear;
        if (!levelsSplitClearly(signal, captured, frames, splits)) return TFitting::Tolerated;
    }
    if (!judged) return TFitting::Tolerated;
    const TSymbolClarity clarity = SymbolClarity(g, captured, FrameGapAbove, fit, signal.SymbolDurations);
    // A bi-phase reading a half bit out of step reads a single half bit as a
    // double one somewhere (or the other way), which lies nearer the other.
    const bool clear = clarity.Ambiguity <= IdentifyAmbiguityLimit && clarity.Separation >= IdentifyLeastSeparation &&
                       halfBitAmbiguity(g, captured, fit) < IdentifyHalfBitLimit;
    if (!clear) return TFitting::Tolerated;
    // Nor do a single sampled frame's values name it where another reading,
    // its sender a little off, starts the marks as closely (searched last,
    // as it costs the most).
    if (close && fit.Resolution > 0 && frames.empty() &&
        otherReadingWithin(signal, captured, fit, startBand.get()))
        return TFitting::Tolerated;
    return TFitting::Clear;
}

// How the capture fits each reading, judged once: the tries meet the same
// readings again and again, and judging a sampled one searches its other
// readings (held to the tolerances alone, a reading costs little and is
// not kept). Frames holds the single frames where the capture is their
// average. What a sample allowance compares otherwise is judged afresh.
class TJudgements {
public:
    TJudgements(const UserStrArray& Captured, const std::vector<UserStrArray>& Frames)
        : captured(Captured), frames(Frames) {}
    TFitting of(const TMatchSignal& signal, int32_t resolution, TReceiverFit& fit, bool judged = true) {
        if (!judged) return fitting(signal, captured, resolution, frames, fit, false);
        for (const Judged& j : done_)
            if (j.resolution == resolution && j.generated == signal.Generated && j.symbols == signal.SymbolDurations) {
                fit = j.fit;
                return j.how;
            }
        const TFitting how = fitting(signal, captured, resolution, frames, fit);
        done_.push_back({signal.Generated, signal.SymbolDurations, resolution, how, fit});
        return how;
    }
    void forget() { done_.clear(); }

    const UserStrArray& captured;
    const std::vector<UserStrArray>& frames;

private:
    struct Judged {
        UserStrArray generated, symbols;
        int32_t resolution;
        TFitting how;
        TReceiverFit fit;
    };
    std::vector<Judged> done_;
};

// The sample period of the capture as identified (an average of its frames
// is off by as much as each of them), worked out once a match is judged.
class TSamplePeriod {
public:
    explicit TSamplePeriod(const UserStrArray& wave) : wave_(wave) {}
    int32_t get() {
        if (period_ < 0) period_ = EstimateSamplePeriod(wave_);
        return period_;
    }
    // The period, or where none shows, a step that few distinct durations
    // share (see SharedDurationStep).
    int32_t orShared() {
        if (get() == 0 && shared_ < 0) shared_ = SharedDurationStep(wave_);
        return get() != 0 ? get() : shared_;
    }

private:
    const UserStrArray& wave_;
    int32_t period_ = -1;
    int32_t shared_ = -1;
};

// Whether some protocol of the search (see TIdentifySearch), decoding a
// signal, generates that very signal: a reading a protocol can send.
using TReadingCheck = std::function<bool(const UserStrArray& signal)>;

// Whether two signals are the same within IdentifySameSignal, over the values
// both hold (one may explain frames that the other leaves out after a gap).
bool samePrefix(const UserStrArray& a, const UserStrArray& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (!WithinTolerance(a[i], b[i], IdentifySameSignal, IdentifySameSignal)) return false;
    return true;
}

bool sameSignal(const UserStrArray& a, const UserStrArray& b) { return a.size() == b.size() && samePrefix(a, b); }

// Whether another reading explains the capture about as well as a match:
// its spread (the jitter it needs) and its largest deviation not beyond the
// match's by more than IdentifyRivalSlack.
bool asWell(const TReceiverFit& other, const TReceiverFit& match) {
    return other.Spread <= match.Spread + IdentifyRivalSlack &&
           other.Deviation <= match.Deviation + IdentifyRivalSlack;
}

// Whether the capture also fits, within the tolerances and as well, another
// signal that a protocol sends: where two levels of one sign meet, the values split
// between them otherwise (see OtherLevelReadings), as the capture supports
// (see IdentifySplitReach).
bool fitsAnotherReading(const TMatchSignal& signal, TJudgements& judgements, int32_t resolution,
                        const TReceiverFit& fit, const TReadingCheck& isReading) {
    const UserStrArray& captured = judgements.captured;
    const std::vector<UserStrArray>& frames = judgements.frames;
    UserStrArray levels = signal.SymbolDurations;
    for (const UserStrArray& widths : halfBitWidths(signal.Generated))
        levels.insert(levels.end(), widths.begin(), widths.end());
    for (UserStrArray& other : otherSplits(signal, captured, fit, levels)) {
        if (!supportsSplit(signal, other, captured, frames, levels, IdentifySplitReach)) continue;
        // A reading whose values lie near other symbols is a guess, but no
        // less a reading of the capture: it is judged by the tolerances.
        const TMatchSignal alternative{std::move(other), signal.ProtocolCarrier, signal.SymbolDurations};
        TReceiverFit otherFit;
        if (judgements.of(alternative, resolution, otherFit, false) != TFitting::None &&
            asWell(otherFit, fit) &&
            isReading(alternative.Generated))
            return true;
    }
    return false;
}

// Whether another reading fits the capture clearly closer than a match: its
// spread and its largest deviation both below the match's by more than
// IdentifyRivalSlack.
bool fitsCloser(const TReceiverFit& other, const TReceiverFit& match) {
    return other.Spread + IdentifyRivalSlack < match.Spread && other.Deviation + IdentifyRivalSlack < match.Deviation;
}

// A capture that fits two readings: no answer, and no further try.
bool noAnswer(TMyParamsListArr& results) {
    results.clear();
    return true;
}

// Whether a fit had to move the signal as a receiver or a sender's clock
// would (see IdentifyRivalMove): jitter alone makes a fit show some move, so
// not where the values of each duration, as captured, lie about it within
// the frame's own jitter (half the spread of one duration's values, see
// UnmovedOffset), taken as no more than IdentifyRivalSpread shows.
bool receiverMoved(const TMatchSignal& signal, const UserStrArray& captured, const TReceiverFit& fit) {
    if (std::fabs(fit.Scale - 1) < IdentifyRivalScale && std::abs(fit.MarkSkew) < IdentifyRivalMove &&
        std::abs(fit.SpaceSkew) < IdentifyRivalMove)
        return false;
    return UnmovedOffset(signal.Generated, captured, FrameGapAbove, fit.Resolution) >
           0.5 * std::log(double(std::min(fit.Spread, IdentifyRivalSpread)));
}

// Matches of a search with what each generated.
struct TReadings {
    TMyParamsListArr Matches;
    TMatchSignals Signals;
};
// A search for the readings that only a later try would find.
using TRivalSearch = std::function<void(TReadings& rivals)>;

// Whether two matches are one reading: the same signal, or members of the
// PID0043 family (settled later).
bool oneReading(const TMyParamsList& a, const UserStrArray& ga, const TMyParamsList& b, const UserStrArray& gb) {
    return samePrefix(ga, gb) || (IsPid0043Family(a.PID.view()) && IsPid0043Family(b.PID.view()));
}

// Keeps the matches the capture (merged from its first mark) fits (see
// IdentifyFitTolerance), best first; none where it fits two readings: two
// matches (of this search or of Rivals) that are not one reading, or one
// whose values also split otherwise. Whether the capture fitted a reading,
// one or more: the tries end there.
bool keepFitting(TJudgements& judgements, TSamplePeriod& period, int32_t carrier, const TMatchSignals& signals,
                 const TReadingCheck& isReading, const TRivalSearch& rivals, TMyParamsListArr& results) {
    const UserStrArray& captured = judgements.captured;
    if (signals.size() != results.size()) return !results.empty(); // the search says nothing of what it generated
    const int32_t resolution = results.empty() ? 0 : period.get();
    // Close levels are judged against whatever step the capture shows.
    auto judgedAt = [&](const TMatchSignal& s) {
        return resolution == 0 && closeLevels(s.SymbolDurations) ? period.orShared() : resolution;
    };
    struct Ranked {
        TMyParamsList match;
        TReceiverFit fit;
        int64_t carrierOff;
        const TMatchSignal* signal;
    };
    // Matches the capture fits only within the tolerances are no answer,
    // but a reading of the capture all the same.
    std::vector<Ranked> kept, tolerated;
    for (size_t i = 0; i < results.size(); ++i) {
        TReceiverFit fit;
        const TFitting how = judgements.of(signals[i], judgedAt(signals[i]), fit);
        if (how == TFitting::None) continue;
        const int64_t off = carrier > 1000 ? std::llabs(int64_t(carrier) - signals[i].ProtocolCarrier) : 0;
        (how == TFitting::Clear ? kept : tolerated).push_back({std::move(results[i]), fit, off, &signals[i]});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Ranked& a, const Ranked& b) {
        return a.fit.Deviation != b.fit.Deviation ? a.fit.Deviation < b.fit.Deviation : a.carrierOff < b.carrierOff;
    });
    results.clear();
    if (kept.empty()) return false;
    const Ranked& best = kept[0];
    auto rivalsBest = [&](const TMyParamsList& match, const TMatchSignal& signal, const TReceiverFit& fit) {
        return !oneReading(best.match, best.signal->Generated, match, signal.Generated) && asWell(fit, best.fit);
    };
    for (size_t k = 1; k < kept.size(); ++k)
        if (rivalsBest(kept[k].match, *kept[k].signal, kept[k].fit)) return noAnswer(results);
    for (const Ranked& t : tolerated)
        if (rivalsBest(t.match, *t.signal, t.fit)) return noAnswer(results);
    if (fitsAnotherReading(*best.signal, judgements, judgedAt(*best.signal), best.fit, isReading))
        return noAnswer(results);
    if (rivals && receiverMoved(*best.signal, captured, best.fit)) {
        TReadings found;
        rivals(found);
        bool better = false;
        for (size_t j = 0; j < found.Matches.size() && j < found.Signals.size(); ++j) {
            TReceiverFit fit;
            if (judgements.of(found.Signals[j], judgedAt(found.Signals[j]), fit, false) == TFitting::None ||
                !rivalsBest(found.Matches[j], found.Signals[j], fit))
                continue;
            if (!fitsCloser(fit, best.fit)) return noAnswer(results);
            better = true;
        }
        // Only readings that fit clearly closer: the later tries judge them.
        if (better) {
            results.clear();
            return false;
        }
    }
    for (Ranked& r : kept) results.push_back(std::move(r.match));
    return true;
}

// Where a capture is two or more frames (split at frame gaps) that are all
// the same as the first: their average frame and how many follow the first;
// 0 for any other capture.
// Two frames are the same when each value lies within this share of the
// first frame's: 20 % of jitter in each makes them differ by up to half,
// another symbol (twice or half as long) by more.
constexpr float SameFrameTolerance = 0.45f;

int32_t wholeFrameRepeats(const UserStrArray& wave, UserStrArray& first, std::vector<UserStrArray>& each) {
    UserStrArray merged;
    MergePulsesFromMark(wave, int32_t(wave.size()), merged);
    std::vector<std::pair<size_t, size_t>> frames; // [begin, end) without the gap
    size_t begin = 0;
    for (size_t i = 0; i <= merged.size(); ++i) {
        if (i < merged.size() && merged[i] > -FrameGapAbove) continue;
        if (i > begin) frames.emplace_back(begin, i);
        begin = i + 1;
    }
    if (frames.size() < 2) return 0;
    const size_t length = frames[0].second - frames[0].first;
    for (const auto& [b, e] : frames) {
        if (e - b != length) return 0;
        for (size_t k = 0; k < length; ++k)
            if (!WithinTolerance(merged[b + k], merged[frames[0].first + k], SameFrameTolerance,
                                 SameFrameTolerance))
                return 0;
    }
    // Each value as the frames show it on average: jitter, which differs from
    // frame to frame, shrinks; what the sender meant stays.
    first.assign(length, 0);
    for (size_t k = 0; k < length; ++k) {
        int64_t sum = 0;
        for (const auto& f : frames) sum += merged[f.first + k];
        first[k] = int32_t(sum / int64_t(frames.size()));
    }
    for (const auto& [b, e] : frames) each.emplace_back(merged.begin() + std::ptrdiff_t(b), merged.begin() + std::ptrdiff_t(e));
    return int32_t(std::min<size_t>(frames.size() - 1, 255));
}

// The tries in their order until one gives a match the capture fits, or two
// readings (no answer); whether one did. The capture was sampled with the
// period Resolution gives (0: a fine timer).
bool runTries(const TIdentifySearch& Search, const UserStrArray& Wave, int32_t Carrier, TSamplePeriod& Resolution,
              const std::vector<UserStrArray>& Frames, TMyParamsListArr& Results) {
    TIRDecoding& decoder = GlobalDecoder();
    const int32_t skew = EstimateReceiverSkew(Wave);
    UserStrArray deskewed;
    if (skew >= LeastReceiverSkew && skew <= MostReceiverSkew) RemoveReceiverSkew(Wave, skew, deskewed);
    UserStrArray captured;
    MergePulsesFromMark(Wave, int32_t(Wave.size()), captured);
    TJudgements judgements(captured, Frames);
    TMatchSignals signals;
    // Another reading counts where a protocol decodes it, as clean as it is,
    // into that very signal; the decoder keeps the try's settings.
    auto isReading = [&](const UserStrArray& signal) {
        TIdentifyTry tight = IdentifyTries[0];
        tight.MaxRepeat = decoder.MaxRepeat;
        tight.LeadFramesOnly = decoder.LeadFramesOnly;
        tight.Compare = TSearchCompare::Durations;
        tight.Deskewed = false;
        tight.Rivals = true;
        TMyParamsListArr found;
        TMatchSignals made;
        Search(signal, Carrier, tight, found, made);
        return std::any_of(made.begin(), made.end(),
                           [&](const TMatchSignal& m) { return sameSignal(m.Generated, signal); });
    };
    // What the first fitted try reads, for a match of a try before it: a
    // protocol that only a receiver's move brings out is a rival all the same.
    TIdentifyTry rivalTry = IdentifyFallbackTries[IdentifyRivalTry];
    rivalTry.Rivals = true;
    const TRivalSearch rivals = [&](TReadings& found) {
        const int32_t maxRepeat = decoder.MaxRepeat;
        const bool leadFramesOnly = decoder.LeadFramesOnly;
        decoder.MaxRepeat = rivalTry.MaxRepeat;
        decoder.LeadFramesOnly = rivalTry.LeadFramesOnly;
        Search(Wave, Carrier, rivalTry, found.Matches, found.Signals);
        decoder.MaxRepeat = maxRepeat;
        decoder.LeadFramesOnly = leadFramesOnly;
    };
    auto run = [&](const TIdentifyTry& t, bool rivalLater) {
        if (t.Deskewed && deskewed.empty()) return false;
        decoder.MaxRepeat = t.MaxRepeat;
        decoder.LeadFramesOnly = t.LeadFramesOnly;
        signals.clear();
        Search(t.Deskewed ? deskewed : Wave, Carrier, t, Results, signals);
        return keepFitting(judgements, Resolution, Carrier, signals, isReading, rivalLater ? rivals : nullptr,
                           Results);
    };
    auto runFallbacks = [&] {
        for (size_t k = 0; k < IdentifyFallbackTries.size(); ++k)
            if (run(IdentifyFallbackTries[k], k < IdentifyRivalTry)) return true;
        return false;
    };
    for (const TIdentifyTry& t : IdentifyTries)
        if (run(t, true)) return true;
    if (runFallbacks()) return true;
    // A sampled capture that every try missed is searched once more with its
    // edges allowed one sample either way. Not before: a bi-phase digit that
    // wide fits a single and a double half bit alike.
    if (Resolution.get() == 0) return false;
    const TSampleAllowance allowance(Resolution.get());
    judgements.forget();
    return runFallbacks();
}

} // namespace

void IdentifySignalWith(const TIdentifySearch& Search, const UserStrArray& Wave, int32_t Carrier,
                        TMyParamsListArr& Results) {
    Results.clear();
    TIRDecoding& decoder = GlobalDecoder();
    decoder.GapMode = true;
    // The one setting that only identification uses goes back off, whatever happens.
    struct LeadFramesOff {
        TIRDecoding& d;
        ~LeadFramesOff() { d.LeadFramesOnly = false; }
    } leadFramesOff{decoder};
    try {
        UserStrArray first;
        TSamplePeriod resolution{Wave};
        // A capture that fits two readings is no answer, whatever its frames say.
        if (!runTries(Search, Wave, Carrier, resolution, {}, Results)) {
            std::vector<UserStrArray> frames;
            const int32_t repeats = wholeFrameRepeats(Wave, first, frames);
            if (repeats > 0 && runTries(Search, first, Carrier, resolution, frames, Results))
                for (TMyParamsList& r : Results) r.RepeatCount = uint8_t(repeats);
        }
    } catch (...) {
        // What an interrupted search found is not a valid answer.
        Results.clear();
        ShowMessageBox(GetLangText(IdentifyErrorText), "Error", TMsgButtons::Ok);
        return;
    }
    ResolvePid0043Family(Wave, Results);
}

void IdentifySignalIn(TMyClientGsList& Library, const UserStrArray& Wave, int32_t Carrier,
                      TMyParamsListArr& Results) {
    auto search = [&Library](const UserStrArray& wave, int32_t carrier, const TIdentifyTry& t,
                             TMyParamsListArr& results, TMatchSignals& signals) {
        SearchProtocolsIn(Library, wave, results, carrier, t.SpaceTol, t.MarkTol, t.LengthTol, t.CarrierTol, false,
                          t.Compare, &signals);
    };
    IdentifySignalWith(search, Wave, Carrier, Results);
}

void IdentifySignal(const UserStrArray& Wave, int32_t Carrier, TMyParamsListArr& Results) {
    IdentifySignalIn(ProtocolLibrary, Wave, Carrier, Results);
}

} // namespace irt
