#include "protocol/PulseCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "protocol/PulseShape.h"

namespace irt {

namespace {

// Highest index of a list, -1 when empty.
int32_t lastIndex(PulseSpan list) {
    return static_cast<int32_t>(std::min<size_t>(list.size(), INT32_MAX)) - 1;
}

bool oppositeSigns(int64_t a, int64_t b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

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
    const long double ref = std::fabs(static_cast<long double>(reference));
    const long double val = std::fabs(static_cast<long double>(value));
    return ref - allowance <= val && val <= ref + allowance;
}

// Deviation of one value from its reference: absolute, or relative to the
// reference when the tolerances are fractions. Single precision throughout.
float deviation(int32_t value, int32_t reference, bool relative) {
    float d = static_cast<float>(std::llabs(int64_t(value) - reference));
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

} // namespace irt
