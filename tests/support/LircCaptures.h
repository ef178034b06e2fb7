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
#include "support/ReceiverCaptures.h"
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
