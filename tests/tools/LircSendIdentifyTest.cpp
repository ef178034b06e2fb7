// The other direction of the lirc check: signals that lirc's own encoder
// (irsimsend) produces from lircd.conf files of the published timings are
// identified by our shipped library with the expected protocol and values.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "codedata/SignalIdentify.h"
#include "protocol/ProtocolLibrary.h"
#include "support/LircTools.h"
#include "support/TempDir.h"

using namespace irt;
using namespace irt::test;

namespace {

// simsend.out: "pulse N" / "space N" lines in microseconds.
UserStrArray ReadSimsendOutput(const fs::path& File) {
    UserStrArray pulses;
    std::ifstream in(File);
    std::string kind;
    int64_t us;
    // Reading stops at the first pair that fails to parse or at end of file, so a missing output
    // file gives an empty array, which the size check below catches.
    while (in >> kind >> us) {
        // Converts microseconds to tenths of a microsecond: 562 us becomes 5620.
        int32_t tenths = int32_t(us * 10);
        if (kind == "pulse") pulses.push_back(tenths);
        // Spaces are stored negated, so marks are positive and spaces negative, as the identifier
        // expects.
        if (kind == "space" && !pulses.empty()) pulses.push_back(-tenths); // a lead space is no part of it
    }
    return pulses;
}

// One irsimsend run: the config file and button to encode, the carrier to identify with, and the
// protocol ids and parameter values that count as a match.
struct Case {
    const char* Conf;
    int32_t Carrier;
    const char* Button;
    std::vector<const char*> Pids; // any of these is the right protocol
    TInt64Arr Values;
};

// A result matches when its PID is any of the case's ids and its parameters that are not OnRequest
// give exactly the expected values in order.
bool HasResult(const TMyParamsListArr& results, const Case& c) {
    for (const auto& r : results) {
        bool pidOk = false;
        for (const char* pid : c.Pids) pidOk |= r.PID == pid;
        if (!pidOk) continue;
        TInt64Arr values;
        for (const auto& p : r.Params)
            if (!p.OnRequest) values.push_back(p.Value);
        if (values == c.Values) return true;
    }
    return false;
}

// Lists every parameter, including OnRequest ones, so a failed match shows everything the
// identifier returned.
std::string Describe(const TMyParamsListArr& results) {
    std::ostringstream out;
    for (const auto& r : results) {
        out << r.PID.str();
        for (const auto& p : r.Params) out << ' ' << p.Value;
        out << "; ";
    }
    return out.str();
}

} // namespace

TEST(LircSendIdentify, LircEncodedSignalsAreIdentified) {
    TMyClientGsList lib;
    ASSERT_EQ(LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib), LibOk);
    const std::vector<Case> cases = {
        {"nec.lircd.conf", 38000, "KEY_POWER", {"PID0001", "PID0002"}, {0x04, 0x08}},
        {"nec.lircd.conf", 38000, "KEY_1", {"PID0001", "PID0002"}, {0x00, 0x45}},
        {"nec.lircd.conf", 38000, "KEY_OK", {"PID0001", "PID0002"}, {0x5A, 0xA5}},
        {"samsung32.lircd.conf", 38000, "KEY_POWER", {"PID0006"}, {0x07, 0x02}},
        {"samsung32.lircd.conf", 38000, "KEY_OK", {"PID0006"}, {0x81, 0x18}},
        {"sirc12.lircd.conf", 40000, "KEY_POWER", {"PID0019"}, {21, 1}},
        {"sirc12.lircd.conf", 40000, "KEY_MUTE", {"PID0019"}, {127, 31}},
        {"rc5.lircd.conf", 36000, "KEY_POWER", {"PID0043", "PID0044", "PID0045"}, {0, 12}},
        {"rc5.lircd.conf", 36000, "KEY_1", {"PID0043", "PID0044", "PID0045"}, {5, 63}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Conf) + " " + c.Button);
        std::string conf = std::string(IRT_LIRC_FIXTURE_DIR) + "/" + c.Conf;
        // irsimsend runs in the temp directory, where simsend.out is then read.
        RunResult run = RunLircTool("irsimsend", {"-k", c.Button, conf}, dir.path());
        ASSERT_TRUE(run.Started) << "cannot run irsimsend (" << run.StartError
                                 << "); it comes with Debian's lirc package: apt-get install lirc";
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        UserStrArray wave = ReadSimsendOutput(dir.path() / "simsend.out");
        // More than 10 durations are required, so an empty or truncated output fails here, before
        // identification.
        ASSERT_GT(wave.size(), 10u);
        TMyParamsListArr results;
        // The carrier comes from the case, because the simsend output holds only durations.
        IdentifySignalIn(lib, wave, c.Carrier, results);
        EXPECT_TRUE(HasResult(results, c)) << Describe(results);
    }
}
