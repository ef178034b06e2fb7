// Identification of an independent encoder's signals as hard receivers record
// them: lirc's irsimsend sends the keys of lircd.conf fixtures written from
// published timings, once or three times; the capture then gets its marks
// stretched (by a share of the short marks, at most 300 us), the receiver's skew
// (marks longer, spaces as much shorter) and jitter, each reproducibly seeded.
// A cell counts right, wrong (another protocol or other values first) and no
// protocol. The default suite runs a sample of the cells; setting
// IRT_IDENTIFY_TABLE=full runs and prints them all (scripts/identify-table).

#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <random>

#include "codedata/SignalIdentify.h"
#include "protocol/ProtocolLibrary.h"
#include "support/LircCaptures.h"

using namespace irt;
using namespace irt::test;

namespace {

struct TableFixture {
    const char* Conf;
    int32_t Carrier;
    std::vector<std::string> Pids; // any of these is right
    bool Repeats;                  // lirc can send the key three times (a key of one frame)
};

const std::vector<TableFixture>& tableFixtures() {
    static const std::vector<TableFixture> f = {
        {"nec560", 38000, {"PID0001", "PID0002"}, true},
        {"necext", 38000, {"PID0051"}, true},
        {"jvc", 38000, {"PID0007"}, true},
        {"samsung550", 38000, {"PID0006"}, true},
        {"sharp264", 38000, {"PID0008"}, false},
        {"denon", 38000, {"PID0009"}, false},
        {"kaseikyo", 37000, {"PID0011"}, true},
        {"rc6", 36000, {"PID0047"}, true},
        {"rc5codes", 36000, {"PID0043", "PID0044", "PID0045"}, true},
        {"sirc15", 40000, {"PID0020"}, true},
        {"sirc20", 40000, {"PID0021"}, true},
    };
    return f;
}

constexpr int32_t Skews[] = {-100, 0, 60, 120, 200, 250};
constexpr double Stretches[] = {0, 0.3, 0.6};
constexpr double Jitters[] = {0, 0.1, 0.2};
constexpr int Counts[] = {1, 3};
constexpr int SeedsPerKey = 3;

struct Cell {
    int Right = 0, Wrong = 0, None = 0;
    int total() const { return Right + Wrong + None; }
};

bool fullTable() {
    const char* v = std::getenv("IRT_IDENTIFY_TABLE");
    return v && std::string(v) == "full";
}

// The sampled cells of the default suite: one in five, spread over every
// fixture and dimension, each with every fourth key.
bool sampled(size_t fixture, size_t count, size_t stretch, size_t jitter, size_t skew) {
    return (fixture + 3 * count + 2 * stretch + jitter + 4 * skew) % 5 == 0;
}

// What every cell is held to: all right up to 10 % jitter and 120 us of
// skew, and no wrong first answer anywhere but where Sony's two mark widths
// meet: 600 and 1200 us marks, 300 us longer and then 200-250 us more, spread
// by 20 % to 920-1380 and 1400-2100 us, so that a single value can lie
// anywhere between the two.
int minRightPercent(double jitter, int32_t skew) { return jitter <= 0.1 && skew <= 120 ? 97 : 0; }
bool wrongPossible(const TableFixture& f, double stretch, double jitter, int32_t skew) {
    return std::string(f.Conf).rfind("sirc", 0) == 0 && stretch >= 0.6 && jitter >= 0.2 && skew >= 200;
}

} // namespace

TEST(LircIdentifyTable, SkewStretchJitterAndRepeats) {
    TMyClientGsList lib;
    ASSERT_EQ(LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib), LibOk);
    const bool full = fullTable();
    TempDir dir;
    std::vector<std::string> wrongs;
    int cells = 0, cellsBelow = 0;
    std::cout << "Identification of lirc's signals, stretched, skewed and jittered: right % (wrong first answers)\n"
              << std::left << std::setw(30) << "fixture x frames, stretch, jitter" << std::right;
    for (int32_t s : Skews) std::cout << std::setw(11) << (std::to_string(s) + " us");
    std::cout << "\n";
    for (size_t fi = 0; fi < tableFixtures().size(); ++fi) {
        const TableFixture& f = tableFixtures()[fi];
        const std::string conf = std::string(IRT_LIRC_FIXTURE_DIR) + "/" + f.Conf + ".lircd.conf";
        const std::vector<FixtureKey> keys = ReadFixtureKeys(conf);
        ASSERT_FALSE(keys.empty()) << conf;
        for (size_t ci = 0; ci < std::size(Counts); ++ci) {
            const int count = Counts[ci];
            if (count > 1 && !f.Repeats) continue;
            std::vector<UserStrArray> waves;
            for (size_t k = 0; k < keys.size(); ++k)
                waves.push_back(full || k % 4 == 0 ? SendFixtureKey(conf, keys[k], count, dir) : UserStrArray{});
            for (size_t si = 0; si < std::size(Stretches); ++si) {
                for (size_t ji = 0; ji < std::size(Jitters); ++ji) {
                    std::ostringstream label;
                    label << f.Conf << " x" << count << ", " << int(Stretches[si] * 100) << "%, "
                          << int(Jitters[ji] * 100) << "%";
                    std::ostringstream row;
                    bool any = false;
                    for (size_t ki = 0; ki < std::size(Skews); ++ki) {
                        if (!full && !sampled(fi, ci, si, ji, ki)) {
                            row << std::setw(11) << "-";
                            continue;
                        }
                        any = true;
                        Cell cell;
                        std::mt19937 rng(uint32_t(1000 * fi + 100 * ci + 10 * si + ji + 7919 * ki));
                        for (size_t k = 0; k < keys.size(); ++k) {
                            if (waves[k].empty()) continue;
                            const int seeds = Jitters[ji] == 0 ? 1 : SeedsPerKey;
                            for (int seed = 0; seed < seeds; ++seed) {
                                const UserStrArray capture =
                                    ReceivedCapture(waves[k], Skews[ki], Stretches[si], Jitters[ji], rng);
                                TMyParamsListArr results;
                                IdentifySignalIn(lib, capture, f.Carrier, results);
                                switch (JudgeFirst(results, f.Pids, keys[k].Values, -1)) {
                                case Outcome::Right: ++cell.Right; break;
                                case Outcome::None: ++cell.None; break;
                                case Outcome::Wrong:
                                    ++cell.Wrong;
                                    wrongs.push_back(label.str() + ", skew " + std::to_string(Skews[ki]) + ": " +
                                                     keys[k].Names[0] + " gave" + DescribeMatches(results));
                                    break;
                                }
                            }
                        }
                        ++cells;
                        if (cell.Right * 100 < 97 * cell.total() || cell.Wrong > 0) ++cellsBelow;
                        EXPECT_GE(cell.Right * 100,
                                  minRightPercent(Jitters[ji], Skews[ki]) * cell.total())
                            << label.str() << ", skew " << Skews[ki];
                        if (!wrongPossible(f, Stretches[si], Jitters[ji], Skews[ki])) {
                            EXPECT_EQ(cell.Wrong, 0) << label.str() << ", skew " << Skews[ki];
                        }
                        std::ostringstream text;
                        text << (cell.Right * 100 / cell.total()) << " (" << cell.Wrong << ")";
                        row << std::setw(11) << text.str();
                    }
                    if (any) std::cout << std::left << std::setw(30) << label.str() << std::right << row.str() << "\n";
                }
            }
        }
    }
    std::cout << cells << " cells, " << cellsBelow << " below 97 % right or with a wrong first answer\n";
    for (const auto& w : wrongs) std::cout << "wrong: " << w << "\n";
}
