#include "protocol/PulseShape.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <vector>

namespace irt {

namespace {

int32_t clampCount(const UserStrArray& list, int32_t count) {
    return std::clamp<int32_t>(count, 0, static_cast<int32_t>(list.size()));
}

// Sums saturate instead of wrapping on absurd inputs.
int32_t addSat(int32_t a, int32_t b) {
    int64_t s = int64_t(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

} // namespace

void MergeSameSign(const UserStrArray& List, int32_t Count, UserStrArray& Out) {
    Count = clampCount(List, Count);
    if (Count == 0) return;
    Out.clear();
    int32_t r = List[0];
    bool markRun = r > 0;
    for (int32_t i = 1; i < Count; ++i) {
        int32_t v = List[i];
        bool joins = markRun ? v > 0 : v < 0;
        if (joins) {
            r = addSat(r, v);
        } else {
            Out.push_back(r);
            r = v;
            markRun = !markRun;
        }
    }
    Out.push_back(r);
}

int32_t CountSameSignRuns(const UserStrArray& List, int32_t Count) {
    UserStrArray out;
    MergeSameSign(List, Count, out);
    return clampCount(List, Count) == 0 ? 0 : static_cast<int32_t>(out.size());
}

void MergePulsesFromMark(const UserStrArray& List, int32_t Count, UserStrArray& Out) {
    Count = clampCount(List, Count);
    if (Count == 0) return;
    Out.clear();
    int32_t start = 0;
    while (start < Count && List[start] <= 0) ++start;
    if (start == Count) start = 0;
    int32_t r = List[start];
    for (int32_t i = start + 1; i < Count; ++i) {
        int32_t v = List[i];
        if (v == 0) continue;
        if ((v > 0) == (r > 0)) {
            r = addSat(r, v);
        } else {
            Out.push_back(r);
            r = v;
        }
    }
    if (r >= 0) Out.push_back(r);
}

int32_t PeriodCount(std::span<const int32_t> List) {
    const int64_t n = static_cast<int64_t>(List.size());
    if (n < 2) return 0;
    const int64_t s = List[0] < 0 ? 1 : 0;
    const int64_t u = n - 1 + (List[size_t(n - 1)] <= 0 ? 1 : 0) - s;
    return u > 1 ? static_cast<int32_t>(std::min<int64_t>(u / 2, INT32_MAX)) : 0;
}

void PulsePeriods(const UserStrArray& List, UserStrArray& Periods) {
    Periods.clear();
    const int32_t count = PeriodCount(List);
    if (count == 0) return;
    const int32_t s = List[0] < 0 ? 1 : 0;
    Periods.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        Periods.push_back(static_cast<int32_t>(std::min<int64_t>(
            std::abs(int64_t(List[s + 2 * i])) + std::abs(int64_t(List[s + 2 * i + 1])), INT32_MAX)));
}

void MergedPeriods(const UserStrArray& List, int32_t Count, UserStrArray& Periods) {
    UserStrArray merged;
    MergeSameSign(List, Count, merged);
    PulsePeriods(merged, Periods);
}

int32_t CountToLastMark(const UserStrArray& List) {
    if (List.empty()) return 0;
    int32_t n = static_cast<int32_t>(List.size());
    return List.back() >= 0 ? n : n - 1;
}

void PrependValue(const UserStrArray& List, int32_t Value, UserStrArray& Out) {
    UserStrArray out;
    out.reserve(List.size() + 1);
    out.push_back(Value);
    out.insert(out.end(), List.begin(), List.end());
    Out = std::move(out);
}

void FoldCarrierGaps(const UserStrArray& Pulses, int32_t TicksPerUs, UserStrArray& Out) {
    Out.clear();
    int64_t limit = int64_t(TicksPerUs) * 60;
    int32_t sum = 0, prevMark = 0;
    for (int32_t v : Pulses) {
        if (v > 0) {
            sum = addSat(sum, v);
            prevMark = v;
        } else if (int64_t(std::abs(int64_t(v))) + prevMark < limit) {
            sum = addSat(sum, static_cast<int32_t>(std::abs(int64_t(v))));
            prevMark = 0;
        } else {
            Out.push_back(sum);
            Out.push_back(v);
            sum = 0;
        }
    }
    if (sum > 0) Out.push_back(sum);
}

namespace {

// From this length on a space is a gap between frames (10 ms).
constexpr int32_t FrameGapDuration = 100000;

int32_t lowerQuartile(std::vector<int32_t>& values) {
    const auto q = values.begin() + std::ptrdiff_t(values.size() / 4);
    std::nth_element(values.begin(), q, values.end());
    return *q;
}

} // namespace

bool ShortDurationQuartiles(const UserStrArray& Capture, int32_t& Mark, int32_t& Space) {
    constexpr int32_t gap = FrameGapDuration;
    std::vector<int32_t> marks, spaces;
    for (size_t i = 0; i + 1 < Capture.size(); ++i) {
        const int32_t v = Capture[i];
        if (v > 0 && v <= gap) marks.push_back(v);
        if (v < 0 && v >= -gap) spaces.push_back(-v);
    }
    if (marks.size() < 4 || spaces.size() < 4) return false;
    Mark = lowerQuartile(marks);
    Space = lowerQuartile(spaces);
    return true;
}

bool ShortestMark(const UserStrArray& Capture, int32_t& Mark) {
    Mark = 0;
    for (size_t i = 0; i + 1 < Capture.size(); ++i)
        if (Capture[i] > 0 && (Mark == 0 || Capture[i] < Mark)) Mark = Capture[i];
    return Mark > 0;
}

int32_t EstimateReceiverSkew(const UserStrArray& Capture) {
    int32_t mark = 0, space = 0;
    if (!ShortDurationQuartiles(Capture, mark, space)) return 0;
    return (mark - space) / 2;
}

namespace {

constexpr int32_t LeastSamplePeriod = 400, MostSamplePeriod = 1500;
constexpr double SampleFit = 0.03;
constexpr size_t LeastDistinctForPeriod = 5;
constexpr int32_t LeastNeighbouringSteps = 2;

// Whether every value (ascending) is a whole number of steps near Step; Step
// is refined on the way by least squares, so that long values are judged
// against a step as exact as the short ones allow.
bool fitsSteps(const std::vector<int32_t>& values, double& step) {
    double sumVN = 0, sumNN = 0;
    for (int32_t v : values) {
        const double n = std::round(v / step);
        if (n < 1 || std::fabs(v - n * step) > SampleFit * step) return false;
        sumVN += v * n;
        sumNN += n * n;
        step = sumVN / sumNN;
    }
    return true;
}

// How many values have another one step above them: a sampled duration falls
// on two neighbouring ticks by the clock's phase, while a clean signal whose
// durations share a step has each duration once, many steps apart.
int32_t neighbouringSteps(const std::vector<int32_t>& values, double step) {
    int32_t n = 0;
    for (size_t i = 0; i + 1 < values.size(); ++i)
        for (size_t k = i + 1; k < values.size() && values[k] - values[i] <= step * (1 + 2 * SampleFit); ++k)
            if (values[k] - values[i] >= step * (1 - 2 * SampleFit)) {
                ++n;
                break;
            }
    return n;
}

} // namespace

namespace {

// The longest step from 40 to 150 us that every duration of the capture
// (frame gaps left out) is a whole number of, once at least LeastDistinct
// distinct durations say so, with at least LeastNeighbours of them one step
// apart; 0 for none.
int32_t commonStep(const UserStrArray& Capture, size_t LeastDistinct, int32_t LeastNeighbours) {
    std::vector<int32_t> values;
    for (int32_t v : Capture) {
        const int32_t a = v < 0 ? (v == INT32_MIN ? INT32_MAX : -v) : v;
        if (a > 0 && a <= FrameGapDuration) values.push_back(a);
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (values.size() < LeastDistinct) return 0;
    // The shortest value is some whole number of steps: the fewest that give
    // a step no longer than the most come first, so the longest step wins.
    for (int32_t k = std::max(1, values[0] / MostSamplePeriod); values[0] / k >= LeastSamplePeriod; ++k) {
        double step = double(values[0]) / k;
        if (step > MostSamplePeriod) continue;
        if (fitsSteps(values, step) && neighbouringSteps(values, step) >= LeastNeighbours)
            return int32_t(std::lround(step));
    }
    return 0;
}

} // namespace

int32_t EstimateSamplePeriod(const UserStrArray& Capture) {
    return commonStep(Capture, LeastDistinctForPeriod, LeastNeighbouringSteps);
}

int32_t SharedDurationStep(const UserStrArray& Capture) {
    constexpr size_t leastDistinct = 2;
    return commonStep(Capture, leastDistinct, 0);
}

void ShortenDurations(const UserStrArray& Capture, int32_t MarkBy, int32_t SpaceBy, UserStrArray& Out) {
    Out.clear();
    Out.reserve(Capture.size());
    for (int32_t v : Capture) {
        if (v > 0)
            Out.push_back(std::max<int32_t>(addSat(v, -MarkBy), 1));
        else if (v < 0)
            Out.push_back(std::min<int32_t>(addSat(v, SpaceBy), -1));
        else
            Out.push_back(0);
    }
}

void RemoveReceiverSkew(const UserStrArray& Capture, int32_t Skew, UserStrArray& Out) {
    ShortenDurations(Capture, Skew, -Skew, Out);
}

} // namespace irt
