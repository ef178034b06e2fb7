#include "protocol/SampledFrameReading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <vector>

namespace irt {

namespace {

// A point of the receiver's unknowns: under a skew, where the marks' starts
// and where their ends are delayed to; under a stretch, where the marks are
// delayed to and how much each gains.
struct Point {
    double X, Y;
};

// The unknowns that explain the edges so far: convex, its corners in turn.
// Its sides keep the directions of the edges' bounds, a few dozen at most;
// one that would hold more is marked full, and a search takes it as
// fitting anything.
class Region {
public:
    static constexpr size_t Most = 40;
    Region() = default;
    Region(std::initializer_list<Point> pts) {
        for (const Point& p : pts) push(p);
    }
    void push(const Point& p) {
        if (n_ < Most) pts_[n_++] = p;
        else full_ = true;
    }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    bool full() const { return full_; }
    void markFull() { full_ = true; }
    const Point& operator[](size_t i) const { return pts_[i]; }
    const Point* begin() const { return pts_.data(); }
    const Point* end() const { return pts_.data() + n_; }

private:
    std::array<Point, Most> pts_{};
    size_t n_ = 0;
    bool full_ = false;
};

constexpr double Far = 1e9;
// How many readings a search may follow before it takes the frame as
// fitting another (a frame that keeps so many open is no clear one).
constexpr size_t MostSteps = 20000;

// Out: the part of R where A * x + B * y <= C; full where R is.
void clip(const Region& r, double a, double b, double c, Region& out) {
    out = Region{};
    if (r.full()) out.markFull();
    for (size_t i = 0; i < r.size(); ++i) {
        const Point& p = r[i];
        const Point& q = r[(i + 1) % r.size()];
        const double dp = a * p.X + b * p.Y - c, dq = a * q.X + b * q.Y - c;
        if (dp <= 0) out.push(p);
        if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
            const double t = dp / (dp - dq);
            out.push({p.X + t * (q.X - p.X), p.Y + t * (q.Y - p.Y)});
        }
    }
}

// Out: R moved anywhere along the segment from -(Dx, Dy) to (Dx, Dy), the
// hull of its corners moved both ways; full where R is.
void widen(const Region& r, double dx, double dy, Region& out) {
    out = Region{};
    if (r.full()) out.markFull();
    if (r.empty()) return;
    std::array<Point, 2 * Region::Most> pts;
    size_t n = 0;
    for (const Point& p : r) {
        pts[n++] = {p.X - dx, p.Y - dy};
        pts[n++] = {p.X + dx, p.Y + dy};
    }
    std::sort(pts.begin(), pts.begin() + std::ptrdiff_t(n),
              [](const Point& a, const Point& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
    auto cross = [](const Point& o, const Point& a, const Point& b) {
        return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
    };
    std::array<Point, 2 * Region::Most + 1> hull;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (size_t i = n - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (size_t i = 0; i + 1 < k; ++i) out.push(hull[i]);
    if (k == 1) out.push(hull[0]);
}

// One search of the readings under one kind of receiver.
class Search {
public:
    // Others: readings besides G's, which may take a sender's error; else G
    // as sent.
    Search(PulseSpan g, PulseSpan c, PulseSpan symbols, const TSamplerModel& model, bool stretch, bool others)
        : g_(g), model_(model), stretch_(stretch), drifts_(others),
          waver_(model.Waver + (others ? model.Margin : 0)) {
        double at = 0;
        for (int32_t v : c) {
            edges_.push_back(at);
            ticks_.push_back(std::fabs(double(v)));
            at += std::fabs(double(v));
        }
        edges_.push_back(at);
        buffers_.resize(2 * g.size() + 2);
        // The spaces of the code follow its data mark, the one the frame
        // holds most often; a leader's space is no level of it.
        std::map<int32_t, size_t> marks;
        for (int32_t v : g)
            if (v > 0) ++marks[v];
        int32_t dataMark = 0;
        size_t most = 0;
        for (const auto& [v, n] : marks)
            if (n > most) most = n, dataMark = v;
        for (size_t i = 0; i < g.size(); ++i) {
            const bool level = others && g[i] < 0 && i > 0 && g[i - 1] == dataMark;
            levels_.push_back(level ? levelsOf(g[i], symbols) : std::vector<double>{std::fabs(double(g[i]))});
        }
    }

    void run(TSampledReadings& found) {
        const Region all = stretch_ ? Region{{-Far, MarkSkewRange[0]}, {Far, MarkSkewRange[0]},
                                             {Far, MarkSkewRange[1]}, {-Far, MarkSkewRange[1]}}
                                    : Region{{-Far, -Far}, {Far, -Far}, {Far, Far}, {-Far, Far}};
        Region first;
        const Region* r = edge(all, 0, 0, 0, first);
        if (r) step(0, *r, 0, false, 0, 0, 0);
        // G reached with a sender's error is no match: G is named as sent.
        if (!drifts_) found.Match = found.Match || match_;
        found.Other = found.Other || other_;
    }

private:
    // The durations a value may have been sent as: a space of a close
    // level as any level of its code, anything else as it is.
    std::vector<double> levelsOf(int32_t v, PulseSpan symbols) const {
        std::vector<double> out{std::fabs(double(v))};
        if (v >= 0) return out;
        bool grew = true;
        while (grew) {
            grew = false;
            for (int32_t s : symbols) {
                const double l = -double(s);
                if (s >= 0 || std::any_of(out.begin(), out.end(), [&](double o) { return std::fabs(o - l) < 1; }))
                    continue;
                if (std::any_of(out.begin(), out.end(), [&](double o) { return std::fabs(o - l) <= model_.LevelReach; })) {
                    out.push_back(l);
                    grew = true;
                }
            }
        }
        return out;
    }

    // R held to where edge I lies, At (tenths) after the first under the
    // reading so far: R itself where the edge keeps it whole (or R lost
    // corners, which the step after takes as fitting), else Buf clipped;
    // null where nothing of it is left.
    const Region* edge(const Region& r, size_t i, double at, double extra, Region& buf) const {
        if (r.full() || (i == g_.size() && g_.back() < 0)) return &r; // a final space may be cut
        const bool start = i < g_.size() && g_[i] > 0;
        const double half = model_.Period / 2 + waver_ + extra;
        const double lo = edges_[i] - at - half, hi = edges_[i] - at + half;
        double a = 1, b = 0;
        if (stretch_) b = start ? double(i / 2) : double((i - 1) / 2 + 1);
        else if (!start) a = 0, b = 1;
        // Most readings miss the edge by far, or keep it whole.
        double least = Far * Far, most = -Far * Far;
        for (const Point& p : r) {
            least = std::min(least, a * p.X + b * p.Y);
            most = std::max(most, a * p.X + b * p.Y);
        }
        if (most < lo || least > hi) return nullptr;
        if (least >= lo && most <= hi) return &r;
        Region part;
        clip(r, a, b, hi, part);
        if (part.full()) {
            buf = part;
            return &buf;
        }
        if (part.empty()) return nullptr;
        clip(part, -a, -b, -lo, buf);
        return buf.empty() && !buf.full() ? nullptr : &buf;
    }

    // R moved by a sender's error of up to By, which moves every edge after it.
    const Region& moved(const Region& r, double by, Region& buf) const {
        if (stretch_) widen(r, by, 0, buf);
        else widen(r, by, by, buf);
        return buf;
    }

    // Follows every reading from value I on; Drift: 0 no error of the
    // sender's yet, 1 one duration sent off, 2 the mark after space BumpAt
    // moved by up to Bump (the space before it long, the one after it as
    // much short, or the other way).
    void step(size_t i, const Region& r, double at, bool other, int drift, size_t bumpAt, double bump) {
        if (other_ || r.full() || ++steps_ > MostSteps) {
            other_ = true;
            return;
        }
        if (i == g_.size()) {
            (other ? other_ : match_) = true;
            return;
        }
        Region& clipped = buffers_[2 * i];
        Region& widened = buffers_[2 * i + 1];
        for (double level : levels_[i]) {
            const double d = model_.Scale * level;
            const bool otherNow = other || std::fabs(level - std::fabs(double(g_[i]))) >= 1;
            auto go = [&](const Region& from, int driftNext, size_t bumpNext, double by, double late = 0) {
                const bool bumped = driftNext == 2 && (i == bumpNext || i == bumpNext + 1);
                const Region* next = edge(from, i + 1, at + d + late, bumped ? by : 0, clipped);
                if (next) step(i + 1, *next, at + d + late, otherNow, driftNext, bumpNext, by);
            };
            go(r, drift, bumpAt, bump);
            // A sampler writes a value that fell between two ticks as one
            // tick: its end, and every edge after it, a tick late.
            if (std::fabs(ticks_[i] - model_.Period) <= 1) go(r, drift, bumpAt, bump, model_.Period);
            if (drift != 0 || !drifts_) continue;
            go(moved(r, model_.Drift * d, widened), 1, 0, 0);
            if (g_[i] < 0 && i + 2 < g_.size() && model_.Bump > 0) go(r, 2, i, model_.Bump * d);
        }
    }

    PulseSpan g_;
    const TSamplerModel& model_;
    bool stretch_, drifts_;
    double waver_;
    std::vector<double> edges_, ticks_;
    std::vector<std::vector<double>> levels_;
    std::vector<Region> buffers_; // two a value, for the readings being followed
    bool match_ = false, other_ = false;
    size_t steps_ = 0;
};

} // namespace

TSampledReadings SampledReadings(PulseSpan G, PulseSpan C, PulseSpan Symbols, const TSamplerModel& Model) {
    TSampledReadings found;
    if (G.empty() || G.size() != C.size() || G[0] <= 0 || Model.Period <= 0) return found;
    for (size_t i = 0; i < G.size(); ++i)
        if ((G[i] > 0) != (C[i] > 0) || G[i] == 0 || (i > 0 && (G[i] > 0) == (G[i - 1] > 0))) return found;
    // Other readings first, held to the wider waver: where one fits, the
    // frame says nothing of which was sent.
    for (bool stretch : {false, true}) {
        Search(G, C, Symbols, Model, stretch, true).run(found);
        if (found.Other) return found;
    }
    // The reading named, as sent: a frame that needs its sender's error to
    // fit it is one that error could as well have made of another reading
    // beyond the model (of 20,000 Nokia32 frames sent one space 10-20 %
    // long and the next as much short, 124 were named a level off that way,
    // 46 as sent).
    for (bool stretch : {false, true}) {
        Search(G, C, Symbols, Model, stretch, false).run(found);
        if (found.Match || found.Other) return found;
    }
    return found;
}

} // namespace irt
