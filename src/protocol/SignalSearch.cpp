#include "protocol/SignalSearch.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <climits>
#include <optional>

#include "platform/AsciiCase.h"
#include "protocol/PulseCompare.h"
#include "protocol/PulseShape.h"

namespace irt {

namespace {

// Days between 30 December 1899 and 1 January 1970.
constexpr double UnixEpochDays = 25569.0;

const TProtocolRootRec* rootOf(const TProtocolEntry& entry) {
    return entry.View ? entry.View->RootRec() : nullptr;
}

// One decode of Wave with the entry on GlobalDecoder; Params receives the values.
bool decodeEntry(TProtocolEntry& entry, const UserStrArray& wave, const UserStrArray& periods, double spaceTol,
                 double markTol, double lengthTol, TTrueParaArray& params,
                 TSearchCompare compare = TSearchCompare::Durations) {
    params.clear();
    TIRDecoding& d = GlobalDecoder();
    d.SetProtocol(entry.View.get());
    const bool hasCarrier = rootOf(entry)->Carrier > 1000 && compare != TSearchCompare::Periods;
    d.WideDigitTolerance = compare == TSearchCompare::FittedSkew;
    const bool ok = d.Decode(wave, periods, float(spaceTol), float(markTol), float(lengthTol), params, hasCarrier,
                             entry.SpaceFirst, entry.LeadGap, entry.MarkFirst);
    d.WideDigitTolerance = false;
    return ok;
}

TMyParamsList matchItem(int32_t index, const TProtocolRootRec& root, int32_t carrier, double time,
                        TTrueParaArray params) {
    TMyParamsList item;
    item.LibIndex = index;
    item.PID = root.PID.view();
    item.Name = root.Name.view();
    item.Carrier = carrier;
    item.RepeatCount = GlobalDecoder().RepeatCount;
    item.MatchTime = time;
    item.Params = std::move(params);
    return item;
}

bool kindSelected(uint8_t kind, bool learnedKinds) { return learnedKinds ? kind >= 3 : kind <= 2; }

// Compared on periods, a carrier protocol whose symbols start with a mark
// reads its values from mark plus space alone. Bi-phase symbols do not keep
// their meaning in such sums, and protocols without carrier are compared on
// periods anyway.
bool periodsApply(const TProtocolEntry& entry) { return rootOf(entry)->Carrier > 1000 && entry.MarkFirst; }

// The skew allowed between a capture and the protocol (1 us units x 10).
constexpr int32_t MaxReceiverSkew = 2500;

// A match on periods says nothing of where marks end: the capture must be the
// decoded signal with one skew throughout, so that a signal of another shape
// whose sums happen to fit is not taken for this protocol.
// The generated signal of the last decoding, as a capture shows it.
UserStrArray generatedSignal() {
    const TIRDecoding& d = GlobalDecoder();
    UserStrArray generated;
    MergePulsesFromMark(d.Pulses, d.PulseCount, generated);
    return generated;
}

bool skewConsistent(const UserStrArray& wave, double tol) {
    UserStrArray captured;
    MergePulsesFromMark(wave, int32_t(wave.size()), captured);
    return MatchesWithSkew(generatedSignal(), captured, float(tol), MaxReceiverSkew, FrameGapAbove);
}

// The least move of marks or spaces (tenths of a microsecond) and of the
// clock that is worth another decoding.
constexpr int32_t LeastMove = 250;
constexpr float LeastScaleMove = 0.03f;
constexpr double RefineTol = 0.4;

bool plausibleMove(int32_t markBy, int32_t spaceBy) {
    return markBy >= MarkSkewRange[0] && markBy <= MarkSkewRange[1] && spaceBy >= SpaceSkewRange[0] &&
           spaceBy <= SpaceSkewRange[1];
}

// Decodes the capture with its marks and spaces moved so that its shortest
// ones (lower quartiles) are the protocol's shortest symbol durations.
// A key whose marks are mostly long ones has a long mark as its lower
// quartile; its shortest mark is tried then.
class TFittedSkew {
public:
    explicit TFittedSkew(const UserStrArray& wave) : wave_(wave) {
        valid_ = ShortDurationQuartiles(wave, mark_, space_) && ShortestMark(wave, shortestMark_);
    }

    bool decode(TProtocolEntry& entry, double spaceTol, double markTol, double lengthTol, TTrueParaArray& params) {
        int32_t mark = 0, space = 0;
        if (!valid_ || !ShortestSymbolDurations(*entry.View, mark, space)) return false;
        if (decodeMoved(entry, mark_ - mark, space_ - space, spaceTol, markTol, lengthTol, params)) return true;
        return shortestMark_ < mark_ &&
               decodeMoved(entry, shortestMark_ - mark, space_ - space, spaceTol, markTol, lengthTol, params);
    }

    // The capture moved so that its lower-quartile mark and space are the
    // protocol's shortest symbol durations; false when that is no receiver's move.
    bool quartileMove(const TProtocolEntry& entry, UserStrArray& out) const {
        int32_t mark = 0, space = 0;
        if (!valid_ || !ShortestSymbolDurations(*entry.View, mark, space) || !plausibleMove(mark_ - mark, space_ - space))
            return false;
        ShortenDurations(wave_, mark_ - mark, space_ - space, out);
        return true;
    }

private:
    bool decodeMoved(TProtocolEntry& entry, int32_t markBy, int32_t spaceBy, double spaceTol, double markTol,
                     double lengthTol, TTrueParaArray& params) {
        // Nothing to take out: the plain tries searched this capture already.
        if (std::abs(markBy) < LeastMove && std::abs(spaceBy) < LeastMove) return false;
        if (!plausibleMove(markBy, spaceBy)) return false;
        ShortenDurations(wave_, markBy, spaceBy, moved_);
        return decodeEntry(entry, moved_, {}, spaceTol, markTol, lengthTol, params, TSearchCompare::FittedSkew);
    }

    const UserStrArray& wave_;
    UserStrArray moved_;
    int32_t mark_ = 0, space_ = 0, shortestMark_ = 0;
    bool valid_ = false;
};

// The capture as the protocol sent it, by what a fit says the sender's clock
// and the receiver did to it; a value keeps one unit of its sign.
UserStrArray undoFit(const UserStrArray& wave, const TReceiverFit& fit) {
    UserStrArray out;
    out.reserve(wave.size());
    for (int32_t v : wave) {
        if (v == 0) {
            out.push_back(0);
            continue;
        }
        const double moved = (double(std::llabs(v)) - (v > 0 ? fit.MarkSkew : fit.SpaceSkew)) / fit.Scale;
        const int32_t m = int32_t(std::clamp<double>(std::lround(moved), 1, INT32_MAX));
        out.push_back(v > 0 ? m : -m);
    }
    return out;
}

// A match read from a skewed or stretched capture may have taken a value for
// its neighbour. The capture is moved back as the decoded signal shows it was
// moved, and as its shortest marks and spaces say (the protocol's shortest
// symbol durations), and decoded again each way, every value then read as the
// symbol it lies nearest to; the reading the capture fits best stands.
// Generated is the decoded signal, replaced along with Params; the decoder's
// RepeatCount is that of the reading that stands.
void refineMatch(TProtocolEntry& entry, const TFittedSkew& shape, const UserStrArray& wave,
                 const UserStrArray& captured, double spaceTol, double markTol, double lengthTol,
                 TTrueParaArray& params, UserStrArray& generated) {
    if (rootOf(entry)->Carrier <= 1000) return; // compared on periods, which skew leaves alone
    TReceiverFit fit;
    if (!FitReceiverSkew(generated, captured, FrameGapAbove, fit)) fit.Deviation = NoFitDeviation;
    if (fit.Deviation != NoFitDeviation && std::fabs(fit.Scale - 1) < LeastScaleMove &&
        std::abs(fit.MarkSkew) < LeastMove && std::abs(fit.SpaceSkew) < LeastMove)
        return; // nothing was moved: the reading is the nearest one already
    TIRDecoding& d = GlobalDecoder();
    struct KeepRepeat {
        TIRDecoding& d;
        uint8_t repeat;
        ~KeepRepeat() { d.RepeatCount = repeat; }
    } keep{d, d.RepeatCount};
    std::vector<UserStrArray> moves;
    if (fit.Deviation != NoFitDeviation) moves.push_back(undoFit(wave, fit));
    moves.emplace_back();
    if (!shape.quartileMove(entry, moves.back())) moves.pop_back();
    float best = fit.Deviation;
    for (const UserStrArray& moved : moves) {
        TTrueParaArray again;
        if (!decodeEntry(entry, moved, {}, std::max(spaceTol, RefineTol), std::max(markTol, RefineTol), lengthTol,
                         again, TSearchCompare::FittedSkew))
            continue;
        UserStrArray regenerated = generatedSignal();
        TReceiverFit refit;
        if (regenerated == generated || !FitReceiverSkew(regenerated, captured, FrameGapAbove, refit) ||
            refit.Deviation >= best)
            continue;
        best = refit.Deviation;
        params = std::move(again);
        generated = std::move(regenerated);
        keep.repeat = d.RepeatCount;
    }
}

} // namespace

UserStrArray CapturePeriods(const UserStrArray& Wave, int32_t Carrier) {
    UserStrArray periods;
    if (Carrier == NoCarrierMeasured || (Carrier >= 0 && Carrier <= 999))
        MergedPeriods(Wave, int32_t(Wave.size()), periods);
    return periods;
}

double NowAsDateTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const double seconds = duration<double>(now.time_since_epoch()).count() + double(local.tm_gmtoff);
    return UnixEpochDays + seconds / 86400.0;
}

TCarrierFilter::TCarrierFilter(int32_t Measured, double CarrierTol) : measured_(Measured) {
    // The allowance of WithinTolerance for a positive value against this
    // reference, worked out once for the whole search.
    const float tol = float(CarrierTol);
    const long double allowance = tol >= 1 ? std::nearbyint(static_cast<long double>(tol))
                                           : std::nearbyint(static_cast<long double>(Measured) * tol);
    const long double ref = std::fabs(static_cast<long double>(Measured));
    low_ = ref - allowance;
    high_ = ref + allowance;
}

bool TCarrierFilter::Passes(int32_t Protocol) const {
    if (measured_ == NoCarrierMeasured) return true;
    // Both are compared as unsigned values: a negative carrier counts as a huge one.
    const uint32_t c = uint32_t(measured_), e = uint32_t(Protocol);
    if (c <= 1000) return e <= 1000;
    if (e < 1000) return false;
    // Here the measured carrier is above 1000 and the protocol's at least 1000.
    const long double v = static_cast<long double>(Protocol);
    return Protocol == measured_ || (low_ <= v && v <= high_);
}

bool CarrierFilterPasses(int32_t Measured, int32_t Protocol, double CarrierTol) {
    return TCarrierFilter(Measured, CarrierTol).Passes(Protocol);
}

int32_t SearchProtocolsIn(TMyClientGsList& Library, const UserStrArray& Wave, TMyParamsListArr& Results,
                          int32_t Carrier, double SpaceTol, double MarkTol, double LengthTol, double CarrierTol,
                          bool LearnedKinds, TSearchCompare Compare, TMatchSignals* Signals) {
    Results.clear();
    if (Signals) Signals->clear();
    const UserStrArray periods =
        Compare == TSearchCompare::Periods ? CapturePeriods(Wave, NoCarrierMeasured) : CapturePeriods(Wave, Carrier);
    const double time = NowAsDateTime();
    const bool gapMode = GlobalDecoder().GapMode;
    const TCarrierFilter carrierFilter(Carrier, CarrierTol);
    TTrueParaArray params;
    // The capture's shortest marks and spaces, worked out once for every protocol.
    std::optional<TFittedSkew> shape;
    UserStrArray captured;
    if (Signals) MergePulsesFromMark(Wave, int32_t(Wave.size()), captured);
    if (Signals || Compare == TSearchCompare::FittedSkew) shape.emplace(Wave);
    for (size_t i = 0; i < Library.size(); ++i) {
        TProtocolEntry& entry = Library[i];
        const TProtocolRootRec* root = rootOf(entry);
        if (!root || !entry.Usable) continue;
        if (gapMode && entry.SingleValueSymbol) continue;
        if (!kindSelected(entry.Kind, LearnedKinds)) continue;
        if (!carrierFilter.Passes(root->Carrier)) continue;
        if (Compare == TSearchCompare::Periods && !periodsApply(entry)) continue;
        if (Compare == TSearchCompare::FittedSkew) {
            if (root->Carrier <= 1000 || !shape->decode(entry, SpaceTol, MarkTol, LengthTol, params)) continue;
        } else if (!decodeEntry(entry, Wave, periods, SpaceTol, MarkTol, LengthTol, params, Compare)) {
            continue;
        }
        if (Compare == TSearchCompare::Periods && !skewConsistent(Wave, SpaceTol)) continue;
        if (Signals) {
            UserStrArray generated = generatedSignal();
            refineMatch(entry, *shape, Wave, captured, SpaceTol, MarkTol, LengthTol, params, generated);
            UserStrArray symbols;
            if (!SymbolDurations(*entry.View, symbols)) symbols.clear();
            Signals->push_back({std::move(generated), root->Carrier, std::move(symbols)});
        }
        Results.push_back(matchItem(int32_t(i), *root, Carrier, time, std::move(params)));
    }
    return 1;
}

int32_t SearchProtocols(const UserStrArray& Wave, TMyParamsListArr& Results, int32_t Carrier, double SpaceTol,
                        double MarkTol, double LengthTol, double CarrierTol, bool LearnedKinds) {
    return SearchProtocolsIn(ProtocolLibrary, Wave, Results, Carrier, SpaceTol, MarkTol, LengthTol, CarrierTol,
                             LearnedKinds);
}

bool MatchProtocolIn(TMyClientGsList& Library, const UserStrArray& Wave, TMyParamsListArr& Results,
                     int32_t Carrier, double SpaceTol, double MarkTol, double LengthTol, double CarrierTol,
                     int32_t LibIndex, bool KeepFailure) {
    Results.clear();
    if (LibIndex < 0 || size_t(LibIndex) >= Library.size()) return false;
    TProtocolEntry& entry = Library[size_t(LibIndex)];
    const TProtocolRootRec* root = rootOf(entry);
    if (!root || !CarrierFilterPasses(Carrier, root->Carrier, CarrierTol)) return false;
    const UserStrArray periods = CapturePeriods(Wave, Carrier);
    TTrueParaArray params;
    // A protocol that cannot be encoded decodes nothing.
    if (entry.Usable && decodeEntry(entry, Wave, periods, SpaceTol, MarkTol, LengthTol, params)) {
        Results.push_back(matchItem(LibIndex, *root, Carrier, NowAsDateTime(), std::move(params)));
    } else if (KeepFailure) {
        TMyParamsList failure;
        failure.RepeatCount = entry.Usable ? GlobalDecoder().RepeatCount : 0;
        failure.Params = std::move(params);
        Results.push_back(std::move(failure));
    }
    return true;
}

bool MatchProtocol(const UserStrArray& Wave, TMyParamsListArr& Results, int32_t Carrier, double SpaceTol,
                   double MarkTol, double LengthTol, double CarrierTol, int32_t LibIndex, bool KeepFailure) {
    return MatchProtocolIn(ProtocolLibrary, Wave, Results, Carrier, SpaceTol, MarkTol, LengthTol, CarrierTol,
                           LibIndex, KeepFailure);
}

bool IsPid0043Family(std::string_view Pid) {
    return EqualsNoCaseAscii(Pid, "PID0043") || EqualsNoCaseAscii(Pid, "PID0044") ||
           EqualsNoCaseAscii(Pid, "PID0045");
}

namespace {

// Mean of the first six durations, a duration above 1.2 ms counting twice.
int64_t leadingMean(const UserStrArray& wave) {
    int64_t sum = 0, n = 0;
    for (size_t i = 0; i < wave.size() && i < 6; ++i) {
        const int64_t v = std::llabs(int64_t(wave[i]));
        sum += v;
        n += v > 12000 ? 2 : 1;
    }
    return n == 0 ? 0 : sum / n;
}

int32_t firstWithPid(const TMyParamsListArr& results, std::string_view pid) {
    for (size_t i = 0; i < results.size(); ++i)
        if (EqualsNoCaseAscii(results[i].PID.view(), pid)) return int32_t(i);
    return -1;
}

} // namespace

void ResolvePid0043Family(const UserStrArray& Wave, TMyParamsListArr& Results) {
    int32_t family = -1;
    for (size_t i = 0; i < Results.size() && family < 0; ++i)
        if (IsPid0043Family(Results[i].PID.view())) family = int32_t(i);
    if (family < 0) return;

    // The three differ in half-bit (889 or 844 us) and carrier (36 or 38 kHz).
    const int64_t m = leadingMean(Wave);
    const char* chosen = "PID0044";
    if (std::llabs(m - 8890) < std::llabs(m - 8440)) {
        const int64_t carrier = Results[0].Carrier;
        chosen = std::llabs(carrier - 38000) < carrier - 36000 ? "PID0045" : "PID0043";
    }
    int32_t keep = firstWithPid(Results, chosen);
    if (keep < 0) keep = family;
    if (keep > 0) Results[0] = Results[size_t(keep)];
    Results.resize(1);
}

} // namespace irt
