#pragma once
// What receivers make of a signal: marks stretched, a skew between marks and
// spaces, jitter, and sampling by a clock.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "protocol/IrTypes.h"
#include "protocol/PulseShape.h"

namespace irt::test {

// What a receiver makes of a signal: every mark longer by Stretch of the short
// marks (its output ends late by the same time whatever the mark's length; at
// most 300 us), spaces as they were; then marks longer and spaces shorter by
// Skew microseconds; then every duration off by up to +-Jitter of itself.
// JitterFirst puts the jitter on the sent durations instead, before the
// receiver moves them: the short spaces then spread the most.
inline UserStrArray ReceivedCapture(const UserStrArray& wave, int32_t skewUs, double stretch, double jitter,
                                    std::mt19937& rng, bool jitterFirst = false) {
    std::uniform_real_distribution<double> off(-jitter, jitter);
    int32_t shortMark = 0, shortSpace = 0;
    if (stretch > 0) ShortDurationQuartiles(wave, shortMark, shortSpace);
    const double longer = std::min(stretch * shortMark, 3000.0);
    UserStrArray out;
    for (int32_t v : wave) {
        double d = v;
        if (jitter > 0 && jitterFirst) d *= 1 + off(rng);
        if (v > 0) d += longer;
        d += skewUs * 10.0; // a space is negative: it shortens
        if (jitter > 0 && !jitterFirst) d *= 1 + off(rng);
        int32_t t = int32_t(std::lround(d));
        if (v > 0 && t < 10) t = 10;
        if (v < 0 && t > -10) t = -10;
        out.push_back(t);
    }
    return out;
}

// What a sampling receiver makes of a capture: every edge moved to the nearest
// tick of a sample clock of SampleUs microseconds (any real number) that
// starts at a random phase, so each duration becomes a whole number of sample
// periods (at least one) and each edge lies up to half a period early or late.
inline UserStrArray SampledCapture(const UserStrArray& capture, double sampleUs, std::mt19937& rng) {
    const double period = sampleUs * 10;
    const double phase = std::uniform_real_distribution<double>(0, period)(rng);
    auto tick = [&](double t) { return std::floor((t + phase) / period + 0.5); };
    UserStrArray out;
    double at = 0;
    for (int32_t v : capture) {
        const double from = tick(at);
        at += std::abs(double(v));
        const double ticks = std::max(1.0, tick(at) - from);
        const int32_t d = int32_t(std::lround(ticks * period));
        out.push_back(v > 0 ? d : -d);
    }
    return out;
}

// What a receiver whose demodulator wavers makes of Sent (tenths of a
// microsecond, marks positive): marks longer by SkewUs, and spaces shorter
// by as much where SpacesToo (else as they were); each edge then moved by up
// to EdgeUs either way, each value at least a microsecond; then sampled
// every SampleUs (see SampledCapture).
inline UserStrArray WaveringSampledCapture(const std::vector<double>& sent, double skewUs, bool spacesToo,
                                           double edgeUs, double sampleUs, std::mt19937& rng) {
    std::uniform_real_distribution<double> edge(-edgeUs * 10, edgeUs * 10);
    UserStrArray capture;
    double late = 0;
    for (double v : sent) {
        double moved = std::fabs(v) + (v > 0 ? 10 * skewUs : spacesToo ? -10 * skewUs : 0);
        const double end = edgeUs > 0 ? edge(rng) : 0;
        moved = std::max(10.0, moved + end - late);
        late = end;
        const int32_t t = int32_t(std::lround(moved));
        capture.push_back(v > 0 ? t : -t);
    }
    return SampledCapture(capture, sampleUs, rng);
}

} // namespace irt::test
