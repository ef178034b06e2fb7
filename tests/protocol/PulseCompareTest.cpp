#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

#include "protocol/PulseCompare.h"
#include "protocol/PulseShape.h"

using namespace irt;

namespace {

constexpr int32_t Untouched = 777;

// A pulse list of n values alternating 560 / -560 that ends with a space.
UserStrArray alternatingEndingInSpace(int n) {
    UserStrArray v(size_t(n), 0);
    for (int i = 0; i < n; ++i) v[size_t(i)] = (n - 1 - i) % 2 == 0 ? -560 : 560;
    return v;
}

} // namespace

TEST(WithinTolerance, Cases) {
    struct {
        int32_t value, reference;
        float spaceTol, markTol;
        bool expected;
    } cases[] = {
        {-5600, -5000, 0.15f, 0.15f, true},  // allowance 750
        {5800, 5000, 0.15f, 0.15f, false},
        {5600, 5000, 600, 100, false},       // absolute: the mark allowance is 100
        {-5600, -5000, 600, 100, true},      // absolute: the space allowance is 600, bound inclusive
        {5750, 5000, 0.15f, 0.15f, true},    // both bounds inclusive
        {4250, 5000, 0.15f, 0.15f, true},
        {4249, 5000, 0.15f, 0.15f, false},
        {-4249, -5000, 0.15f, 0.15f, false},
        {5000, 5000, 0, 0, true},            // equal always matches
        {0, 0, 0, 0, true},
        {5000, -5000, 1e6f, 1e6f, false},    // opposite signs never match
        {-100, 100, 0.9f, 0.9f, false},
        {5600, 5000, 0.5f, 700, true},       // space tolerance below 1: the mark's is a fraction too
        {5001, 5000, 1, 0.5f, false},        // absolute 0.5 rounds to 0 (half to even)
        {5002, 5000, 10, 2.5f, true},        // 2.5 rounds to 2
        {5003, 5000, 10, 2.5f, false},
        {5004, 5000, 10, 3.5f, true},        // 3.5 rounds to 4
        {7, 5, 0.5f, 0.5f, true},            // 5 x 0.5 = 2.5 rounds to 2
        {8, 5, 0.5f, 0.5f, false},
        {11, 7, 0.5f, 0.5f, true},           // 7 x 0.5 = 3.5 rounds to 4
        {0, 5000, 0.15f, 0.15f, false},      // a zero is judged as a space
        {0, 50, 100, 10, true},              // ... with the space allowance
        {0, -50, 100, 10, true},
        {0, -1, 0.6f, 0.6f, true},           // allowance round(0.6) = 1 reaches zero
        {0, -1, 0.4f, 0.4f, false},
        {INT32_MIN, -INT32_MAX, 0.15f, 0.15f, true}, // extremes do not overflow
        {INT32_MAX, 1, 1e30f, 1e30f, true},
        {INT32_MAX, 1, 0.15f, 0.15f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithinTolerance(c.value, c.reference, c.spaceTol, c.markTol), c.expected)
            << c.value << " vs " << c.reference << " tol " << c.spaceTol << "/" << c.markTol;
}

TEST(IsNear, StrictlyWithinTwo) {
    struct {
        int32_t a, b;
        bool expected;
    } cases[] = {
        {10, 8, false}, {10, 9, true}, {10, 10, true}, {10, 11, true}, {10, 12, false},
        {INT32_MAX, INT32_MAX, true}, {INT32_MIN, INT32_MIN + 1, true}, {INT32_MIN, INT32_MAX, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNear(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

TEST(MismatchCodes, DistinctFromMatchesKindsAndEachOther) {
    const int32_t kinds[] = {cmp::TotalsDiffer, cmp::CapturedShort, cmp::LastSignDiffers,
                             cmp::LastOutOfTolerance, cmp::GeneratedLonger, cmp::GeneratedExtraMark};
    for (int32_t i : {0, 1, 3, 4, 5, 6, 409, 1000000}) {
        const int32_t code = MismatchAt(i);
        EXPECT_LT(code, 0);
        EXPECT_TRUE(IsPositionMismatch(code));
        EXPECT_EQ(MismatchPosition(code), i);
        for (int32_t k : kinds) EXPECT_LT(code, k);
        EXPECT_NE(MismatchAt(i + 1), code);
    }
    for (int32_t k : kinds) {
        EXPECT_FALSE(IsPositionMismatch(k));
        EXPECT_EQ(MismatchPosition(k), -1);
    }
    EXPECT_FALSE(IsPositionMismatch(cmp::Match));
    EXPECT_FALSE(IsPositionMismatch(cmp::CapturedGoesOn));
    EXPECT_LT(MismatchAt(INT32_MAX), 0); // no wrap at the top
}

TEST(ComparePulseLists, Cases) {
    const UserStrArray nec = {9000, -4500, 560, -40000};
    const UserStrArray necMark = {9000, -4500, 560};
    struct {
        const char* what;
        UserStrArray g, c;
        int32_t start;
        bool mayRun;
        int32_t expected, index;
    } cases[] = {
        {"final space of G matches any length", nec, {9050, -4480, 550, -90000}, 0, false, 1, Untouched},
        {"one space more in G, last common value in tolerance", nec, {9050, -4480, 550}, 0, false, 1, Untouched},
        {"two values more in G", nec, {9050, -4480}, 0, false, cmp::GeneratedLonger, 1},
        {"mismatch at the first value", nec, {-9050, -4480, 550, -90000}, 0, false, MismatchAt(0), 0},
        {"mismatch inside", nec, {9050, -4480, 700, -90000}, 0, false, MismatchAt(2), 2},
        {"start skips earlier values", nec, {1, -4480, 550, -90000}, 1, false, 1, Untouched},
        {"negative start counts as 0", nec, {1, -4480, 550, -90000}, -5, false, MismatchAt(0), 0},
        {"start beyond the lists still judges the end", nec, {9050, -4480}, 10, false, cmp::GeneratedLonger, 1},
        {"capture longer, generated shorter at the end", nec, {9050, -4480, 550, -90000, 9000}, 0, false,
         cmp::CapturedGoesOn, Untouched},
        {"capture longer, last value in tolerance", nec, {9050, -4480, 550, -40000, 9000}, 0, false, 1, Untouched},
        {"capture longer, last value too short", nec, {9050, -4480, 550, -20000, 9000}, 0, false,
         cmp::LastOutOfTolerance, 3},
        {"capture longer and may run", nec, {9050, -4480, 550, -20000, 9000}, 0, true, cmp::CapturedGoesOn,
         Untouched},
        {"capture longer, last sign differs", nec, {9050, -4480, 550, 9000, -40000}, 0, true,
         cmp::LastSignDiffers, 3},
        {"same length, final mark longer in C", necMark, {9050, -4480, 600}, 0, false, 1, Untouched},
        {"same length, final mark in tolerance", necMark, {9050, -4480, 500}, 0, false, 1, Untouched},
        {"same length, final mark too short", necMark, {9050, -4480, 400}, 0, false, cmp::LastOutOfTolerance, 2},
        {"same length, final sign differs", necMark, {9050, -4480, -560}, 0, false, cmp::LastSignDiffers, 2},
        {"one mark more in G", necMark, {9050, -4480}, 0, false, cmp::GeneratedExtraMark, 1},
        {"one space more in G, last common out of tolerance", nec, {9050, -4480, 400}, 0, false,
         cmp::LastOutOfTolerance, 2},
        {"both empty", {}, {}, 0, false, 1, Untouched},
        {"nothing generated yet", {}, {100}, 0, false, cmp::CapturedGoesOn, Untouched},
        {"nothing captured, G two values", {100, -50}, {}, 0, false, cmp::GeneratedLonger, 0},
        {"nothing captured, G one mark", {100}, {}, 0, false, cmp::GeneratedExtraMark, 0},
        {"nothing captured, G one space", {-100}, {}, 0, false, 1, Untouched},
    };
    for (const auto& c : cases) {
        int32_t index = Untouched;
        EXPECT_EQ(ComparePulseLists(c.g, c.c, c.start, 0.15f, 0.15f, index, c.mayRun), c.expected) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
    }
}

TEST(ComparePulseLists, LongListsAcceptAnyFinalValueAfterASpace) {
    // From 410 values on, a capture cut off on a mark still matches a final space.
    for (int n : {409, 410, 600}) {
        const UserStrArray g = alternatingEndingInSpace(n);
        UserStrArray c = g;
        c.back() = 560;
        int32_t index = Untouched;
        const int32_t r = ComparePulseLists(g, c, 0, 0.15f, 0.15f, index, false);
        if (n < 410) {
            EXPECT_EQ(r, cmp::LastSignDiffers) << n;
            EXPECT_EQ(index, n - 1) << n;
        } else {
            EXPECT_EQ(r, cmp::Match) << n;
            EXPECT_EQ(index, Untouched) << n;
        }
        // Values before the last are still compared.
        c[5] = -2000;
        EXPECT_EQ(ComparePulseLists(g, c, 0, 0.15f, 0.15f, index, false), MismatchAt(5)) << n;
    }
    // A long list that ends with a mark keeps the ordinary last-value rules.
    UserStrArray g = alternatingEndingInSpace(411);
    g.pop_back();
    UserStrArray c = g;
    c.back() = -560;
    int32_t index = Untouched;
    EXPECT_EQ(ComparePulseLists(g, c, 0, 0.15f, 0.15f, index, false), cmp::LastSignDiffers);
}

TEST(ComparePulseListsSkipping, Cases) {
    const UserStrArray g = {9000, -4500, 560, -560, 560, -40000};
    struct {
        const char* what;
        UserStrArray c;
        int32_t skipAbove;
        int32_t expected, index;
    } cases[] = {
        {"positive limit checks every space", {9050, -4480, 550, -2000, 550, -90000}, 100000, MismatchAt(3), 3},
        {"negative limit skips shorter spaces", {9050, -4480, 550, -2000, 550, -90000}, -1000, 1, Untouched},
        {"longer spaces still checked", {9050, -9000, 550, -2000, 550, -90000}, -1000, MismatchAt(1), 1},
        {"marks always checked", {9050, -4480, 700, -2000, 550, -90000}, -1000, MismatchAt(2), 2},
        {"last common value not compared", {9050, -4480, 550, -560, 550, 9000}, 100000, 1, Untouched},
        {"mismatch at the first value", {-9050, -4480, 550, -560, 550, -40000}, 100000, MismatchAt(0), 0},
        {"shorter capture compares up to its last but one", {9050, -4480, 550, -9999}, 100000, 1, Untouched},
    };
    for (const auto& c : cases) {
        int32_t index = Untouched;
        EXPECT_EQ(ComparePulseListsSkipping(g, c.c, 0, 0.15f, 0.15f, index, c.skipAbove), c.expected) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
    }
}

TEST(BestFitDeviation, Cases) {
    const UserStrArray g = {560, -560, 560, -1690};
    const UserStrArray c = {600, -500, 540, -1700};
    struct {
        const char* what;
        UserStrArray g, c;
        int32_t start;
        float spaceTol, markTol;
        uint8_t which;
        bool fits;
        float deviation;
    } cases[] = {
        {"spaces only", g, c, 0, 0.15f, 0.15f, 0, true, 60.f / 560.f},
        {"marks only", g, c, 0, 0.15f, 0.15f, 1, true, 40.f / 560.f},
        {"both", g, c, 0, 0.15f, 0.15f, 2, true, 60.f / 560.f},
        {"from a start", g, c, 2, 0.15f, 0.15f, 2, true, 20.f / 560.f},
        {"up to the shorter list", g, {600, -500}, 0, 0.15f, 0.15f, 1, true, 40.f / 560.f},
        {"start beyond both lists", g, c, 4, 0.15f, 0.15f, 2, true, 0},
        {"out of tolerance whatever is scored", g, c, 0, 0.1f, 0.1f, 1, false, NoFitDeviation},
        {"opposite signs", g, {600, 500, 540, -1700}, 0, 0.5f, 0.5f, 2, false, NoFitDeviation},
        {"absolute", g, c, 0, 100, 50, 2, true, 60},
        {"absolute, mark beyond its allowance", g, c, 0, 100, 30, 2, false, NoFitDeviation},
        {"zero in G is a space", {560, 0}, {560, -30}, 0, 50, 10, 0, true, 30},
        {"zero in G, space allowance exceeded", {560, 0}, {560, -30}, 0, 20, 100, 0, false, NoFitDeviation},
        {"zero in G is not divided by", {560, 0}, {560, 0}, 0, 0.15f, 0.15f, 2, true, 0},
    };
    for (const auto& t : cases) {
        float deviation = -1;
        EXPECT_EQ(BestFitDeviation(t.g, t.c, t.start, t.spaceTol, t.markTol, t.which, deviation), t.fits)
            << t.what;
        EXPECT_FLOAT_EQ(deviation, t.deviation) << t.what;
    }
}

TEST(ComparePeriods, Cases) {
    // Periods of g: 13500, 1120, 2250, 40560.
    const UserStrArray g = {9000, -4500, 560, -560, 560, -1690, 560, -40000};
    struct {
        const char* what;
        UserStrArray g, c;
        int32_t start;
        bool skipLast;
        int32_t expected;
    } cases[] = {
        {"all periods", g, {13500, 1120, 2250, 40560}, 0, false, 1},
        {"last period differs", g, {13500, 1120, 2250, 90000}, 0, false, MismatchAt(3)},
        {"last period left out", g, {13500, 1120, 2250, 90000}, 0, true, 1},
        {"capture one period short", g, {13500, 1120, 2250}, 0, false, 1},
        {"capture two periods short", g, {13500, 1120}, 0, false, cmp::CapturedShort},
        {"mismatch inside", g, {13500, 2000, 2250, 40560}, 0, false, MismatchAt(1)},
        {"mismatch at the first period", g, {20000, 1120, 2250, 40560}, 0, false, MismatchAt(0)},
        {"negative start counts as 0", g, {20000, 1120, 2250, 40560}, -3, false, MismatchAt(0)},
        {"start skips earlier periods", g, {20000, 1120, 2250, 40560}, 1, false, 1},
        {"leading space and trailing mark take no part", {-100, 9000, -4500, 560, -560, 560},
         {13500, 1120}, 0, false, 1},
        {"too few values for a period", {9000}, {5}, 0, false, 1},
    };
    for (const auto& t : cases)
        EXPECT_EQ(ComparePeriods(t.g, t.c, t.start, 0.15f, t.skipLast), t.expected) << t.what;
}

TEST(ComparePeriods, PairsValuesAsPulsePeriodsDoes) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> len(0, 40), dur(1, 30000), coin(0, 1);
    for (int round = 0; round < 200; ++round) {
        UserStrArray g(size_t(len(rng)));
        int32_t sign = coin(rng) ? 1 : -1;
        for (auto& v : g) {
            v = sign * dur(rng);
            sign = -sign;
        }
        UserStrArray p;
        PulsePeriods(g, p);
        float deviation = -1;
        EXPECT_EQ(ComparePeriods(g, p, 0, 0.01f, false), cmp::Match);
        EXPECT_TRUE(PeriodDeviation(g, p, 0, 0.01f, deviation));
        EXPECT_EQ(deviation, 0.f);
        if (p.empty()) continue;
        const size_t j = size_t(round) % p.size();
        p[j] += 100000;
        EXPECT_EQ(ComparePeriods(g, p, 0, 0.01f, false), MismatchAt(int32_t(j)));
        EXPECT_FALSE(PeriodDeviation(g, p, 0, 0.01f, deviation));
    }
}

TEST(PeriodDeviation, Cases) {
    const UserStrArray g = {9000, -4500, 560, -560, 560, -1690, 560, -40000};
    struct {
        const char* what;
        UserStrArray c;
        int32_t start;
        float tol;
        bool fits;
        float deviation;
    } cases[] = {
        {"relative", {13000, 1200, 2250}, 0, 0.15f, true, 80.f / 1120.f},
        {"from a start", {13000, 1200, 2250}, 2, 0.15f, true, 0},
        {"beyond the capture", {13000, 1200, 2250}, 3, 0.15f, true, 0},
        {"negative start counts as 0", {13000, 1200}, -2, 0.15f, true, 80.f / 1120.f},
        {"absolute", {13000, 1200, 2250}, 0, 600, true, 500},
        {"out of tolerance", {13000, 1200, 2250}, 0, 0.05f, false, NoFitDeviation},
        {"a negative captured period", {-13500, 1120}, 0, 0.15f, false, NoFitDeviation},
    };
    for (const auto& t : cases) {
        float deviation = -1;
        EXPECT_EQ(PeriodDeviation(g, t.c, t.start, t.tol, deviation), t.fits) << t.what;
        EXPECT_FLOAT_EQ(deviation, t.deviation) << t.what;
    }
}

TEST(CompareFromIndex, Cases) {
    const UserStrArray g = {1000, 2000, 3000, 4000};
    struct {
        const char* what;
        UserStrArray c;
        int32_t start;
        int32_t expected, index;
    } cases[] = {
        {"equal", {1000, 2000, 3000, 4000}, 0, 1, Untouched},
        {"within tolerance", {1050, 1900, 3100, 4200}, 0, 1, Untouched},
        {"capture one short: its last value is not compared", {1000, 2000, 9999}, 0, 1, Untouched},
        {"capture two short", {1000, 2000}, 0, cmp::CapturedShort, Untouched},
        {"capture longer", {1000, 2000, 3000, 4000, 9999}, 0, 1, Untouched},
        {"mismatch inside", {1000, 2500, 3000, 4000}, 0, MismatchAt(1), 1},
        {"mismatch at the first value", {5000, 2000, 3000, 4000}, 0, MismatchAt(0), 0},
        {"negative start counts as 0", {5000, 2000, 3000, 4000}, -1, MismatchAt(0), 0},
        {"start skips earlier values", {5000, 2000, 3000, 4000}, 1, 1, Untouched},
        {"empty capture", {}, 0, cmp::CapturedShort, Untouched},
    };
    for (const auto& t : cases) {
        int32_t index = Untouched;
        EXPECT_EQ(CompareFromIndex(g, t.c, t.start, 0.1f, index), t.expected) << t.what;
        EXPECT_EQ(index, t.index) << t.what;
    }
}

TEST(CompareFromIndexExcept, SkipsTheGivenValueOnly) {
    const UserStrArray g = {1000, -7, 3000, 4000};
    int32_t index = Untouched;
    EXPECT_EQ(CompareFromIndexExcept(g, UserStrArray{1000, 55555, 3000, 4000}, 0, 0.1f, index, -7), cmp::Match);
    EXPECT_EQ(index, Untouched);
    EXPECT_EQ(CompareFromIndex(g, UserStrArray{1000, 55555, 3000, 4000}, 0, 0.1f, index), MismatchAt(1));
    EXPECT_EQ(CompareFromIndexExcept(g, UserStrArray{1000, 55555, 9000, 4000}, 0, 0.1f, index, -7), MismatchAt(2));
    EXPECT_EQ(index, 2);
}

TEST(CompareTotals, Cases) {
    struct {
        const char* what;
        UserStrArray g, c;
        float tol;
        int32_t expected;
    } cases[] = {
        {"last common value takes no part", {9000, -4500, 560, -40000}, {9050, -4480, 550, -90000}, 0.15f, 1},
        {"longer capture", {9000, -4500, 560}, {9050, -4480, 99999, -5}, 0.15f, 1},
        {"out of tolerance", {9000, -4500, 560, -40000}, {12000, -4480, 550}, 0.15f, cmp::TotalsDiffer},
        {"captured total is the reference", {10000, 1}, {8500, 1}, 0.15f, cmp::TotalsDiffer},
        {"generated total within the captured one", {8500, 1}, {10000, 1}, 0.15f, 1},
        {"absolute", {9000, -4500, 1}, {9000, -4700, 1}, 300, 1},
        {"single values", {9000}, {1}, 0.15f, 1},
        {"empty", {}, {}, 0.15f, 1},
        // Totals past 2^31 tenths of a microsecond are judged on their full value.
        {"long totals", {2000000000, -147483748, 1}, {2000000000, -147483548, 1}, 0.15f, 1},
        {"long totals out of tolerance", {2000000000, -2000000000, 1}, {1000, -1000, 1}, 0.15f, cmp::TotalsDiffer},
    };
    for (const auto& t : cases) EXPECT_EQ(CompareTotals(t.g, t.c, t.tol), t.expected) << t.what;
}

TEST(SumMagnitudes, Cases) {
    const UserStrArray list = {5, -3, 2};
    EXPECT_EQ(SumMagnitudes(list, 1), 8);
    EXPECT_EQ(SumMagnitudes(list, 2), 10);
    EXPECT_EQ(SumMagnitudes(list, 10), 10);
    EXPECT_EQ(SumMagnitudes(list, -1), 0);
    EXPECT_EQ(SumMagnitudes(UserStrArray{INT32_MIN, INT32_MIN}, 1), int64_t(1) << 32);
}

TEST(ComparisonSpans, UseOnlyTheGivenPart) {
    // A buffer kept larger than its contents: only the first values count.
    const UserStrArray buffer = {9000, -4500, 560, -40000, 12345, 678};
    const UserStrArray c = {9050, -4480, 550, -90000};
    int32_t index = Untouched;
    EXPECT_EQ(ComparePulseLists(PulseSpan(buffer).first(4), c, 0, 0.15f, 0.15f, index, false), cmp::Match);
    EXPECT_EQ(ComparePulseLists(buffer, c, 0, 0.15f, 0.15f, index, false), cmp::GeneratedLonger);
}

TEST(DecodeCursor, ClearCopyMove) {
    TDecodeCursor a, b;
    a.Valid = 1;
    a.OrderPos = 3;
    a.CapturePos = 17;
    a.ElementSum = 9;
    b = a;
    ClearCursorPair(a, b);
    EXPECT_EQ(a, TDecodeCursor{});
    EXPECT_EQ(b, TDecodeCursor{});

    a.Valid = 1;
    a.PulseCount = 42;
    CopyCursor(a, b);
    EXPECT_EQ(b, a);
    EXPECT_EQ(a.PulseCount, 42);

    TDecodeCursor saved;
    MoveCursor(a, saved);
    EXPECT_EQ(saved.PulseCount, 42);
    EXPECT_EQ(saved.Valid, 1);
    EXPECT_EQ(a, TDecodeCursor{});
}

// A capture is the generated list with one skew throughout, each value then
// within the tolerance; frame gaps and the last value take no part.
TEST(MatchesWithSkew, OneSkewThroughoutWithinTolerance) {
    const UserStrArray g{26640, -8880, 4440, -4440, 8880, -8880, 4440, -4440, 4440, -900000, 26640, -8880, 4440};
    auto skewed = [&](int32_t s) {
        UserStrArray c;
        for (int32_t v : g) c.push_back(v < -100000 ? v : v + s);
        return c;
    };
    UserStrArray mixed = skewed(1200);
    mixed[4] = 8880 - 1200; // one mark shorter where the others are longer
    UserStrArray swapped = skewed(0);
    swapped[2] = -swapped[2];
    UserStrArray gapAndEnd = skewed(1200);
    gapAndEnd[9] = -300000;
    gapAndEnd.back() = 99999;
    struct {
        const char* name;
        UserStrArray c;
        float tol;
        bool match;
    } rows[] = {
        {"as sent", skewed(0), 0.1f, true},
        {"120 us", skewed(1200), 0.1f, true},
        {"-120 us", skewed(-1200), 0.1f, true},
        {"300 us: more than a receiver skews", skewed(3000), 0.3f, false},
        {"one mark against the skew", mixed, 0.15f, false},
        {"a sign differs", swapped, 0.3f, false},
        {"other gap, other last value", gapAndEnd, 0.1f, true},
        {"shorter capture", UserStrArray(g.begin(), g.begin() + 5), 0.1f, true},
    };
    for (const auto& row : rows) EXPECT_EQ(MatchesWithSkew(g, row.c, row.tol, 2500, 100000), row.match) << row.name;
}

// A capture is fitted as the signal moved by a clock scale and one skew of
// the marks and one of the spaces; a value read as the wrong symbol shows as a
// large deviation or a wide spread of the values one duration stands for.
TEST(FitReceiverSkew, ScaleAndSkewsOfMarksAndSpaces) {
    // NEC-like: leader, bits 560/-560 and 560/-1690, stop mark.
    const UserStrArray g{90000, -45000, 5600, -5600, 5600, -16900, 5600, -5600, 5600, -16900, 5600, -16900, 5600};
    auto moved = [&](double scale, int32_t mark, int32_t space) {
        UserStrArray c;
        for (int32_t v : g) c.push_back(v > 0 ? int32_t(v * scale) + mark : -(int32_t(-v * scale) + space));
        return c;
    };
    UserStrArray wrongBit = g;
    wrongBit[3] = -16900; // a 0 read where a 1 was sent
    struct Row {
        const char* name;
        UserStrArray c;
        bool fits;
        float maxDeviation;
        float minSpread;
    };
    const Row rows[] = {
        {"as sent", g, true, 0.001f, 1},
        {"skew 200 us", moved(1, 2000, -2000), true, 0.01f, 1},
        {"marks stretched 300 us, spaces as they were", moved(1, 3000, 0), true, 0.01f, 1},
        {"clock 20 % slow", moved(1.2, 0, 0), true, 0.01f, 1},
        {"skew -100 us", moved(1, -1000, 1000), true, 0.01f, 1},
        {"a bit of the other symbol", wrongBit, true, 10, 2.5f},
        {"skew beyond any receiver", moved(1, 9000, -4000), false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TReceiverFit fit;
        ASSERT_EQ(FitReceiverSkew(g, row.c, 100000, fit), row.fits);
        if (!row.fits) continue;
        EXPECT_LE(fit.Deviation, row.maxDeviation);
        EXPECT_GE(fit.Spread, row.minSpread);
    }
    TReceiverFit fit;
    ASSERT_TRUE(FitReceiverSkew(g, moved(1, 2000, -2000), 100000, fit));
    EXPECT_NEAR(fit.MarkSkew, 2000, 20);
    EXPECT_NEAR(fit.SpaceSkew, -2000, 20);
    // A mark where the signal has a space fits nothing.
    UserStrArray other = g;
    other[1] = 45000;
    EXPECT_FALSE(FitReceiverSkew(g, other, 100000, fit));
}

// Jitter of 20 % on the durations as sent, then 120 us of skew: NEC's short
// spaces span 330-550 us, a spread of 1.67 as captured, but 1.5 once the
// skew is taken back off; a short and a long space read as one spread far
// more either way. A one-sample value of a sampled capture keeps its place.
TEST(FitReceiverSkew, SpreadIsJudgedWithoutTheSkew) {
    const UserStrArray g{90000, -45000, 5600, -5600, 5600, -16900, 5600, -5600, 5600, -5600, 5600, -16900, 5600};
    auto jitteredThenSkewed = [&](const UserStrArray& sent) {
        UserStrArray c;
        for (size_t i = 0; i < sent.size(); ++i) {
            const double j = i % 2 ? (i % 4 == 1 ? 1.2 : 0.8) : 1.0;
            c.push_back(int32_t(sent[i] * j) + 1200); // marks longer, (negative) spaces shorter
        }
        return c;
    };
    TReceiverFit fit;
    ASSERT_TRUE(FitReceiverSkew(g, jitteredThenSkewed(g), 100000, fit));
    EXPECT_LE(fit.Spread, 1.52f);
    UserStrArray oneRead = g;
    oneRead[9] = -16900; // a long space read as a short one
    ASSERT_TRUE(FitReceiverSkew(g, jitteredThenSkewed(oneRead), 100000, fit));
    EXPECT_GE(fit.Spread, 2.0f);
    // Sampled at 10 kHz: a 100 us mark is one sample.
    const UserStrArray sampledG{30000, -10000, 1000, -2000, 1000, -2000, 1000, -1000, 2000, -1000, 1000};
    const UserStrArray sampledC{30000, -10000, 1000, -2000, 2000, -2000, 1000, -1000, 2000, -1000, 1000};
    ASSERT_TRUE(FitReceiverSkew(sampledG, sampledC, 100000, fit, 1000));
    EXPECT_LE(fit.Spread, 1.0f);
}

// Sony-like: leader 2400/-600, then 600 or 1200 us marks with 600 us spaces,
// the frame ending on its last mark. Tenths of a microsecond throughout.
namespace {
const UserStrArray SonySymbols{6000, -6000, 12000};
UserStrArray sonyFrame(const std::vector<int>& bits) {
    UserStrArray w{24000, -6000};
    for (size_t i = 0; i < bits.size(); ++i) {
        if (i > 0) w.push_back(-6000);
        w.push_back(bits[i] ? 12000 : 6000);
    }
    return w;
}
} // namespace

TEST(FitReceiverSkew, JudgesAFinalMarkAndAPauseWhereTheSignalEndsAFrame) {
    const UserStrArray g = sonyFrame({1, 0, 1, 0, 0, 1, 0});
    TReceiverFit fit;
    // The last mark ends the signal: a long one where a short one was decoded is seen.
    UserStrArray lastLong = g;
    lastLong.back() = 12000;
    ASSERT_TRUE(FitReceiverSkew(g, lastLong, 100000, fit));
    EXPECT_GT(fit.Deviation, 0.35f);
    // A last space may be cut by the capture and is not judged.
    UserStrArray withGap = g, cut = g;
    withGap.push_back(-300000);
    cut.push_back(-2000);
    ASSERT_TRUE(FitReceiverSkew(withGap, cut, 100000, fit));
    EXPECT_LT(fit.Deviation, 0.01f);
    // Where the signal ends a frame and the capture goes on without a pause,
    // the capture is a longer frame, not this one.
    UserStrArray longer = cut;
    longer.push_back(6000);
    EXPECT_FALSE(FitReceiverSkew(withGap, longer, 100000, fit));
    UserStrArray repeated = withGap;
    repeated.back() = -250000;
    repeated.insert(repeated.end(), g.begin(), g.end());
    EXPECT_TRUE(FitReceiverSkew(withGap, repeated, 100000, fit));
    // The same where the signal ends on its last mark, as merged signals do.
    UserStrArray goesOn = g;
    goesOn.insert(goesOn.end(), {-6000, 12000, -6000, 6000});
    EXPECT_FALSE(FitReceiverSkew(g, goesOn, 100000, fit));
    UserStrArray pausesFirst = g;
    pausesFirst.push_back(-250000);
    pausesFirst.insert(pausesFirst.end(), g.begin(), g.end());
    EXPECT_TRUE(FitReceiverSkew(g, pausesFirst, 100000, fit));
}

TEST(SymbolClarity, ValuesBetweenTwoSymbolsAreAGuess) {
    const std::vector<int> bits{1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    const UserStrArray g = sonyFrame(bits);
    auto captured = [&](int32_t stretch, double spread) {
        // Every mark longer by stretch; short marks alternately spread up and
        // down by the share, long ones the other way (values stay in order).
        UserStrArray c = g;
        int k = 0;
        for (size_t i = 2; i < c.size(); i += 2) {
            const double off = (k++ % 2 ? spread : -spread) * (c[i] == 6000 ? 1 : -1);
            c[i] = int32_t((c[i] + stretch) * (1 + off));
        }
        return c;
    };
    struct Row {
        const char* name;
        UserStrArray c;
        bool clear;
    };
    UserStrArray midway = captured(0, 0);
    midway[4] = 8500; // a short mark (bit 1) at 850 us, between 600 and 1200
    const Row rows[] = {
        {"as sent", g, true},
        {"10 % jitter", captured(0, 0.1), true},
        {"300 us stretched, 10 % jitter", captured(3000, 0.1), true},
        {"a short mark halfway to a long one", midway, false},
        {"300 us stretched, 20 % jitter: the widths meet", captured(3000, 0.2), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TReceiverFit fit;
        ASSERT_TRUE(FitReceiverSkew(g, row.c, 100000, fit));
        const TSymbolClarity clarity = SymbolClarity(g, row.c, 100000, fit, SonySymbols);
        const bool clear = clarity.Ambiguity <= 0.75f && clarity.Separation >= 1.0f;
        EXPECT_EQ(clear, row.clear);
    }
    // Symbols of one duration each (bi-phase halves, a single space) give no alternative.
    TReceiverFit fit;
    ASSERT_TRUE(FitReceiverSkew(g, g, 100000, fit));
    const UserStrArray oneEach{6000, -6000};
    const TSymbolClarity none = SymbolClarity(g, midway, 100000, fit, oneEach);
    EXPECT_EQ(none.Ambiguity, 0.0f);
    EXPECT_EQ(none.Separation, NoFitDeviation);
}

// A receiver sampling at 10 kHz records Denon's 264 us marks as 200-400 us:
// the values one duration stands for spread by 2, yet each lies within one
// sample of the rest. With the sample period the fit allows that much either
// way; a space between two widths stays a guess all the same.
TEST(FitReceiverSkew, AllowsOneSampleEitherWayInASampledCapture) {
    UserStrArray g, c;
    const int32_t marks[] = {2000, 3000, 4000};
    for (int i = 0; i < 15; ++i) {
        const int32_t space = i % 3 ? -7920 : -18480;
        g.insert(g.end(), {2640, space});
        c.insert(c.end(), {marks[i % 3], space + (i % 2 ? 1000 : -1000)});
    }
    g.push_back(2640);
    c.push_back(3000);
    const UserStrArray denonSymbols{2640, -7920, -18480};
    TReceiverFit fit;
    ASSERT_TRUE(FitReceiverSkew(g, c, 100000, fit));
    EXPECT_GT(fit.Spread, 1.55f);
    ASSERT_TRUE(FitReceiverSkew(g, c, 100000, fit, 1000));
    EXPECT_LE(fit.Spread, 1.55f);
    EXPECT_LE(fit.Deviation, 0.35f);
    EXPECT_EQ(fit.Resolution, 1000);
    TSymbolClarity clarity = SymbolClarity(g, c, 100000, fit, denonSymbols);
    EXPECT_LE(clarity.Ambiguity, 0.75f);
    EXPECT_GE(clarity.Separation, 1.0f);

    // A space at 1300 us, read as either width, lies nearly as near the other.
    for (int32_t read : {-7920, -18480}) {
        SCOPED_TRACE(read);
        UserStrArray between = c;
        const auto at = std::find(g.begin(), g.end(), read) - g.begin();
        between[size_t(at)] = -13000;
        ASSERT_TRUE(FitReceiverSkew(g, between, 100000, fit, 1000));
        clarity = SymbolClarity(g, between, 100000, fit, denonSymbols);
        EXPECT_GT(clarity.Ambiguity, 0.75f);
    }
}

// While a sample allowance lives, relative comparisons allow one sample period
// either way on top; absolute ones and the time after are as before.
TEST(SampleAllowance, WidensRelativeComparisonsByOneSample) {
    float d = 0;
    EXPECT_FALSE(WithinTolerance(4000, 2640, 0.3f, 0.3f)); // a 264 us mark sampled at 400 us
    {
        const TSampleAllowance sampled(1000);
        EXPECT_TRUE(WithinTolerance(4000, 2640, 0.3f, 0.3f));
        EXPECT_FALSE(WithinTolerance(5000, 2640, 0.3f, 0.3f));
        EXPECT_FALSE(WithinTolerance(4000, 2640, 10.0f, 10.0f)); // absolute: unchanged
        const UserStrArray g{2640, -7920}, c{4000, -8920};
        ASSERT_TRUE(BestFitDeviation(g, c, 0, 0.3f, 0.3f, 2, d));
        EXPECT_NEAR(d, 360.0f / 2640, 1e-4);
    }
    EXPECT_FALSE(WithinTolerance(4000, 2640, 0.3f, 0.3f));
}

// Four space levels 167 us apart (tenths of us), the capture's marks 100 us
// shorter and its spaces as much longer, as a receiver's skew leaves them: each level is judged where the
// capture puts it, so the skew alone makes no value doubtful, while a value
// read as 611 us that lies nearer where the capture puts 778 us is.
TEST(LevelClarity, LevelsPlacedWhereTheCaptureAsAWholePutsThem) {
    const UserStrArray symbols{1660, -2780, -4440, -6110, -7780};
    const UserStrArray g{1660, -2780, 1660, -4440, 1660, -6110, 1660, -7780, 1660, -6110, 1660};
    UserStrArray skewed;
    for (int32_t v : g) skewed.push_back(v - 1000);
    const TLevelClarity clear = LevelClarity(g, skewed, 200000, symbols);
    EXPECT_LT(clear.Ambiguity, 0.01f);
    UserStrArray stray = skewed;
    stray[5] = -8000; // read as 611 us, 100 us from 878 and 189 from 711
    EXPECT_GT(LevelClarity(g, stray, 200000, symbols).Ambiguity, 1.0f);
}

// The jitter a reading of four space levels needs: none where a skew moved
// every value alike, the squared distance of each space from its level
// otherwise (marks, of one symbol only, take no part); and a value read a
// level off needs more than the level it lies at.
TEST(LevelResidual, TheJitterAReadingNeeds) {
    const UserStrArray symbols{1670, -2780, -4440, -6110, -7780};
    const UserStrArray g{1670, -2780, 1670, -4440, 1670, -6110, 1670, -7780, 1670, -6110, 1670};
    UserStrArray skewed;
    for (int32_t v : g) skewed.push_back(v - 1000);
    EXPECT_NEAR(LevelResidual(g, skewed, 200000, symbols), 0, 1e-9);

    UserStrArray jittered = g;
    jittered[7] = -7000;  // 778 us 10 % short
    jittered[0] = 2500;   // a mark changes nothing
    const double own = LevelResidual(g, jittered, 200000, symbols);
    EXPECT_NEAR(own, std::pow(std::log(7780.0 / 7000.0), 2) / 5, 1e-6);
    UserStrArray offALevel = g;
    offALevel[7] = -6110;
    const double other = LevelResidual(offALevel, jittered, 200000, symbols);
    EXPECT_GT(other, own);
    EXPECT_LT(other, 2 * own); // 700 us lies 13 % from 611 us: about as near

    // Fewer than three values of a sign with two symbols: nothing to judge.
    const UserStrArray two{1670, -2780, 1670, -7780, 1670};
    EXPECT_EQ(LevelResidual(two, two, 200000, symbols), 0);
}

// Two readings of four space levels (tenths of us) that differ at one space:
// the levels are placed by the values both read alike (here 100 us longer
// than sent), the jitter is the farthest of those from its level, and each
// reading's move the distance of the space it reads otherwise; marks of one
// symbol count to the jitter, the last value (which may be cut) does not.
TEST(ReadingMove, TheJitterWhereBothReadAlikeAndWhatEachReadingNeeds) {
    const UserStrArray symbols{1670, -2780, -4440, -6110, -7780};
    const UserStrArray g{4170, -2780, 1670, -4440, 1670, -6110, 1670, -7780, 1670, -2780, 1670, -6110, 1670};
    UserStrArray other = g;
    other[5] = -7780;
    UserStrArray c;
    for (int32_t v : g) c.push_back(v < 0 ? v - 1000 : v);
    c[5] = -7400; // 611 us sent, read 130 us long: 178 us short of 878 us
    c[9] = -4000; // 278 us sent, read 22 us long
    c[0] = 4500;  // the header, 8 % long
    const TReadingMove move = ReadingMove(g, other, c, 100000, symbols);
    EXPECT_NEAR(move.Jitter, std::log(4500.0 / 4170), 1e-6);
    EXPECT_NEAR(move.Move, std::log(7400.0 / 7110), 1e-6);
    EXPECT_NEAR(move.OtherMove, std::log(8780.0 / 7400), 1e-6);
    // Readings that agree everywhere need nothing.
    const TReadingMove same = ReadingMove(g, g, c, 100000, symbols);
    EXPECT_EQ(same.Move, 0);
    EXPECT_EQ(same.OtherMove, 0);
}

// The same readings of a capture sampled every 60 us: a value may lie a
// period off its duration, so each distance counts against a period and the
// share of a duration by which the values both read alike lie beyond one.
TEST(GridReadingMove, APeriodAndTheJitterShownBeyondIt) {
    const UserStrArray symbols{1670, -2780, -4440, -6110, -7780};
    const UserStrArray g{4170, -2780, 1670, -4440, 1670, -6110, 1670, -7780, 1670, -2780, 1670, -6110, 1670};
    UserStrArray other = g;
    other[5] = -7780;
    UserStrArray c = g;
    c[5] = -6610; // 611 us sent, read 50 us long: 117 us short of 778 us
    const TReadingMove clean = GridReadingMove(g, other, c, 100000, symbols, 600);
    EXPECT_EQ(clean.Jitter, 0);
    EXPECT_NEAR(clean.Move, 500.0 / 600, 1e-6);
    EXPECT_NEAR(clean.OtherMove, 1170.0 / 600, 1e-6);
    c[9] = -3658; // 278 us sent, read a period and 10 % of it long
    const TReadingMove jittered = GridReadingMove(g, other, c, 100000, symbols, 600);
    EXPECT_NEAR(jittered.Jitter, 0.1, 1e-6);
    EXPECT_NEAR(jittered.Move, 500.0 / (600 + 611), 1e-6);
    EXPECT_NEAR(jittered.OtherMove, 1170.0 / (600 + 778), 1e-6);
}

// The capture with nothing moved: jitter spreads a duration's values about
// it and leaves their middle where it was; a skew moves the middle.
TEST(UnmovedOffset, ASkewMovesTheMiddleJitterDoesNot) {
    const UserStrArray g{24000, -6000, 12000, -6000, 6000, -6000, 12000, -6000, 6000};
    const UserStrArray jittered{23500, -5400, 13200, -6600, 5500, -5600, 10800, -6400, 6500};
    EXPECT_NEAR(UnmovedOffset(g, jittered, 100000), std::log(24000.0 / 23500), 1e-6);
    UserStrArray skewed;
    for (int32_t v : g) skewed.push_back(v + 2000); // marks 200 us longer, spaces as much shorter
    EXPECT_NEAR(UnmovedOffset(g, skewed, 100000), std::log(6000.0 / 4000), 1e-6);
    // Sampled every 100 us, each middle may lie a period nearer.
    EXPECT_NEAR(UnmovedOffset(g, skewed, 100000, 1000), std::log(6000.0 / 5000), 1e-6);
}

// Where marks start, against a four-level code (tenths of us): skew and
// stretch move only where marks end, sampling each start by half a period and
// a clock scale all of them evenly; a space read a level off moves every
// start after it by the step, and jitter adds up from mark to mark.
TEST(MarkStartBand, StartsKeepTheirPlaceUnlessALevelOrJitterMovesThem) {
    const UserStrArray g{4170, -2780, 1670, -7780, 1670, -2780, 1670, -6110, 1670, -4440, 1670, -7780, 1670};
    EXPECT_NEAR(MarkStartBand(g, g, 100000), 0, 1);
    UserStrArray skewed; // 120 us longer marks, spaces as much shorter, 2 % slower clock
    for (int32_t v : g) skewed.push_back(int32_t(std::lround(v * 1.02)) + 1200);
    EXPECT_NEAR(MarkStartBand(g, skewed, 100000), 0, 2);
    UserStrArray stretched = g; // every mark 200 us longer, the spaces as they were
    for (int32_t& v : stretched) v += v > 0 ? 2000 : 0;
    EXPECT_NEAR(MarkStartBand(g, stretched, 100000), 0, 2);
    // Sampled at 20 kHz: 4170 -> 4000 and so on, every start within 500.
    const UserStrArray sampled{4000, -3000, 1500, -8000, 1500, -3000, 2000, -6000, 1500, -4500, 2000, -7500, 1500};
    EXPECT_LE(MarkStartBand(g, sampled, 100000), 500);
    UserStrArray offALevel = g;
    offALevel[7] = -7780; // 611 us read as 778 us
    EXPECT_GE(MarkStartBand(offALevel, g, 100000), 800);
    UserStrArray jittered = g; // starts drifting 60 us late, then 60 us early
    for (size_t i = 1; i < jittered.size(); i += 2) jittered[i] += i < 6 ? -600 : 600;
    EXPECT_GE(MarkStartBand(g, jittered, 100000), 1500);
    UserStrArray otherShape = g;
    otherShape[2] = -otherShape[2];
    EXPECT_EQ(MarkStartBand(g, otherShape, 100000), NoFitDeviation);
    // A frame gap starts the count again: the second frame is judged alone.
    UserStrArray twice = g;
    twice.push_back(-1000000);
    twice.insert(twice.end(), sampled.begin(), sampled.end());
    UserStrArray twiceG = g;
    twiceG.push_back(-1000000);
    twiceG.insert(twiceG.end(), g.begin(), g.end());
    EXPECT_LE(MarkStartBand(twiceG, twice, 100000), 500);
    // A clock 10 % off is no remote's: a reading needs it only where jitter
    // fell its way, and its starts spread as the clock drifts.
    UserStrArray fast;
    for (int32_t v : g) fast.push_back(int32_t(std::lround(v * 0.9)));
    EXPECT_GE(MarkStartBand(g, fast, 100000), 150);
}

// Where marks end: the skew and the clock move every end alike, sampling
// each by half a period; a mark's own jitter moves its end alone, which
// leaves every start in place.
TEST(MarkEndBand, EndsKeepTheirPlaceUnlessAMarkOrALevelMovesThem) {
    const UserStrArray g{4170, -2780, 1670, -7780, 1670, -2780, 1670, -6110, 1670, -4440, 1670, -7780, 1670};
    UserStrArray skewed;
    for (int32_t v : g) skewed.push_back(int32_t(std::lround(v * 1.02)) + 1200);
    EXPECT_NEAR(MarkEndBand(g, skewed, 100000), 0, 2);
    const UserStrArray sampled{4000, -3000, 1500, -8000, 1500, -3000, 2000, -6000, 1500, -4500, 2000, -7500, 1500};
    EXPECT_LE(MarkEndBand(g, sampled, 100000), 500);
    UserStrArray longMark = g; // one mark 80 us longer, the space after it as much shorter
    longMark[4] += 800;
    longMark[5] += 800;
    EXPECT_NEAR(MarkStartBand(g, longMark, 100000), 0, 2);
    EXPECT_GE(MarkEndBand(g, longMark, 100000), 500);
    UserStrArray offALevel = g;
    offALevel[7] = -7780;
    EXPECT_GE(MarkEndBand(offALevel, g, 100000), 800);
    EXPECT_EQ(MarkEndBand(g, UserStrArray{}, 100000), NoFitDeviation);
}
