#include "protocol/PulseCompare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "protocol/PulseShape.h"

namespace irt {

namespace {

// Highest index of a list, -1 when empty.
int32_t lastIndex(PulseSpan list) {
    return static_cast<int32_t>(std::min<size_t>(list.size(), INT32_MAX)) - 1;
}

bool oppositeSigns(int64_t a, int64_t b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

// One sample period of a sampled capture (tenths of a microsecond) that every
// relative comparison on this thread allows on top (see TSampleAllowance).
thread_local int32_t sampleAllowance = 0;

// The tolerance rule on 64-bit values, so that long totals are judged without
// wrapping. Bounds are formed in extended precision and cannot overflow.
bool withinTol(int64_t value, int64_t reference, float spaceTol, float markTol) {
    if (value == reference) return true;
    if (oppositeSigns(value, reference)) return false;
    const bool mark = value > 0; // a zero counts as a space
    // rint rounds like nearbyint in the default mode (halves to even) without the
    // cost of saving the floating-point environment on every comparison.
    long double allowance;
    if (spaceTol >= 1)
        allowance = std::rint(static_cast<long double>(mark ? markTol : spaceTol));
    else if (mark)
        allowance = std::rint(static_cast<long double>(reference) * markTol);
    else
        allowance = -std::rint(static_cast<long double>(reference) * spaceTol);
    if (spaceTol < 1) allowance += sampleAllowance;
    const long double ref = std::fabs(static_cast<long double>(reference));
    const long double val = std::fabs(static_cast<long double>(value));
    return ref - allowance <= val && val <= ref + allowance;
}

// Deviation of one value from its reference: absolute, or relative to the
// reference when the tolerances are fractions. Single precision throughout.
float deviation(int32_t value, int32_t reference, bool relative) {
    float d = static_cast<float>(std::llabs(int64_t(value) - reference));
    if (relative) d = std::max(0.0f, d - float(sampleAllowance));
    if (relative && reference != 0) d /= static_cast<float>(std::llabs(int64_t(reference)));
    return d;
}

// The mark + space periods of a pulse list, computed on demand with exactly
// the pairing of PulsePeriods: comparing a stretch costs only that stretch.
class PeriodsOf {
public:
    explicit PeriodsOf(PulseSpan list)
        : list_(list), first_(!list.empty() && list[0] < 0 ? 1 : 0), count_(PeriodCount(list)) {}
    int32_t last() const { return count_ - 1; }
    int32_t operator[](int32_t i) const {
        const size_t at = size_t(first_) + 2 * size_t(i);
        const int64_t sum = std::llabs(list_[at]) + std::llabs(list_[at + 1]);
        return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    }

private:
    PulseSpan list_;
    int32_t first_ = 0;
    int32_t count_ = 0;
};

// The end of ComparePulseLists when a list is empty: no common value exists.
int32_t compareWithEmpty(PulseSpan G, PulseSpan C, int32_t& Index) {
    if (G.empty()) return C.empty() ? cmp::Match : cmp::CapturedGoesOn;
    int32_t r = cmp::Match;
    if (G.size() > 1) r = cmp::GeneratedLonger;
    else if (G[0] > 0) r = cmp::GeneratedExtraMark;
    if (r < 0) Index = 0;
    return r;
}

// Steps for the last common value m once everything before it matched.
int32_t compareLastValue(PulseSpan G, PulseSpan C, int32_t m, float SpaceTol, float MarkTol,
                         bool CapturedMayRun) {
    const int32_t hG = lastIndex(G), hC = lastIndex(C);
    const int32_t g = G[size_t(m)], c = C[size_t(m)];
    if (hG >= LongListLastIndex && hG == hC && g < 0) return cmp::Match;
    if (oppositeSigns(g, c)) return cmp::LastSignDiffers;
    const bool gShorter = std::llabs(g) < std::llabs(c);
    const int32_t byTolerance =
        WithinTolerance(c, g, SpaceTol, MarkTol) ? cmp::Match : cmp::LastOutOfTolerance;
    if (hG < hC) return (CapturedMayRun || gShorter) ? cmp::CapturedGoesOn : byTolerance;
    if (hG == hC) return (g <= 0 || gShorter) ? cmp::Match : byTolerance;
    if (hG - hC != 1) return cmp::GeneratedLonger;
    if (G[size_t(hG)] > 0) return cmp::GeneratedExtraMark;
    return byTolerance;
}

// Shared loop of CompareFromIndex and its variant; skip is consulted only when asked.
int32_t compareFrom(PulseSpan G, PulseSpan C, int32_t Start, float Tol, int32_t& Index,
                    bool useSkip, int32_t skip) {
    const int32_t hG = lastIndex(G), hC = lastIndex(C);
    const int32_t last = hC < hG ? hC - 1 : hG;
    for (int32_t i = std::max(Start, 0); i <= last; ++i) {
        if (useSkip && G[size_t(i)] == skip) continue;
        if (!WithinTolerance(C[size_t(i)], G[size_t(i)], Tol, Tol)) {
            Index = i;
            return MismatchAt(i);
        }
    }
    return int64_t(hC) + 1 < hG ? cmp::CapturedShort : cmp::Match;
}

} // namespace

TSampleAllowance::TSampleAllowance(int32_t Period) : previous_(sampleAllowance) { sampleAllowance = Period; }
TSampleAllowance::~TSampleAllowance() { sampleAllowance = previous_; }

bool SameDuration(int64_t Value, int64_t Reference) {
    return std::llabs(Value - Reference) * 50 <= std::llabs(Reference);
}

double ValueSpread(double Lo, double Hi, int32_t Resolution) { return (Hi - Resolution) / (Lo + Resolution); }

bool WithinTolerance(int32_t Value, int32_t Reference, float SpaceTol, float MarkTol) {
    return withinTol(Value, Reference, SpaceTol, MarkTol);
}

bool IsNear(int32_t A, int32_t B) {
    return int64_t(A) - 2 < B && int64_t(B) < int64_t(A) + 2;
}

int32_t ComparePulseLists(PulseSpan G, PulseSpan C, int32_t Start, float SpaceTol, float MarkTol,
                          int32_t& Index, bool CapturedMayRun) {
    if (G.empty() || C.empty()) return compareWithEmpty(G, C, Index);
    const int32_t m = std::min(lastIndex(G), lastIndex(C));
    for (int32_t i = std::max(Start, 0); i < m; ++i) {
        if (!WithinTolerance(C[size_t(i)], G[size_t(i)], SpaceTol, MarkTol)) {
            Index = i;
            return MismatchAt(i);
        }
    }
    const int32_t r = compareLastValue(G, C, m, SpaceTol, MarkTol, CapturedMayRun);
    if (r < 0) Index = m;
    return r;
}

int32_t ComparePulseListsSkipping(PulseSpan G, PulseSpan C, int32_t Start, float SpaceTol,
                                  float MarkTol, int32_t& Index, int32_t SkipAbove) {
    const int32_t m = std::min(lastIndex(G), lastIndex(C));
    for (int32_t i = std::max(Start, 0); i < m; ++i) {
        const int32_t g = G[size_t(i)];
        if (g < 0 && g > SkipAbove) continue;
        if (!WithinTolerance(C[size_t(i)], g, SpaceTol, MarkTol)) {
            Index = i;
            return MismatchAt(i);
        }
    }
    return cmp::Match;
}

bool BestFitDeviation(PulseSpan G, PulseSpan C, int32_t Start, float SpaceTol, float MarkTol,
                      uint8_t Which, float& Deviation) {
    Deviation = NoFitDeviation;
    Start = std::max(Start, 0);
    const int32_t m = std::min(lastIndex(G), lastIndex(C));
    if (m < Start) {
        Deviation = 0;
        return true;
    }
    const bool relative = SpaceTol < 1;
    float largest = 0;
    for (int32_t i = Start; i <= m; ++i) {
        const int32_t g = G[size_t(i)], c = C[size_t(i)];
        if (oppositeSigns(c, g)) return false;
        const float d = deviation(c, g, relative);
        const bool mark = g > 0;
        if (d > (mark ? MarkTol : SpaceTol)) return false;
        const bool scored = mark ? Which != 0 : Which != 1;
        if (scored) largest = std::max(largest, d);
    }
    Deviation = largest;
    return true;
}

int32_t ComparePeriods(PulseSpan G, PulseSpan C, int32_t Start, float Tol, bool SkipLast) {
    const PeriodsOf P(G);
    const int32_t hP = P.last(), hC = lastIndex(C);
    int32_t last = hC < hP ? hC - 1 : hP;
    if (SkipLast) --last;
    for (int32_t i = std::max(Start, 0); i <= last; ++i)
        if (!WithinTolerance(C[size_t(i)], P[i], Tol, Tol)) return MismatchAt(i);
    return int64_t(hC) + 1 < hP ? cmp::CapturedShort : cmp::Match;
}

bool PeriodDeviation(PulseSpan G, PulseSpan C, int32_t Start, float Tol, float& Deviation) {
    const PeriodsOf P(G);
    Start = std::max(Start, 0);
    Deviation = NoFitDeviation;
    const int32_t m = std::min(lastIndex(C), P.last());
    if (m < Start) {
        Deviation = 0;
        return true;
    }
    const bool relative = Tol < 1;
    float largest = 0;
    for (int32_t i = Start; i <= m; ++i) {
        const int32_t p = P[i], c = C[size_t(i)];
        if (oppositeSigns(c, p)) return false;
        const float d = deviation(c, p, relative);
        if (d > Tol) return false;
        largest = std::max(largest, d);
    }
    Deviation = largest;
    return true;
}

int32_t CompareFromIndex(PulseSpan G, PulseSpan C, int32_t Start, float Tol, int32_t& Index) {
    return compareFrom(G, C, Start, Tol, Index, false, 0);
}

int32_t CompareFromIndexExcept(PulseSpan G, PulseSpan C, int32_t Start, float Tol, int32_t& Index,
                               int32_t Skip) {
    return compareFrom(G, C, Start, Tol, Index, true, Skip);
}

int32_t CompareTotals(PulseSpan G, PulseSpan C, float Tol) {
    const int32_t k = std::min(lastIndex(G), lastIndex(C)) - 1;
    if (k < 0) return cmp::Match;
    // Compared on the full 64-bit sums: cut to 32 bits, long lists would wrap.
    return withinTol(SumMagnitudes(G, k), SumMagnitudes(C, k), Tol, Tol) ? cmp::Match
                                                                        : cmp::TotalsDiffer;
}

int64_t SumMagnitudes(PulseSpan List, int32_t LastIndex) {
    const int32_t last = std::min(LastIndex, lastIndex(List));
    int64_t sum = 0;
    for (int32_t i = 0; i <= last; ++i) sum += std::llabs(List[size_t(i)]);
    return sum;
}

void ClearCursorPair(TDecodeCursor& A, TDecodeCursor& B) {
    A = TDecodeCursor{};
    B = TDecodeCursor{};
}

void CopyCursor(const TDecodeCursor& From, TDecodeCursor& To) { To = From; }

void MoveCursor(TDecodeCursor& From, TDecodeCursor& To) {
    To = From;
    From = TDecodeCursor{};
}

bool MatchesWithSkew(PulseSpan G, PulseSpan C, float Tol, int32_t MaxSkew, int32_t GapAbove) {
    const size_t n = std::min(G.size(), C.size());
    if (n < 2) return true;
    // How much longer each mark and each space's neighbouring mark made it: the skew it shows.
    std::vector<int64_t> shown;
    for (size_t i = 0; i + 1 < n; ++i) {
        if ((G[i] > 0) != (C[i] > 0)) return false;
        if (std::llabs(G[i]) > GapAbove) continue;
        const int64_t longer = std::llabs(C[i]) - std::llabs(G[i]);
        shown.push_back(G[i] > 0 ? longer : -longer);
    }
    if (shown.empty()) return true;
    std::nth_element(shown.begin(), shown.begin() + std::ptrdiff_t(shown.size() / 2), shown.end());
    const int64_t skew = shown[shown.size() / 2];
    if (std::llabs(skew) > MaxSkew) return false;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (std::llabs(G[i]) > GapAbove) continue;
        const int64_t reference = std::llabs(G[i]) + (G[i] > 0 ? skew : -skew);
        if (reference <= 0) return false;
        if (std::llabs(std::llabs(C[i]) - reference) > int64_t(std::llround(double(reference) * Tol))) return false;
    }
    return true;
}

namespace {

// How many values from the start a fit judges: all but the last common one,
// which a capture may have cut, unless both lists hold a mark there (a mark
// ends where the signal does; a final space runs into the gap).
size_t judgedCount(PulseSpan G, PulseSpan C, size_t n) {
    if (n == 0) return 0;
    return G[n - 1] > 0 && C[n - 1] > 0 ? n : n - 1;
}

// Weighted least squares of |C| = Scale |G| + Skew of its sign, each value
// weighted by 1 / |G|^2 (jitter grows with the duration). False when the
// values cannot tell a scale from the skews (one duration of each sign).
bool solveScaleAndSkews(PulseSpan G, PulseSpan C, size_t n, int32_t gapAbove, double& scale, double& markSkew,
                        double& spaceSkew) {
    // Normal equations over the unknowns (scale, mark skew, space skew).
    double a[3][4] = {};
    for (size_t i = 0; i < n; ++i) {
        const double g = double(std::llabs(G[i])), c = double(std::llabs(C[i]));
        if (g > gapAbove || g == 0) continue;
        const double w = 1.0 / (g * g);
        const double x[3] = {g, G[i] > 0 ? 1.0 : 0.0, G[i] > 0 ? 0.0 : 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) a[r][k] += w * x[r] * x[k];
            a[r][3] += w * x[r] * c;
        }
    }
    // Gaussian elimination with partial pivoting; a sign without values is left out.
    int rows[3] = {0, 1, 2};
    int used = 0;
    for (int r = 0; r < 3; ++r)
        if (a[r][r] > 0) rows[used++] = r;
    if (used < 2 || a[0][0] == 0) return false;
    double m[3][4] = {};
    for (int r = 0; r < used; ++r)
        for (int k = 0; k < used; ++k) {
            m[r][k] = a[rows[r]][rows[k]];
            m[r][used] = a[rows[r]][3];
        }
    for (int col = 0; col < used; ++col) {
        int pivot = col;
        for (int r = col + 1; r < used; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        if (std::fabs(m[pivot][col]) < 1e-12) return false;
        for (int k = 0; k <= used; ++k) std::swap(m[col][k], m[pivot][k]);
        for (int r = 0; r < used; ++r) {
            if (r == col) continue;
            const double f = m[r][col] / m[col][col];
            for (int k = col; k <= used; ++k) m[r][k] -= f * m[col][k];
        }
    }
    double solved[3] = {1.0, 0.0, 0.0};
    for (int r = 0; r < used; ++r) solved[rows[r]] = m[r][used] / m[r][r];
    // The values may pin only a scale and one skew when one sign has a single duration.
    const double det = std::fabs(m[0][0] * m[1][1] * (used == 3 ? m[2][2] : 1.0));
    if (!std::isfinite(det) || det < 1e-18) return false;
    scale = solved[0];
    markSkew = solved[1];
    spaceSkew = solved[2];
    if (a[1][1] == 0) markSkew = -spaceSkew;
    if (a[2][2] == 0) spaceSkew = -markSkew;
    return std::isfinite(scale) && std::isfinite(markSkew) && std::isfinite(spaceSkew);
}

// The median of what the values of one sign show; false when there are none.
bool medianOf(std::vector<int64_t>& shown, int64_t& median) {
    if (shown.empty()) return false;
    std::nth_element(shown.begin(), shown.begin() + std::ptrdiff_t(shown.size() / 2), shown.end());
    median = shown[shown.size() / 2];
    return true;
}

// Skews alone (scale 1): the median of what the values of each sign show.
bool medianSkews(PulseSpan G, PulseSpan C, size_t n, int32_t gapAbove, double& markSkew, double& spaceSkew) {
    std::vector<int64_t> marks, spaces;
    for (size_t i = 0; i < n; ++i) {
        if (std::llabs(G[i]) > gapAbove) continue;
        (G[i] > 0 ? marks : spaces).push_back(std::llabs(C[i]) - std::llabs(G[i]));
    }
    int64_t mark = 0, space = 0;
    const bool hasMarks = medianOf(marks, mark), hasSpaces = medianOf(spaces, space);
    if (!hasMarks && !hasSpaces) return false;
    markSkew = double(hasMarks ? mark : -space);
    spaceSkew = double(hasSpaces ? space : -mark);
    return true;
}

} // namespace

namespace {

// The largest deviation of C from G moved as given; false when a moved
// reference is not above zero.
bool deviationOf(PulseSpan G, PulseSpan C, size_t n, int32_t gapAbove, double scale, double markSkew,
                 double spaceSkew, int32_t resolution, double& worst) {
    worst = 0;
    for (size_t i = 0; i < n; ++i) {
        if (std::llabs(G[i]) > gapAbove) continue;
        const double reference = scale * double(std::llabs(G[i])) + (G[i] > 0 ? markSkew : spaceSkew);
        if (reference <= 0) return false;
        const double off = std::max(0.0, std::fabs(double(std::llabs(C[i])) - reference) - resolution);
        worst = std::max(worst, off / reference);
    }
    return true;
}

// The shortest and longest captured value that each duration of G stands
// for, each first moved back by its sign's skew (what the receiver added);
// false where the skew took more than a value.
struct DurationRange {
    int32_t g;
    int64_t lo, hi;
};
bool durationRanges(PulseSpan G, PulseSpan C, size_t n, int32_t gapAbove, int32_t markSkew, int32_t spaceSkew,
                    std::vector<DurationRange>& ranges) {
    for (size_t i = 0; i < n; ++i) {
        if (std::llabs(G[i]) > gapAbove || C[i] == 0) continue;
        const int64_t c = std::llabs(C[i]) - (C[i] > 0 ? markSkew : spaceSkew);
        if (c <= 0) return false;
        auto it = std::find_if(ranges.begin(), ranges.end(), [&](const DurationRange& r) { return r.g == G[i]; });
        if (it == ranges.end()) {
            ranges.push_back({G[i], c, c});
        } else {
            it->lo = std::min(it->lo, c);
            it->hi = std::max(it->hi, c);
        }
    }
    return true;
}

// The largest ratio of the longest to the shortest captured value among the
// values that one duration of G stands for (1 when each stands alone), each
// taken up to a sample period nearer the other.
// With skews given, each value is first moved back by its sign's skew (what
// the receiver added), so that jitter on the durations as sent shows as it was.
float classSpread(PulseSpan G, PulseSpan C, size_t n, int32_t gapAbove, int32_t resolution, int32_t markSkew = 0,
                  int32_t spaceSkew = 0) {
    std::vector<DurationRange> ranges;
    if (!durationRanges(G, C, n, gapAbove, markSkew, spaceSkew, ranges))
        return NoFitDeviation; // no reading
    double spread = 1;
    for (const DurationRange& r : ranges)
        spread = std::max(spread, ValueSpread(double(r.lo), double(r.hi), resolution));
    return float(spread);
}

// A deviation below which another reading of the values is not sought.
constexpr double CloseFit = 0.05;

bool inRanges(double scale, double markSkew, double spaceSkew) {
    return scale >= ClockScaleRange[0] && scale <= ClockScaleRange[1] && markSkew >= MarkSkewRange[0] &&
           markSkew <= MarkSkewRange[1] && spaceSkew >= SpaceSkewRange[0] && spaceSkew <= SpaceSkewRange[1];
}

} // namespace

bool FitReceiverSkew(PulseSpan G, PulseSpan C, int32_t GapAbove, TReceiverFit& Fit, int32_t Resolution) {
    Fit = TReceiverFit{};
    Fit.Resolution = Resolution;
    const size_t common = std::min(G.size(), C.size());
    for (size_t i = 0; i + 1 < common; ++i)
        if ((G[i] > 0) != (C[i] > 0)) return false;
    // Where G ends a frame and the capture goes on, the capture must pause
    // too: a shorter frame is not read out of the start of a longer one.
    for (size_t i = 0; i < common && i + 1 < C.size(); ++i)
        if (G[i] < -GapAbove && C[i] > -GapAbove / 4) return false;
    // So where G ends (its last space counts as a pause): the capture goes on
    // only after a pause.
    if (!G.empty() && C.size() > G.size() && C[G.back() > 0 ? G.size() : G.size() - 1] > -GapAbove / 4) return false;
    const size_t n = judgedCount(G, C, common);
    Fit.Spread = classSpread(G, C, n, GapAbove, Resolution);
    Fit.RecordedSpread = Resolution == 0 ? Fit.Spread : classSpread(G, C, n, GapAbove, 0);
    // Two readings of the same values: skews alone, and a clock scale with
    // skews (which jitter can trade against each other); the closer fit wins.
    struct Candidate {
        double scale = 1, markSkew = 0, spaceSkew = 0;
        bool valid = false;
    } candidates[2];
    candidates[0].valid = medianSkews(G, C, n, GapAbove, candidates[0].markSkew, candidates[0].spaceSkew);
    if (!candidates[0].valid) return true; // nothing to compare
    bool found = false;
    double best = 0;
    for (size_t k = 0; k < std::size(candidates); ++k) {
        Candidate& c = candidates[k];
        // A close fit of the skews alone needs no clock scale.
        if (k == 1) {
            if (found && best <= CloseFit) break;
            c.valid = solveScaleAndSkews(G, C, n, GapAbove, c.scale, c.markSkew, c.spaceSkew);
        }
        double worst = 0;
        if (!c.valid || !inRanges(c.scale, c.markSkew, c.spaceSkew) ||
            !deviationOf(G, C, n, GapAbove, c.scale, c.markSkew, c.spaceSkew, Resolution, worst))
            continue;
        if (found && worst >= best) continue;
        found = true;
        best = worst;
        Fit.Scale = float(c.scale);
        Fit.MarkSkew = int32_t(std::lround(c.markSkew));
        Fit.SpaceSkew = int32_t(std::lround(c.spaceSkew));
        Fit.Deviation = float(worst);
    }
    // Jitter on the durations as sent spreads the short ones most once a
    // receiver took its skew off them: their spread is judged without it.
    if (found && (Fit.MarkSkew != 0 || Fit.SpaceSkew != 0))
        Fit.Spread = std::min(Fit.Spread, classSpread(G, C, n, GapAbove, Resolution, Fit.MarkSkew, Fit.SpaceSkew));
    return found;
}

namespace {

// The symbol duration (of Symbols) that a duration of G is, or none.
const int32_t* symbolOf(int32_t g, PulseSpan Symbols) {
    const auto own = std::find_if(Symbols.begin(), Symbols.end(),
                                  [&](int32_t d) { return (d > 0) == (g > 0) && SameDuration(d, g); });
    return own == Symbols.end() ? nullptr : &*own;
}

// Two symbol durations of one sign at least a quarter apart.
bool distinctSymbols(int32_t a, int32_t b) {
    const int64_t x = std::llabs(a), y = std::llabs(b);
    return (a > 0) == (b > 0) && std::max(x, y) * 4 >= std::min(x, y) * 5;
}

// How far a value lies from a reference as a ratio (log), once it is taken up
// to one sample period nearer the reference.
double logDistance(double value, double reference, int32_t resolution) {
    const double nearer = std::clamp(reference, value - resolution, value + resolution);
    return std::fabs(std::log(nearer / reference));
}

// Where the capture puts each symbol duration: the median of the values read
// as it, when there are enough of them to say (else 0).
std::vector<double> symbolCentres(PulseSpan G, PulseSpan C, size_t n, int32_t GapAbove, PulseSpan Symbols) {
    constexpr size_t enough = 3;
    std::vector<std::vector<double>> read(Symbols.size());
    for (size_t i = 0; i < n; ++i) {
        if (G[i] == 0 || std::llabs(G[i]) > GapAbove || C[i] == 0) continue;
        if (const int32_t* own = symbolOf(G[i], Symbols))
            read[size_t(own - Symbols.data())].push_back(double(std::llabs(C[i])));
    }
    std::vector<double> centre(Symbols.size(), 0.0);
    for (size_t k = 0; k < Symbols.size(); ++k) {
        std::vector<double>& v = read[k];
        if (v.size() < enough) continue;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        centre[k] = v[v.size() / 2];
    }
    return centre;
}

// How far apart two symbols (a the shorter) lie in the capture: their medians'
// ratio over the spread of one duration. In a sampled capture, also whether
// the ranges that jitter gives each (a duration's spread, once a typical half
// sample of it is taken out, about each median) stay apart by two samples:
// else one sample of jitter could have moved a value across.
double separation(double a, double b, const TReceiverFit& fit, double jitterSpread) {
    double apart = b / a / std::max(double(fit.RecordedSpread), 1.0);
    if (fit.Resolution > 0) {
        const double half = std::sqrt(std::max(jitterSpread, 1.0));
        apart = std::min(apart, (b / half - fit.Resolution) / (a * half + fit.Resolution));
    }
    return apart;
}

} // namespace

double UnmovedOffset(PulseSpan G, PulseSpan C, int32_t GapAbove, int32_t Resolution) {
    const size_t n = judgedCount(G, C, std::min(G.size(), C.size()));
    std::vector<DurationRange> ranges;
    if (!durationRanges(G, C, n, GapAbove, 0, 0, ranges)) return NoFitDeviation;
    double worst = 0;
    for (const DurationRange& r : ranges) {
        const double middle = std::sqrt(double(r.lo) * double(r.hi));
        worst = std::max(worst, logDistance(middle, double(std::llabs(r.g)), Resolution));
    }
    return worst;
}

TSymbolClarity SymbolClarity(PulseSpan G, PulseSpan C, int32_t GapAbove, const TReceiverFit& Fit, PulseSpan Symbols) {
    auto moved = [&](int32_t d) { return Fit.Scale * double(std::llabs(d)) + (d > 0 ? Fit.MarkSkew : Fit.SpaceSkew); };
    const size_t n = judgedCount(G, C, std::min(G.size(), C.size()));
    const std::vector<double> reach = symbolCentres(G, C, n, GapAbove, Symbols);
    double worst = 0;
    for (size_t i = 0; i < n; ++i) {
        if (G[i] == 0 || std::llabs(G[i]) > GapAbove || C[i] == 0) continue;
        const int32_t* own = symbolOf(G[i], Symbols);
        if (!own) continue;
        const size_t o = size_t(own - Symbols.data());
        const double c = double(std::llabs(C[i]));
        for (size_t k = 0; k < Symbols.size(); ++k) {
            if (!distinctSymbols(*own, Symbols[k])) continue;
            // Where the fit moves the two symbols (a fit can lean towards one
            // stray value), and where the capture's other values put them.
            const double refs[2][2] = {{moved(*own), moved(Symbols[k])}, {reach[o], reach[k]}};
            for (const auto& r : refs) {
                if (r[0] <= 0 || r[1] <= 0) continue;
                // Jitter grows with the duration: distances are compared as ratios.
                const double toOther = logDistance(c, r[1], Fit.Resolution);
                const double toOwn = logDistance(c, r[0], 0);
                worst = std::max(worst, toOther > 0 ? toOwn / toOther : double(NoFitDeviation));
            }
        }
    }
    // A symbol read too seldom for a median is placed where the fit moves it:
    // two symbols that jitter makes meet are no clearer for being read once.
    std::vector<double> placed = reach;
    for (size_t i = 0; i < n; ++i) {
        if (G[i] == 0 || std::llabs(G[i]) > GapAbove || C[i] == 0) continue;
        if (const int32_t* own = symbolOf(G[i], Symbols); own && placed[size_t(own - Symbols.data())] <= 0)
            placed[size_t(own - Symbols.data())] = moved(*own);
    }
    double jitterSpread = 0; // worked out only once a pair of symbols needs it
    double least = NoFitDeviation;
    for (size_t a = 0; a < Symbols.size(); ++a)
        for (size_t b = 0; b < Symbols.size(); ++b) {
            if (placed[a] <= 0 || placed[b] <= placed[a] || !distinctSymbols(Symbols[a], Symbols[b])) continue;
            // Two symbols placed by the fit alone say nothing the fit did not.
            if (reach[a] <= 0 && reach[b] <= 0) continue;
            if (jitterSpread == 0)
                jitterSpread = Fit.Resolution > 0 ? classSpread(G, C, n, GapAbove, Fit.Resolution / 2) : 1.0;
            least = std::min(least, separation(placed[a], placed[b], Fit, jitterSpread));
        }
    return {float(worst), float(least)};
}

namespace {

// The values of one sign that G reads as a symbol (see LevelClarity), and
// where the capture puts the symbols: how much longer than in G the median
// value is. False with fewer than three values.
bool levelOffset(PulseSpan G, PulseSpan C, size_t n, int32_t GapAbove, PulseSpan Symbols, bool marks,
                 std::vector<size_t>& read, double& offset) {
    read.clear();
    std::vector<double> offsets;
    for (size_t i = 0; i < n; ++i) {
        if (G[i] == 0 || std::llabs(G[i]) > GapAbove || C[i] == 0 || (G[i] > 0) != marks || !symbolOf(G[i], Symbols))
            continue;
        read.push_back(i);
        offsets.push_back(double(std::llabs(C[i])) - double(std::llabs(G[i])));
    }
    if (offsets.size() < 3) return false;
    std::nth_element(offsets.begin(), offsets.begin() + std::ptrdiff_t(offsets.size() / 2), offsets.end());
    offset = offsets[offsets.size() / 2];
    return true;
}

// How many symbols of one sign Symbols holds, those within 2 % counted once.
size_t symbolsOfSign(PulseSpan Symbols, bool marks) {
    std::vector<int32_t> seen;
    for (int32_t s : Symbols)
        if (s != 0 && (s > 0) == marks &&
            std::none_of(seen.begin(), seen.end(), [&](int32_t t) { return SameDuration(s, t); }))
            seen.push_back(s);
    return seen.size();
}

} // namespace

TLevelClarity LevelClarity(PulseSpan G, PulseSpan C, int32_t GapAbove, PulseSpan Symbols) {
    const size_t n = judgedCount(G, C, std::min(G.size(), C.size()));
    double worst = 0;
    std::vector<size_t> read;
    for (const bool marks : {true, false}) {
        double offset = 0;
        if (!levelOffset(G, C, n, GapAbove, Symbols, marks, read, offset)) continue;
        for (size_t i : read) {
            const double own = double(std::llabs(G[i])) + offset, c = double(std::llabs(C[i]));
            for (int32_t k : Symbols) {
                const double other = double(std::llabs(k)) + offset;
                if (!distinctSymbols(G[i], k) || own <= 0 || other <= 0) continue;
                const double toOther = logDistance(c, other, 0);
                worst = std::max(worst, toOther > 0 ? logDistance(c, own, 0) / toOther : double(NoFitDeviation));
            }
        }
    }
    return {float(worst)};
}

double LevelResidual(PulseSpan G, PulseSpan C, int32_t GapAbove, PulseSpan Symbols) {
    const size_t n = judgedCount(G, C, std::min(G.size(), C.size()));
    double sum = 0;
    size_t count = 0;
    std::vector<size_t> read;
    for (const bool marks : {true, false}) {
        double offset = 0;
        if (symbolsOfSign(Symbols, marks) < 2 || !levelOffset(G, C, n, GapAbove, Symbols, marks, read, offset))
            continue;
        for (size_t i : read) {
            const double own = double(std::llabs(G[i])) + offset;
            // A symbol moved to nothing reads nothing: as far off as can be.
            if (own <= 0) return NoFitDeviation;
            const double d = logDistance(double(std::llabs(C[i])), own, 0);
            sum += d * d;
            ++count;
        }
    }
    return count > 0 ? sum / double(count) : 0;
}

namespace {

// Where two readings of C place each sign's levels: how much longer than in G
// the values both read alike are (the others left out as uncaptured), as
// LevelClarity places them.
void alikeOffsets(PulseSpan G, PulseSpan Other, PulseSpan C, size_t n, int32_t GapAbove, PulseSpan Symbols,
                  double (&offsets)[2]) {
    UserStrArray alikeOnly(C.begin(), C.begin() + std::ptrdiff_t(n));
    for (size_t i = 0; i < n; ++i)
        if (!SameDuration(Other[i], G[i])) alikeOnly[i] = 0;
    std::vector<size_t> read;
    for (const bool marks : {true, false})
        levelOffset(G, alikeOnly, n, GapAbove, Symbols, marks, read, offsets[marks]);
}

} // namespace

TReadingMove ReadingMove(PulseSpan G, PulseSpan Other, PulseSpan C, int32_t GapAbove, PulseSpan Symbols) {
    const size_t n = judgedCount(G, C, std::min({G.size(), Other.size(), C.size()}));
    auto used = [&](size_t i) { return G[i] != 0 && std::llabs(G[i]) <= GapAbove && C[i] != 0; };
    double offsets[2] = {0, 0};
    alikeOffsets(G, Other, C, n, GapAbove, Symbols, offsets);
    auto distance = [&](size_t i, int32_t d) {
        const double level = double(std::llabs(d)) + offsets[d > 0];
        // A duration moved to nothing reads nothing: as far off as can be.
        return level > 0 ? logDistance(double(std::llabs(C[i])), level, 0) : double(NoFitDeviation);
    };
    TReadingMove r;
    for (size_t i = 0; i < n; ++i) {
        if (!used(i)) continue;
        if (SameDuration(Other[i], G[i])) {
            r.Jitter = std::max(r.Jitter, distance(i, G[i]));
        } else {
            r.Move = std::max(r.Move, distance(i, G[i]));
            r.OtherMove = std::max(r.OtherMove, distance(i, Other[i]));
        }
    }
    return r;
}

TReadingMove GridReadingMove(PulseSpan G, PulseSpan Other, PulseSpan C, int32_t GapAbove, PulseSpan Symbols,
                             int32_t Resolution) {
    const size_t n = judgedCount(G, C, std::min({G.size(), Other.size(), C.size()}));
    auto used = [&](size_t i) { return G[i] != 0 && std::llabs(G[i]) <= GapAbove && C[i] != 0; };
    double offsets[2] = {0, 0};
    alikeOffsets(G, Other, C, n, GapAbove, Symbols, offsets);
    // How far a value lies from a duration (tenths of a microsecond), and the
    // duration where the capture places it; a negative one reads nothing.
    auto off = [&](size_t i, int32_t d, double& level) {
        level = double(std::llabs(d)) + offsets[d > 0];
        return std::fabs(double(std::llabs(C[i])) - level);
    };
    // Sampling alone spreads a value's distance from its duration by a
    // period squared over six (two edges, each uniform over a period);
    // jitter of up to a share j of each duration adds j squared over three
    // of it squared. Neither the largest value (which may be the one read
    // otherwise) nor the mean alone says how far jitter reaches: the larger.
    TReadingMove r;
    double excess = 0, squares = 0;
    for (size_t i = 0; i < n; ++i) {
        double level = 0;
        if (!used(i) || !SameDuration(Other[i], G[i])) continue;
        const double o = off(i, G[i], level);
        if (level <= 0) continue;
        if (o > Resolution) r.Jitter = std::max(r.Jitter, (o - Resolution) / level);
        excess += o * o - double(Resolution) * Resolution / 6;
        squares += level * level;
    }
    if (excess > 0 && squares > 0) r.Jitter = std::max(r.Jitter, std::sqrt(3 * excess / squares));
    auto share = [&](size_t i, int32_t d) {
        double level = 0;
        const double o = off(i, d, level);
        return level > 0 ? o / (Resolution + r.Jitter * level) : double(NoFitDeviation);
    };
    for (size_t i = 0; i < n; ++i) {
        if (!used(i) || SameDuration(Other[i], G[i])) continue;
        r.Move = std::max(r.Move, share(i, G[i]));
        r.OtherMove = std::max(r.OtherMove, share(i, Other[i]));
    }
    return r;
}

namespace {

// The width of the band the starts take under one scale.
double bandAt(const std::vector<std::array<double, 2>>& starts, double scale, double perMark) {
    double lo = 0, hi = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const double off = starts[i][1] - scale * starts[i][0] - perMark * double(i);
        lo = i == 0 ? off : std::min(lo, off);
        hi = i == 0 ? off : std::max(hi, off);
    }
    return hi - lo;
}

// The least of a convex function over [lo, hi], the range narrowed by the
// golden section (one new value of F each time) to a ten-millionth of it.
template <class F>
double convexLeast(double lo, double hi, F f) {
    constexpr double golden = 0.6180339887498949;
    const double narrowest = (hi - lo) * 1e-7;
    double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
    double fa = f(a), fb = f(b);
    while (hi - lo > narrowest) {
        if (fa <= fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - golden * (hi - lo);
            fa = f(a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + golden * (hi - lo);
            fb = f(b);
        }
    }
    return f((lo + hi) / 2);
}

} // namespace

double MarkStartBand(PulseSpan G, PulseSpan C, int32_t GapAbove) {
    const size_t n = std::min(G.size(), C.size());
    std::vector<std::vector<std::array<double, 2>>> frames(1); // (G, C) start of each mark
    double g = 0, c = 0;
    for (size_t i = 0; i < n; ++i) {
        if ((G[i] > 0) != (C[i] > 0) || G[i] == 0) return NoFitDeviation;
        if (G[i] > 0) frames.back().push_back({g, c});
        if (std::llabs(G[i]) > GapAbove) {
            frames.emplace_back();
            g = c = 0;
            continue;
        }
        g += double(std::llabs(G[i]));
        c += double(std::llabs(C[i]));
    }
    double widest = 0;
    for (const auto& starts : frames) {
        // The band is convex in the scale and in what each mark adds.
        widest = std::max(widest, convexLeast(SenderClockRange[0], SenderClockRange[1], [&](double scale) {
                              return convexLeast(MarkSkewRange[0], MarkSkewRange[1],
                                                 [&](double perMark) { return bandAt(starts, scale, perMark); });
                          }));
    }
    return widest;
}

double MarkEndBand(PulseSpan G, PulseSpan C, int32_t GapAbove) {
    // Where marks end, spaces start: the lists from their first space, with
    // the signs turned, start their marks there.
    auto turned = [](PulseSpan list) {
        std::vector<int32_t> out;
        for (size_t i = 1; i < list.size(); ++i) out.push_back(-list[i]);
        return out;
    };
    if (G.empty() || C.empty()) return NoFitDeviation;
    return MarkStartBand(turned(G), turned(C), GapAbove);
}

} // namespace irt
