#include "protocol/MarkStartReadings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace irt {

namespace {

// The clock scales and per-mark lengths a reading may take, as the
// corners of a convex region.
using TPoint = std::array<double, 2>; // scale, per-mark length
using TRegion = std::vector<TPoint>;

// The part of In where A * scale + B * perMark <= H, into Out.
void clip(const TRegion& in, double a, double b, double h, TRegion& out) {
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const TPoint& p = in[i];
        const TPoint& q = in[(i + 1) % n];
        const double fp = a * p[0] + b * p[1] - h, fq = a * q[0] + b * q[1] - h;
        if (fp <= 0) out.push_back(p);
        if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
            const double t = fp / (fp - fq);
            out.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
        }
    }
}

struct TStartSearch {
    std::vector<double> captured;       // where each mark of C starts
    std::vector<double> fixedPart;      // G's mark before each start, and a space that is no level
    std::vector<int> levelOf;           // the level of G's space before each start, -1 for none
    std::vector<double> lateBy;         // how late a one-tick mark just before each start may have made it
    std::vector<double> levels;         // the spaces' levels
    double width = 0;
    size_t steps = 0, maxSteps = 0;     // pairs of starts held to the band
    double drift = 0;                   // a sender's error, as a share of a space read otherwise
    std::vector<double> starts;         // of the reading so far
    std::vector<double> drifts;         // how far that error may have moved each start of it
    double bump = 0;                    // the same where the next space makes up for it
    std::vector<double> bumps;          // how far such an error may have moved that start alone
    std::vector<int> bumpWay;           // which way a pair's first space at each start is read off
    // The region left once each start is placed, and one to clip into: kept
    // from step to step, so that the search allocates next to nothing.
    std::vector<TRegion> regions;
    TRegion clipped;

    // Whether the reading so far (its region in regions[K - 1]) can be
    // completed into another one than G's.
    bool search(size_t k, bool differs, size_t driftsLeft, bool bumpLeft) {
        if (k == captured.size()) return differs;
        const size_t choices = levelOf[k] < 0 ? 1 : levels.size();
        const double late = lateBy.empty() ? 0 : lateBy[k];
        for (size_t o = 0; o < choices; ++o) {
            const bool other = levelOf[k] >= 0 && int(o) != levelOf[k];
            const int way = levelOf[k] < 0 ? 0 : int(o) - levelOf[k];
            // The space after a pair's first is read a level off the other way.
            if (bumpWay[k - 1] != 0 && way != -bumpWay[k - 1]) continue;
            // A space read otherwise as sent exactly, then as sent off, then
            // (one of them a level off, with a space after it) off with the
            // next space off the other way by as much, which moves this start
            // alone.
            const bool mayBump = (way == 1 || way == -1) && bump > 0 && bumpLeft && k + 1 < captured.size() &&
                                 levelOf[k + 1] >= 0;
            const size_t hows = mayBump ? 3 : other && drift > 0 && driftsLeft > 0 ? 2 : 1;
            for (size_t how = 0; how < hows; ++how) {
                const bool drifted = how == 1 && drift > 0 && driftsLeft > 0, bumped = how == 2;
                if (how == 1 && !drifted) continue;
                const double start = starts[k - 1] + fixedPart[k] + (levelOf[k] < 0 ? 0 : levels[o]);
                const double moved = drifts[k - 1] + late + (drifted ? drift * levels[o] : 0);
                const double own = bumped ? bump * levels[o] : 0;
                TRegion& r = regions[k];
                r = regions[k - 1];
                // Every pair of starts lies within the band, widened by what
                // the sender's errors between them moved the later one (under
                // the clock): |dc - s dt - p dm| <= width + s da.
                if ((steps += k) > maxSteps) return true;
                for (size_t l = 0; l < k && !r.empty(); ++l) {
                    const double dc = captured[k] - captured[l], dt = start - starts[l], dm = double(k - l),
                                 da = moved - drifts[l] + own + bumps[l];
                    clip(r, -(dt + da), -dm, width - dc, clipped);
                    clip(clipped, dt - da, dm, width + dc, r);
                }
                if (r.empty()) continue;
                starts.push_back(start);
                drifts.push_back(moved);
                bumps.push_back(own);
                bumpWay[k] = bumped ? way : 0;
                const bool found = search(k + 1, differs || other, driftsLeft - (drifted ? 1 : 0), bumpLeft && !bumped);
                starts.pop_back();
                drifts.pop_back();
                bumps.pop_back();
                if (found) return true;
            }
        }
        return false;
    }
};

// The index of Value among Levels (within 2 %), or -1.
int levelIndex(int32_t value, const std::vector<double>& levels) {
    for (size_t i = 0; i < levels.size(); ++i)
        if (SameDuration(std::llabs(int64_t(value)), int64_t(levels[i]))) return int(i);
    return -1;
}

} // namespace

bool OtherReadingStartsWithin(PulseSpan G, PulseSpan C, int32_t GapAbove, PulseSpan Symbols, double Width,
                              double Drift, size_t MaxDrifts, size_t MaxSteps, double Bump, double Tick) {
    std::vector<double> levels;
    for (int32_t v : Symbols)
        if (v < 0 && levelIndex(v, levels) < 0) levels.push_back(double(std::llabs(int64_t(v))));
    // Each frame on its own: a frame gap starts the count of where marks start again.
    std::vector<TStartSearch> frames(1);
    const size_t n = std::min(G.size(), C.size());
    double c = 0, part = 0, late = 0;
    int level = -1;
    for (size_t i = 0; i < n; ++i) {
        // A mark as long as a frame gap is no frame this search knows.
        if (G[i] == 0 || (G[i] > 0) != (C[i] > 0) || G[i] > GapAbove) return true;
        TStartSearch& f = frames.back();
        if (G[i] > 0) {
            f.captured.push_back(c);
            f.fixedPart.push_back(part);
            f.levelOf.push_back(level);
            part = 0;
            level = -1;
            if (Tick > 0) {
                f.lateBy.push_back(late);
                late = double(C[i]) <= Tick * 1.01 ? Tick : 0;
            }
        } else if (G[i] < -GapAbove) {
            frames.emplace_back();
            c = part = late = 0;
            continue;
        }
        const int l = G[i] < 0 ? levelIndex(G[i], levels) : -1;
        if (l >= 0) level = l;
        else part += double(std::llabs(int64_t(G[i])));
        c += double(std::llabs(int64_t(C[i])));
    }
    const TRegion box{{SenderClockRange[0], double(MarkSkewRange[0])},
                      {SenderClockRange[1], double(MarkSkewRange[0])},
                      {SenderClockRange[1], double(MarkSkewRange[1])},
                      {SenderClockRange[0], double(MarkSkewRange[1])}};
    size_t steps = 0, searched = 0;
    for (TStartSearch& f : frames) {
        if (f.captured.size() < 2) continue;
        ++searched;
        f.levels = levels;
        f.width = Width;
        f.drift = Drift;
        f.drifts.push_back(0);
        f.bump = Bump;
        f.bumps.push_back(0);
        f.bumpWay.assign(f.captured.size(), 0);
        f.maxSteps = MaxSteps;
        f.steps = steps;
        f.starts.push_back(0);
        f.regions.assign(f.captured.size(), {});
        f.regions[0] = box;
        if (f.search(1, false, MaxDrifts, true)) return true;
        steps = f.steps;
    }
    return searched == 0;
}

} // namespace irt
