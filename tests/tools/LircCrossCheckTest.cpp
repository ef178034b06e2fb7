// An outside check of the shipped protocols: codes encoded with them must be
// recognised by lirc's decoder (irsimreceive) under lircd.conf files written from
// the protocols' published timings.

#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/IRDecoding.h"
#include "protocol/PulseShape.h"
#include "support/LircTools.h"
#include "support/TempDir.h"
#include "tools/ShippedSources.h"

using namespace irt;
using namespace irt::test;

namespace {

namespace fs = std::filesystem;

// Pulses in tenths of a microsecond as lirc's mode2 text in microseconds, behind a
// long space so that the decoder sees a clean start.
std::string ToMode2(const UserStrArray& Tenths) {
    // Adjacent durations of one sign are summed first, e.g. -8890, -8890 becomes -17780, because
    // mode2 lines must alternate pulse and space.
    UserStrArray merged;
    MergeSameSign(Tenths, int32_t(Tenths.size()), merged);
    std::ostringstream out;
    int64_t lead = 100000;
    size_t i = 0;
    // A leading space joins the lead-in; subtracting a negative tenth-value adds it, so -8890
    // gives 100000 + 889 = 100889.
    if (!merged.empty() && merged[0] < 0) lead -= merged[i++] / 10;
    out << "space " << lead << "\n";
    for (; i < merged.size(); ++i) {
        // Zero durations would print as empty lines of length 0 and are skipped.
        if (merged[i] == 0) continue;
        // Integer division truncates, so 8895 tenths prints as 889 us.
        out << (merged[i] > 0 ? "pulse " : "space ") << std::abs(merged[i]) / 10 << "\n";
    }
    return out.str();
}

struct Decoded {
    std::string Code, Repeat, Button, Remote;
};

// Lines with fewer than four words are ignored, and extra words after the fourth are ignored too.
std::vector<Decoded> ParseLircOutput(const std::string& Output) {
    std::vector<Decoded> out;
    std::istringstream in(Output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Decoded d;
        if (words >> d.Code >> d.Repeat >> d.Button >> d.Remote) out.push_back(d);
    }
    return out;
}

UserStrArray EncodeShipped(const std::string& Pid, const TInt64Arr& Values) {
    const ProtocolSourceEntry* entry = FindShipped(Pid);
    if (!entry) {
        // ADD_FAILURE records the failure and returns, so the caller's empty check stops only this
        // key.
        ADD_FAILURE() << Pid << " is not in the shipped sources";
        return {};
    }
    TMyTeeView view = entry->View; // encoding writes into the records
    TIRDecoding d;
    d.SetProtocol(&view);
    d.SetParams(Values);
    // One repeat; the check later expects the first decoded line to carry repeat "00".
    d.RepeatCount = 1;
    if (d.Encode() != TIRDecoding::EncodeResult::Ok) {
        ADD_FAILURE() << Pid << " does not encode";
        return {};
    }
    return d.Output();
}

struct Key {
    const char* Button;
    TInt64Arr Values; // in the protocol's parameter order
};

struct Case {
    const char* Pid;
    const char* Conf;
    const char* Remote;
    std::vector<Key> Keys;
};

// Built once on first call and shared by every key of the test.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"PID0001",
         "nec.lircd.conf",
         "nec",
         {{"KEY_POWER", {0x04, 0x08}},
          {"KEY_VOLUMEUP", {0x04, 0x02}},
          {"KEY_1", {0x00, 0x45}},
          {"KEY_MUTE", {0xFF, 0x00}},
          {"KEY_OK", {0x5A, 0xA5}}}},
        {"PID0006",
         "samsung32.lircd.conf",
         "samsung32",
         {{"KEY_POWER", {0x07, 0x02}},
          {"KEY_VOLUMEUP", {0x07, 0x07}},
          {"KEY_VOLUMEDOWN", {0x07, 0x0B}},
          {"KEY_MUTE", {0x00, 0xFF}},
          {"KEY_OK", {0x81, 0x18}}}},
        {"PID0019",
         "sirc12.lircd.conf",
         "sirc12",
         {{"KEY_POWER", {21, 1}},
          {"KEY_VOLUMEUP", {18, 1}},
          {"KEY_1", {0, 1}},
          {"KEY_MUTE", {127, 31}},
          {"KEY_OK", {85, 10}}}},
        {"PID0043",
         "rc5.lircd.conf",
         "rc5",
         {{"KEY_POWER", {0, 12}},
          {"KEY_VOLUMEUP", {0, 16}},
          {"KEY_1", {5, 63}},
          {"KEY_MUTE", {31, 0}},
          {"KEY_OK", {21, 42}}}},
    };
    return cases;
}

// ToolMissing is set when irsimreceive cannot be started at all.
void CheckKeyWithLirc(const Case& c, const Key& k, const fs::path& dir, bool& ToolMissing) {
    SCOPED_TRACE(std::string(c.Pid) + " " + k.Button);
    UserStrArray pulses = EncodeShipped(c.Pid, k.Values);
    ASSERT_FALSE(pulses.empty());
    // One mode2 file per protocol and button, kept in the caller's temp folder.
    fs::path file = dir / (std::string(c.Pid) + "-" + k.Button + ".mode2");
    std::ofstream(file) << ToMode2(pulses);

    std::string conf = std::string(IRT_LIRC_FIXTURE_DIR) + "/" + c.Conf;
    RunResult run = RunLircTool("irsimreceive", {conf, file.string()}, dir);
    // Set before the assert, because ASSERT_TRUE returns only from this function and the caller
    // needs the flag to stop.
    ToolMissing = !run.Started;
    ASSERT_TRUE(run.Started) << "cannot run irsimreceive (" << run.StartError
                             << "); it comes with Debian's lirc package: apt-get install lirc";
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    auto decoded = ParseLircOutput(run.Output);
    // Without at least one decoded line, decoded[0] below would be out of range.
    ASSERT_FALSE(decoded.empty()) << "lirc recognised nothing; its output:\n" << run.Output;
    EXPECT_EQ(decoded[0].Repeat, "00");
    // Every decoded line, repeats included, must name the expected button and remote.
    for (const auto& d : decoded) {
        EXPECT_EQ(d.Button, k.Button) << run.Output;
        EXPECT_EQ(d.Remote, c.Remote) << run.Output;
    }
}

} // namespace

// Trace: the two middle spaces merge to -17780 (1778 us), the leading -8890 folds into 100889, and
// the final -1000000 prints as 100000.
TEST(LircCrossCheck, Mode2TextMergesRunsAndFoldsALeadingSpace) {
    EXPECT_EQ(ToMode2({-8890, 8890, -8890, -8890, 17780, -1000000}),
              "space 100889\npulse 889\nspace 1778\npulse 1778\nspace 100000\n");
}

TEST(LircCrossCheck, ShippedProtocolsDecodeWithLirc) {
    TempDir tmp;
    bool toolMissing = false;
    // Once irsimreceive fails to start, the remaining keys are skipped, so a missing tool gives
    // one failure instead of one per key.
    for (const Case& c : Cases())
        for (const Key& k : c.Keys)
            if (!toolMissing) CheckKeyWithLirc(c, k, tmp.path(), toolMissing);
}
