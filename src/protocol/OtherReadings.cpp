#include "protocol/OtherReadings.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace irt {

namespace {

// The distinct magnitudes of one sign among Levels, shortest first.
std::vector<int64_t> levelsOf(PulseSpan levels, bool marks) {
    std::vector<int64_t> out;
    for (int32_t v : levels)
        if (v != 0 && (v > 0) == marks) out.push_back(std::llabs(int64_t(v)));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end(), [](int64_t a, int64_t b) { return SameDuration(b, a); }), out.end());
    return out;
}

// Whether captured values from Lo to Hi may stand for one duration: their
// spread as captured, or with the least skew the fit could settle on taken
// off them (which spreads them least), within the limit.
bool narrowEnough(int64_t lo, int64_t hi, int32_t skew, const TSplitLimits& limits) {
    const int32_t resolution = limits.Fit.Resolution;
    double spread = ValueSpread(double(lo), double(hi), resolution);
    const double taken = double(skew) - double(limits.SkewMargin);
    if (double(lo) - taken > 0)
        spread = std::min(spread, ValueSpread(double(lo) - taken, double(hi) - taken, resolution));
    return spread <= limits.SpreadLimit;
}

struct Split {
    size_t changed; // values read otherwise than G reads them
    UserStrArray reading;
};

// Every split of the values G reads as level A or B (A the shorter).
void splitsBetween(PulseSpan G, PulseSpan C, size_t n, int32_t gapAbove, bool marks, int64_t a, int64_t b,
                   const TSplitLimits& limits, std::vector<Split>& out) {
    std::vector<std::pair<int64_t, size_t>> read; // |C|, position
    for (size_t i = 0; i < n; ++i) {
        const int64_t g = std::llabs(int64_t(G[i]));
        if (G[i] == 0 || C[i] == 0 || (G[i] > 0) != marks || (C[i] > 0) != marks || g > gapAbove) continue;
        if (SameDuration(g, a) || SameDuration(g, b)) read.emplace_back(std::llabs(int64_t(C[i])), i);
    }
    if (read.empty()) return;
    std::stable_sort(read.begin(), read.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    const int32_t skew = marks ? limits.Fit.MarkSkew : limits.Fit.SpaceSkew;
    auto readAsA = [&](size_t j) { return SameDuration(std::llabs(int64_t(G[read[j].second])), a); };
    // Split s reads the s shortest values as A; at s = 0 every value G reads as A differs.
    size_t changed = 0;
    for (size_t j = 0; j < read.size(); ++j) changed += readAsA(j) ? 1 : 0;
    for (size_t s = 0; s <= read.size(); ++s) {
        if (s > 0) changed = readAsA(s - 1) ? changed - 1 : changed + 1;
        if (changed == 0) continue;
        if (s > 0 && !narrowEnough(read[0].first, read[s - 1].first, skew, limits)) continue;
        if (s < read.size() && !narrowEnough(read[s].first, read.back().first, skew, limits)) continue;
        UserStrArray reading(G.begin(), G.end());
        const int32_t sign = marks ? 1 : -1;
        for (size_t j = 0; j < read.size(); ++j) reading[read[j].second] = sign * int32_t(j < s ? a : b);
        out.push_back({changed, std::move(reading)});
    }
}

} // namespace

std::vector<UserStrArray> OtherLevelReadings(PulseSpan G, PulseSpan C, int32_t GapAbove, PulseSpan Levels,
                                             const TSplitLimits& Limits, size_t MaxReadings) {
    const size_t common = std::min(G.size(), C.size());
    // A final space may be cut by the capture: it tells no level.
    const size_t n = common > 0 && (G[common - 1] < 0 || C[common - 1] < 0) ? common - 1 : common;
    std::vector<Split> splits;
    for (const bool marks : {true, false}) {
        const std::vector<int64_t> levels = levelsOf(Levels, marks);
        for (size_t k = 0; k + 1 < levels.size(); ++k)
            splitsBetween(G, C, n, GapAbove, marks, levels[k], levels[k + 1], Limits, splits);
    }
    std::stable_sort(splits.begin(), splits.end(),
                     [](const Split& x, const Split& y) { return x.changed < y.changed; });
    std::vector<UserStrArray> readings;
    for (Split& s : splits) {
        if (readings.size() >= MaxReadings) break;
        readings.push_back(std::move(s.reading));
    }
    return readings;
}

} // namespace irt
