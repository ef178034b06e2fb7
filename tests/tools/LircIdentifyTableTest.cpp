// Identification of an independent encoder's signals as hard receivers record
// them: lirc's irsimsend sends the keys of lircd.conf fixtures written from
// published timings, once or three times; the capture then gets its marks
// stretched (by a share of the short marks, at most 300 us), the receiver's skew
// (marks longer, spaces as much shorter) and jitter, each reproducibly seeded.
// A second table has the capture sampled as receivers with a 10-20 kHz clock
// record it; a third has 20 % of jitter on the durations as sent, before the
// receiver's skew. A cell counts right, wrong (another protocol or other values
// first) and no protocol. The default suite runs a sample of the cells; setting
// IRT_IDENTIFY_TABLE=full runs and prints them all (scripts/identify-table),
// IRT_IDENTIFY_FIXTURE=name only that fixture's rows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <tuple>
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
        {"nokia32", 36000, {"PID6667"}, true},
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
// Nokia32's four spaces lie 167 us apart: 10 % of jitter on 611 and 778 us
// nearly meets, and it is held to most frames named without jitter, and with
// 10 % where the key is sent three times (the frames' average holds less
// jitter than each), but to no wrong answer anywhere.
bool widthsMeetWithJitter(const TableFixture& f) { return std::string(f.Conf) == "nokia32"; }
int minRightPercent(const TableFixture& f, double jitter, int32_t skew, int count) {
    if (widthsMeetWithJitter(f)) {
        if (skew > 120) return 0;
        return jitter == 0 ? 80 : jitter <= 0.1 && count > 1 ? 75 : 0;
    }
    return jitter <= 0.1 && skew <= 120 ? 97 : 0;
}
bool wrongPossible(const TableFixture& f, double stretch, double jitter, int32_t skew) {
    return std::string(f.Conf).rfind("sirc", 0) == 0 && stretch >= 0.6 && jitter >= 0.2 && skew >= 200;
}

// One cell: every key's wave (empty ones are left out) made into captures
// Seeds times each and identified; a wrong first answer is described in Wrongs.
template <class MakeCapture>
Cell runCell(TMyClientGsList& lib, const TableFixture& f, const std::vector<FixtureKey>& keys,
             const std::vector<UserStrArray>& waves, int seeds, const std::string& where, MakeCapture makeCapture,
             std::vector<std::string>& wrongs) {
    Cell cell;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (waves[k].empty()) continue;
        for (int seed = 0; seed < seeds; ++seed) {
            const UserStrArray capture = makeCapture(waves[k]);
            TMyParamsListArr results;
            IdentifySignalIn(lib, capture, f.Carrier, results);
            switch (JudgeFirst(results, f.Pids, keys[k].Values, -1)) {
            case Outcome::Right: ++cell.Right; break;
            case Outcome::None: ++cell.None; break;
            case Outcome::Wrong:
                ++cell.Wrong;
                wrongs.push_back(where + ": " + keys[k].Names[0] + " gave" + DescribeMatches(results));
                break;
            }
        }
    }
    return cell;
}

std::string cellText(const Cell& cell) {
    std::ostringstream text;
    // A campaign limited to one fixture leaves some totals empty.
    text << (cell.total() > 0 ? cell.Right * 100 / cell.total() : 0) << " (" << cell.Wrong << ")";
    return text.str();
}

// The keys' waves of one fixture sent Count times; in the sampled suite only
// every fourth key is sent (the others stay empty). Both tables use the same
// waves, which lirc sends once.
const std::vector<UserStrArray>& fixtureWaves(const std::string& conf, const std::vector<FixtureKey>& keys, int count,
                                              bool full, const TempDir& dir) {
    static std::map<std::tuple<std::string, int, bool>, std::vector<UserStrArray>> sent;
    auto [at, isNew] = sent.try_emplace({conf, count, full});
    if (isNew)
        for (size_t k = 0; k < keys.size(); ++k)
            at->second.push_back(full || k % 4 == 0 ? SendFixtureKey(conf, keys[k], count, dir) : UserStrArray{});
    return at->second;
}

std::string fixtureConf(const TableFixture& f) { return std::string(IRT_LIRC_FIXTURE_DIR) + "/" + f.Conf + ".lircd.conf"; }

// Every fixture (or the one at index onlyIndex) sent once and (where lirc
// repeats it) three times: Each gets the fixture's index, the fixture, the
// index of the count, the count, its keys and their waves.
template <class Each>
void forEachFixtureSent(bool full, const TempDir& dir, Each each, std::optional<size_t> onlyIndex = std::nullopt) {
    const char* only = std::getenv("IRT_IDENTIFY_FIXTURE");
    for (size_t fi = 0; fi < tableFixtures().size(); ++fi) {
        const TableFixture& f = tableFixtures()[fi];
        if (only && std::string(only) != f.Conf) continue;
        if (onlyIndex && *onlyIndex != fi) continue;
        const std::string conf = fixtureConf(f);
        const std::vector<FixtureKey> keys = ReadFixtureKeys(conf);
        ASSERT_FALSE(keys.empty()) << conf;
        for (size_t ci = 0; ci < std::size(Counts); ++ci) {
            if (Counts[ci] > 1 && !f.Repeats) continue;
            each(fi, f, ci, Counts[ci], keys, fixtureWaves(conf, keys, Counts[ci], full, dir));
        }
    }
}

// The counts of a table and how they are printed.
struct TableRun {
    std::vector<std::string> wrongs;
    int cells = 0, cellsBelow = 0;
    Cell frames; // every frame of every cell

    void count(const Cell& cell) {
        ++cells;
        if (cell.Right * 100 < 97 * cell.total() || cell.Wrong > 0) ++cellsBelow;
        frames.Right += cell.Right;
        frames.Wrong += cell.Wrong;
        frames.None += cell.None;
    }
    void print() const {
        std::cout << cells << " cells, " << cellsBelow << " below 97 % right or with a wrong first answer\n"
                  << "named right " << frames.Right << " of " << frames.total() << " frames, wrong " << frames.Wrong
                  << "\n";
        for (const auto& w : wrongs) std::cout << "wrong: " << w << "\n";
    }
};

// Each fixture's rows are a test of their own, so they run side by side.
class LircIdentifyTableRows : public testing::TestWithParam<size_t> {};

std::string tableFixtureName(const testing::TestParamInfo<size_t>& info) { return tableFixtures()[info.param].Conf; }

} // namespace

TEST_P(LircIdentifyTableRows, SkewStretchJitterAndRepeats) {
    TMyClientGsList lib;
    ASSERT_EQ(LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib), LibOk);
    const bool full = fullTable();
    TempDir dir;
    TableRun run;
    std::cout << "Identification of lirc's signals, stretched, skewed and jittered: right % (wrong first answers)\n"
              << std::left << std::setw(30) << "fixture x frames, stretch, jitter" << std::right;
    for (int32_t s : Skews) std::cout << std::setw(11) << (std::to_string(s) + " us");
    std::cout << "\n";
    forEachFixtureSent(full, dir, [&](size_t fi, const TableFixture& f, size_t ci, int count,
                                      const std::vector<FixtureKey>& keys, const std::vector<UserStrArray>& waves) {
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
                    std::mt19937 rng(uint32_t(1000 * fi + 100 * ci + 10 * si + ji + 7919 * ki));
                    const std::string where = label.str() + ", skew " + std::to_string(Skews[ki]);
                    const Cell cell = runCell(lib, f, keys, waves, Jitters[ji] == 0 ? 1 : SeedsPerKey, where,
                                              [&](const UserStrArray& wave) {
                                                  return ReceivedCapture(wave, Skews[ki], Stretches[si], Jitters[ji],
                                                                         rng);
                                              },
                                              run.wrongs);
                    run.count(cell);
                    EXPECT_GE(cell.Right * 100, minRightPercent(f, Jitters[ji], Skews[ki], count) * cell.total())
                        << where;
                    if (!wrongPossible(f, Stretches[si], Jitters[ji], Skews[ki])) {
                        EXPECT_EQ(cell.Wrong, 0) << where;
                    }
                    row << std::setw(11) << cellText(cell);
                }
                if (any) std::cout << std::left << std::setw(30) << label.str() << std::right << row.str() << "\n";
            }
        }
    }, GetParam());
    run.print();
}

namespace {

// Receivers that sample their output with a 10, 15 or 20 kHz clock: every
// duration a whole number of sample periods, every edge up to half a period
// off, on top of the receiver's skew, mark stretch and jitter.
constexpr double SampleClocksKHz[] = {10, 15, 20};
struct Receiver {
    double Stretch;
    int32_t SkewUs;
};
constexpr Receiver SamplingReceivers[] = {{0, 0}, {0, 60}, {0, 120}, {0.3, 60}, {0.6, 120}, {0.6, 250}};

// The sampled cells of the default suite: one in five.
bool sampledCell(size_t fixture, size_t count, size_t clock, size_t jitter, size_t receiver) {
    return (fixture + 3 * count + 2 * clock + jitter + 4 * receiver) % 5 == 0;
}

// What a sampled cell is held to: all right without jitter. Pulse-distance
// codes, whose symbols stay apart, all right with 10 % of it, and with 20 %
// at 15 kHz or more up to 120 us of skew. Bi-phase and Sony with 10 % at a
// 20 kHz clock up to 120 us of skew. No wrong first answer but where Sony's
// widths meet as in the table above.
int minSampledRightPercent(const TableFixture& f, double jitter, const Receiver& r, double clockKHz) {
    const std::string conf = f.Conf;
    if (widthsMeetWithJitter(f)) return 0;
    const bool pulseDistance = conf.rfind("rc", 0) != 0 && conf.rfind("sirc", 0) != 0;
    if (jitter == 0 || (pulseDistance && jitter <= 0.1)) return 97;
    if (pulseDistance) return clockKHz >= 15 && r.SkewUs <= 120 ? 97 : 0;
    return jitter <= 0.1 && clockKHz >= 20 && r.SkewUs <= 120 ? 97 : 0;
}

} // namespace

TEST_P(LircIdentifyTableRows, SamplingReceivers) {
    TMyClientGsList lib;
    ASSERT_EQ(LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib), LibOk);
    const bool full = fullTable();
    TempDir dir;
    TableRun run;
    std::cout << "Identification of lirc's signals from sampling receivers: right % (wrong first answers)\n"
              << std::left << std::setw(30) << "fixture x frames, clock, jitter" << std::right;
    for (const Receiver& r : SamplingReceivers)
        std::cout << std::setw(11) << (std::to_string(int(r.Stretch * 100)) + "%+" + std::to_string(r.SkewUs));
    std::cout << "\n";
    forEachFixtureSent(full, dir, [&](size_t fi, const TableFixture& f, size_t ci, int count,
                                      const std::vector<FixtureKey>& keys, const std::vector<UserStrArray>& waves) {
        for (size_t ki = 0; ki < std::size(SampleClocksKHz); ++ki) {
            for (size_t ji = 0; ji < std::size(Jitters); ++ji) {
                std::ostringstream label;
                label << f.Conf << " x" << count << ", " << SampleClocksKHz[ki] << " kHz, "
                      << int(Jitters[ji] * 100) << "%";
                std::ostringstream row;
                bool any = false;
                for (size_t ri = 0; ri < std::size(SamplingReceivers); ++ri) {
                    if (!full && !sampledCell(fi, ci, ki, ji, ri)) {
                        row << std::setw(11) << "-";
                        continue;
                    }
                    any = true;
                    const Receiver& r = SamplingReceivers[ri];
                    std::mt19937 rng(uint32_t(1000 * fi + 100 * ci + 10 * ki + ji + 7919 * ri));
                    const std::string where = label.str() + ", " + std::to_string(int(r.Stretch * 100)) + "% + " +
                                              std::to_string(r.SkewUs) + " us";
                    const Cell cell = runCell(
                        lib, f, keys, waves, SeedsPerKey, where,
                        [&](const UserStrArray& wave) {
                            return SampledCapture(ReceivedCapture(wave, r.SkewUs, r.Stretch, Jitters[ji], rng),
                                                  1000.0 / SampleClocksKHz[ki], rng);
                        },
                        run.wrongs);
                    run.count(cell);
                    EXPECT_GE(cell.Right * 100, minSampledRightPercent(f, Jitters[ji], r, SampleClocksKHz[ki]) *
                                                    cell.total())
                        << where;
                    if (!wrongPossible(f, r.Stretch, Jitters[ji], r.SkewUs)) {
                        EXPECT_EQ(cell.Wrong, 0) << where;
                    }
                    row << std::setw(11) << cellText(cell);
                }
                if (any) std::cout << std::left << std::setw(30) << label.str() << std::right << row.str() << "\n";
            }
        }
    }, GetParam());
    run.print();
}

INSTANTIATE_TEST_SUITE_P(LircIdentifyTable, LircIdentifyTableRows, testing::Range(size_t(0), tableFixtures().size()),
                         tableFixtureName);

namespace {

// Heavy jitter on the durations as sent, before a receiver's skew moves them:
// NEC's 560 and 1690 us spaces with 120 us taken off span 330-550 and
// 1230-1910 us, far apart, but the short ones spread by two thirds.
constexpr int32_t HeavyJitterSkews[] = {60, 120};
constexpr double HeavyJitter = 0.2;
constexpr int HeavyJitterSeeds = 8;

} // namespace

// Every fixture, once and three times, each key with several seeds (the
// default suite every fourth key): no wrong first answer, and 97 % of all
// frames named but Nokia32's, whose widths meet under this jitter.
TEST(LircIdentifyTable, HeavyJitterBeforeTheReceiversSkew) {
    TMyClientGsList lib;
    ASSERT_EQ(LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib), LibOk);
    TempDir dir;
    TableRun run;
    Cell all;
    std::cout << "Identification of lirc's signals with 20 % jitter before the receiver's skew: right % (wrong)\n"
              << std::left << std::setw(30) << "fixture x frames" << std::right;
    for (int32_t s : HeavyJitterSkews) std::cout << std::setw(11) << (std::to_string(s) + " us");
    std::cout << "\n";
    forEachFixtureSent(fullTable(), dir, [&](size_t fi, const TableFixture& f, size_t ci, int count,
                                      const std::vector<FixtureKey>& keys, const std::vector<UserStrArray>& waves) {
        const std::string label = std::string(f.Conf) + " x" + std::to_string(count);
        std::ostringstream row;
        for (size_t ki = 0; ki < std::size(HeavyJitterSkews); ++ki) {
            std::mt19937 rng(uint32_t(5003 * fi + 101 * ci + 17 * ki));
            const std::string where = label + ", skew " + std::to_string(HeavyJitterSkews[ki]);
            const Cell cell = runCell(lib, f, keys, waves, HeavyJitterSeeds, where,
                                      [&](const UserStrArray& wave) {
                                          return ReceivedCapture(wave, HeavyJitterSkews[ki], 0, HeavyJitter, rng,
                                                                 true);
                                      },
                                      run.wrongs);
            run.count(cell);
            EXPECT_EQ(cell.Wrong, 0) << where;
            if (!widthsMeetWithJitter(f)) {
                all.Right += cell.Right;
                all.Wrong += cell.Wrong;
                all.None += cell.None;
            }
            row << std::setw(11) << cellText(cell);
        }
        std::cout << std::left << std::setw(30) << label << std::right << row.str() << "\n";
    });
    run.print();
    std::cout << "all but Nokia32: " << cellText(all) << " of " << all.total() << " frames\n";
    EXPECT_GE(all.Right * 100, 97 * all.total());
}
