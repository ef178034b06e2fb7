#pragma once
// Signals of lircd.conf fixtures as lirc's irsimsend sends them, read back as
// captures, and how an identification of one is judged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/IrTypes.h"
#include "protocol/PulseShape.h"
#include "protocol/SignalSearch.h"
#include "support/LircTools.h"
#include "support/SearchFixtures.h"
#include "support/TempDir.h"

namespace irt::test {

// A key of a fixture: the names irsimsend sends for it (one frame each) and the
// values its name holds ("k1C_BC": 0x1C, 0xBC; "a..." and "b..." are the two
// frames of one key).
struct FixtureKey {
    std::vector<std::string> Names;
    TInt64Arr Values;
};

inline TInt64Arr ValuesOfKeyName(const std::string& name) {
    TInt64Arr values;
    std::istringstream in(name.substr(1));
    std::string part;
    while (std::getline(in, part, '_')) values.push_back(std::stoll(part, nullptr, 16));
    return values;
}

inline std::vector<FixtureKey> ReadFixtureKeys(const std::string& conf) {
    std::ifstream in(conf);
    std::string line;
    bool inCodes = false;
    std::vector<FixtureKey> keys;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "begin" || name == "end") {
            std::string what;
            words >> what;
            if (what == "codes") inCodes = name == "begin";
            continue;
        }
        if (!inCodes || name.empty()) continue;
        if (name[0] == 'b' && !keys.empty() && keys.back().Names.size() == 1 && keys.back().Names[0][0] == 'a') {
            keys.back().Names.push_back(name);
            continue;
        }
        keys.push_back({{name}, ValuesOfKeyName(name)});
    }
    return keys;
}

// simsend.out as a capture: "pulse N" / "space N" in microseconds; a receiver
// starts at the first mark and ends before the final gap.
inline UserStrArray ReadSimsendCapture(const fs::path& file) {
    UserStrArray pulses;
    std::ifstream in(file);
    std::string kind;
    int64_t us;
    while (in >> kind >> us) {
        const int32_t tenths = int32_t(us * 10);
        if (kind == "pulse") pulses.push_back(tenths);
        if (kind == "space" && !pulses.empty()) pulses.push_back(-tenths);
    }
    while (!pulses.empty() && pulses.back() < 0) pulses.pop_back();
    return pulses;
}

// The signal of one key, sent Count times (lirc sends its repeat form after the first).
inline UserStrArray SendFixtureKey(const std::string& conf, const FixtureKey& key, int count, const TempDir& dir) {
    std::string names;
    for (const auto& n : key.Names) names += n + "\n";
    std::ofstream(dir.file("keys.txt")) << names;
    std::vector<std::string> args{"-l", dir.file("keys.txt")};
    if (count > 1) args.insert(args.end(), {"-c", std::to_string(count)});
    args.push_back(conf);
    RunResult run = RunLircTool("irsimsend", args, dir.path());
    EXPECT_TRUE(run.Started) << "cannot run irsimsend (" << run.StartError
                             << "); it comes with Debian's lirc package: apt-get install lirc";
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    return ReadSimsendCapture(dir.path() / "simsend.out");
}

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

inline std::string DescribeMatches(const TMyParamsListArr& results) {
    std::ostringstream s;
    for (const auto& r : results) {
        s << ' ' << r.PID.str() << "/r" << int(r.RepeatCount) << '(';
        for (int64_t v : PlainValues(r.Params)) s << std::hex << v << ',';
        s << ')';
    }
    return results.empty() ? " nothing" : s.str();
}

// The first result decides: it is what a user is shown.
enum class Outcome { Right, Wrong, None };
inline Outcome JudgeFirst(const TMyParamsListArr& results, const std::vector<std::string>& pids,
                          const TInt64Arr& values, int repeatCount) {
    if (results.empty()) return Outcome::None;
    const TMyParamsList& r = results[0];
    bool pidOk = false;
    for (const auto& p : pids) pidOk |= r.PID == p;
    const bool repeatOk = repeatCount < 0 || r.RepeatCount == repeatCount;
    return pidOk && PlainValues(r.Params) == values && repeatOk ? Outcome::Right : Outcome::Wrong;
}

} // namespace irt::test
