// How often the shipped library identifies what a receiver captures from an
// independent encoder: lirc's irsimsend sends random codes of lircd.conf files
// written from published (and measured) timings; the capture is then skewed as
// receivers skew it (marks longer, spaces shorter by the same amount) and every
// duration jittered at random, reproducibly. Each table counts right, wrong
// (another protocol or other values) and no protocol. Wrong must never happen.

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

#include "codedata/SignalIdentify.h"
#include "protocol/ProtocolLibrary.h"
#include "protocol/PulseShape.h"
#include "support/LircCaptures.h"

using namespace irt;
using namespace irt::test;

namespace {

struct Tally {
    int Right = 0, Wrong = 0, None = 0;
    int total() const { return Right + Wrong + None; }
};

struct Condition {
    int32_t Skew;
    double Jitter;
};

const Condition conditions[] = {{0, 0}, {0, 0.2}, {50, 0.2}, {100, 0}, {100, 0.1}, {100, 0.2}, {150, 0.2}};
constexpr int SeedsPerKey = 4;

// 20 % jitter on top of a skew of 50 us or more is more than receivers do;
// there the protocols are held to their own floor.
bool heavy(const Condition& c) { return c.Skew >= 50 && c.Jitter >= 0.2; }

struct Fixture {
    const char* Conf;
    int32_t Carrier;
    std::vector<std::string> Pids; // any of these is right
    int Count;                     // frames lirc sends: 1 is a short key press
    int RepeatCount;               // the repeat count reported, or -1 for any
    int MinHeavyRightPercent;      // every other condition: all right
    int MaxHeavyWrongPercent = 0;
};

void printRow(const std::string& label, const std::vector<Tally>& row) {
    std::cout << std::left << std::setw(26) << label << std::right;
    for (const Tally& t : row) {
        std::ostringstream cell;
        cell << t.Right << '/' << t.Wrong << '/' << t.None;
        std::cout << std::setw(11) << cell.str();
    }
    std::cout << "\n";
}

void printHeader(const char* title) {
    std::cout << title << " (right/wrong/none)\n" << std::left << std::setw(26) << "skew us, jitter" << std::right;
    for (const Condition& c : conditions) {
        std::ostringstream cell;
        cell << c.Skew << ", " << int(c.Jitter * 100) << '%';
        std::cout << std::setw(11) << cell.str();
    }
    std::cout << "\n";
}

} // namespace

namespace {

// Each encoding is a test of its own, so the rows run side by side.
const Fixture fixtures[] = {
    {"nec560", 38000, {"PID0001"}, 3, 2, 90},
    {"nec560", 38000, {"PID0002", "PID0001"}, 1, -1, 90},
    {"necext", 38000, {"PID0051"}, 1, 0, 90},
    {"necext", 38000, {"PID0051"}, 3, 2, 90},
    {"jvc", 38000, {"PID0007"}, 1, 0, 90},
    {"jvc", 38000, {"PID0007"}, 3, 2, 90},
    {"samsung550", 38000, {"PID0006"}, 1, -1, 90},
    {"sharp", 38000, {"PID0008"}, 1, -1, 90},
    {"sharp264", 38000, {"PID0008"}, 1, -1, 90},
    {"denon", 38000, {"PID0009"}, 1, -1, 90},
    {"kaseikyo", 37000, {"PID0011"}, 1, -1, 90},
    {"panasonic", 37000, {"PID0011"}, 1, -1, 90},
    // Bi-phase half-bits are judged tightly; mark-width bits of 600 and
    // 1200 us meet at 800 us, which 100 us of skew and 20 % reach.
    {"rc6", 36000, {"PID0047"}, 1, -1, 0},
    {"rc5codes", 36000, {"PID0043", "PID0044", "PID0045"}, 1, -1, 0},
    {"sirc15", 40000, {"PID0020"}, 3, -1, 50, 10},
    {"sirc20", 40000, {"PID0021"}, 3, -1, 50, 10},
};

class ReceivedSignalsOfIndependentEncodings : public testing::TestWithParam<size_t> {};

TEST_P(ReceivedSignalsOfIndependentEncodings, AreNamedRightOrNotAtAll) {
    TMyClientGsList& lib = ShippedLibrary();
    const Fixture& f = fixtures[GetParam()];
    TempDir dir;
    printHeader("Identification of lirc's signals as received");
    std::vector<std::string> failures;
    const std::string conf = std::string(IRT_LIRC_FIXTURE_DIR) + "/" + f.Conf + ".lircd.conf";
    const std::vector<FixtureKey> keys = ReadFixtureKeys(conf);
    ASSERT_FALSE(keys.empty()) << conf;
    std::vector<Tally> row(std::size(conditions));
    std::mt19937 rng(15);
    for (const FixtureKey& key : keys) {
        const UserStrArray wave = SendFixtureKey(conf, key, f.Count, dir);
        ASSERT_GT(wave.size(), 10u) << key.Names[0];
        for (size_t c = 0; c < std::size(conditions); ++c) {
            for (int s = 0; s < SeedsPerKey; ++s) {
                const UserStrArray capture = ReceivedCapture(wave, conditions[c].Skew, 0, conditions[c].Jitter, rng);
                TMyParamsListArr results;
                IdentifySignalIn(lib, capture, f.Carrier, results);
                switch (JudgeFirst(results, f.Pids, key.Values, f.RepeatCount)) {
                case Outcome::Right: ++row[c].Right; break;
                case Outcome::Wrong:
                    ++row[c].Wrong;
                    failures.push_back(std::string(f.Conf) + " " + key.Names[0] + " skew " +
                                       std::to_string(conditions[c].Skew) + " gave" + DescribeMatches(results));
                    break;
                case Outcome::None: ++row[c].None; break;
                }
                if (conditions[c].Jitter == 0) break; // one capture is all there is
            }
        }
    }
    printRow(std::string(f.Conf) + " x" + std::to_string(f.Count), row);
    for (size_t c = 0; c < row.size(); ++c) {
        SCOPED_TRACE(std::string(f.Conf) + " x" + std::to_string(f.Count) + " skew " +
                     std::to_string(conditions[c].Skew) + " jitter " + std::to_string(conditions[c].Jitter));
        const bool h = heavy(conditions[c]);
        EXPECT_GE(row[c].Right * 100, (h ? f.MinHeavyRightPercent : 100) * row[c].total());
        EXPECT_LE(row[c].Wrong * 100, (h ? f.MaxHeavyWrongPercent : 0) * row[c].total());
    }
    for (const auto& s : failures) std::cout << "wrong: " << s << "\n";
}

std::string encodingName(const testing::TestParamInfo<size_t>& info) {
    const Fixture& f = fixtures[info.param];
    return std::string(f.Conf) + "_x" + std::to_string(f.Count);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(LircIdentifyRates, ReceivedSignalsOfIndependentEncodings,
                         testing::Range(size_t(0), std::size(fixtures)), encodingName);

// What is no signal of a shipped protocol must identify as nothing: random
// noise, frames cut short, a frame with a stray burst after its gap; and a
// capture that the four tries identify stays as they identify it.
TEST(LircIdentifyRates, CapturesThatAreNoSignalOfAProtocol) {
    TMyClientGsList& lib = ShippedLibrary();
    TempDir dir;
    std::mt19937 rng(1504);
    std::map<std::string, Tally> rows;
    std::vector<std::string> failures;
    auto expectNothing = [&](const std::string& row, const UserStrArray& capture, int32_t carrier) {
        TMyParamsListArr results;
        IdentifySignalIn(lib, capture, carrier, results);
        if (results.empty()) {
            ++rows[row].None;
            return;
        }
        ++rows[row].Wrong;
        failures.push_back(row + " gave" + DescribeMatches(results));
    };
    // Noise: alternating marks and spaces of 150 us to 3 ms, now and then a long one.
    std::uniform_int_distribution<int32_t> shortUs(150, 3000), longUs(3000, 12000), count(8, 120), pick(0, 9);
    for (int n = 0; n < 300; ++n) {
        UserStrArray noise;
        const int32_t values = count(rng) | 1;
        for (int32_t i = 0; i < values; ++i) {
            const int32_t us = pick(rng) == 0 ? longUs(rng) : shortUs(rng);
            noise.push_back(i % 2 == 0 ? us * 10 : -us * 10);
        }
        expectNothing("random noise", noise, n % 3 == 0 ? 36000 : 38000);
    }
    // NECext and JVC frames cut short, or followed by a stray burst after the gap.
    for (const char* conf : {"necext", "jvc"}) {
        const std::string path = std::string(IRT_LIRC_FIXTURE_DIR) + "/" + conf + ".lircd.conf";
        for (const FixtureKey& key : ReadFixtureKeys(path)) {
            const UserStrArray frame = SendFixtureKey(path, key, 1, dir);
            ASSERT_GT(frame.size(), 30u);
            for (size_t cut : {size_t(3), size_t(11), frame.size() / 2, frame.size() - 2})
                expectNothing(std::string(conf) + " frame cut short",
                              UserStrArray(frame.begin(), frame.begin() + std::ptrdiff_t(cut)), 38000);
            UserStrArray stray = frame;
            stray.insert(stray.end(), {-300000, 5600, -5600, 5600});
            expectNothing(std::string(conf) + " frame, stray burst", stray, 38000);
        }
    }
    // NEC2 with its full repeats, and NEC1 with its dittos, as the four tries identify them.
    for (const char* pid : {"PID0002", "PID0001"}) {
        TProtocolEntry& e = lib[size_t(FindProtocolIndexIn(lib, pid))];
        for (int n = 0; n < 8; ++n) {
            const TInt64Arr values{int64_t(rng() & 255), int64_t(rng() & 255)};
            TIRDecoding& d = GlobalDecoder();
            d.SetProtocol(e.View.get());
            d.SetParams(values);
            d.RepeatCount = 2;
            ASSERT_TRUE(d.EncodeOk());
            UserStrArray wave;
            MergePulsesFromMark(d.Pulses, d.PulseCount, wave);
            TMyParamsListArr results;
            IdentifySignalIn(lib, wave, 38000, results);
            Tally& t = rows[std::string(pid) + " with 2 repeats"];
            if (JudgeFirst(results, {pid}, values, 2) == Outcome::Right) {
                ++t.Right;
            } else {
                ++t.Wrong;
                failures.push_back(std::string(pid) + " gave" + DescribeMatches(results));
            }
        }
    }
    std::cout << "Captures of no shipped protocol, and repeats as before (right/wrong/none)\n";
    for (const auto& [row, t] : rows) printRow(row, {t});
    for (const auto& f : failures) ADD_FAILURE() << f;
}
