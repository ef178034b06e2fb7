// Identification against the shipped protocol library: every protocol's own
// signals, with and without timing jitter, and the real codes and captures of
// the CC0 collection in tests/data/irdb-cc0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>

#include "codedata/SignalIdentify.h"
#include "lib/FlipperCodes.h"
#include "protocol/LearnedProtocol.h"
#include "support/FlipperIrFile.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

bool identifiedAs(const TMyParamsListArr& results, const std::string& pid, const TInt64Arr& values,
                  bool anyFamilyMember = false) {
    for (const auto& r : results) {
        const bool same = r.PID == pid || (anyFamilyMember && IsPid0043Family(pid) && IsPid0043Family(r.PID.view()));
        if (same && PlainValues(r.Params) == values) return true;
    }
    return false;
}

std::string describe(const TMyParamsListArr& results) {
    std::string s;
    for (const auto& r : results) {
        s += " " + r.PID.str() + "(";
        for (int64_t v : PlainValues(r.Params)) s += std::to_string(v) + ",";
        s += ")";
    }
    return s.empty() ? " nothing" : s;
}

std::string valuesText(const TInt64Arr& values) {
    std::string s;
    for (int64_t v : values) s += std::to_string(v) + ",";
    return s;
}

// A capture starts with the first mark.
UserStrArray asCaptured(UserStrArray wave) {
    while (!wave.empty() && wave.front() <= 0) wave.erase(wave.begin());
    return wave;
}

int64_t mask(int64_t v, int bits) { return bits >= 63 ? v : v & ((int64_t(1) << bits) - 1); }

} // namespace

// Random values of every shipped protocol, encoded, come back as the same
// protocol with the same values; also with every duration moved at random.
// Under jitter the three RC5 variants (889 or 844 us, 36 or 38 kHz) cannot be
// told apart, so any of them with the right values counts; and Nokia32's space
// symbols lie 167 us apart, so 20 % of 611 us reaches past the middle to 778 us:
// it is held to 10 %, where a value 10 % off may lie near enough to the next
// symbol that reading it there needs hardly more jitter than the frame shows
// elsewhere: identification may refuse such a capture (never misread it).
TEST(ShippedIdentify, EveryProtocolRoundTrips) {
    TMyClientGsList& lib = ShippedLibrary();
    ASSERT_GE(lib.size(), 20u);
    std::mt19937_64 rng(20240611);
    const double jitters[] = {0.0, 0.1, 0.2};
    std::map<double, int> tried, failed;
    std::vector<std::string> failures;
    std::map<double, int> nokiaRefused;
    for (size_t i = 0; i < lib.size(); ++i) {
        TProtocolEntry& e = lib[i];
        const std::string pid = e.View->RootRec()->PID.str();
        // Its symbols are single values: identification skips it by design.
        if (e.SingleValueSymbol) continue;
        const int32_t carrier = e.View->RootRec()->Carrier;
        for (int round = 0; round < 20; ++round) {
            TInt64Arr values;
            for (int bits : ParameterBits(e)) values.push_back(mask(int64_t(rng()), bits));
            const UserStrArray wave = asCaptured(encodeWave(*e.View, values));
            ASSERT_FALSE(wave.empty()) << pid;
            for (double j : jitters) {
                if (pid == "PID6667" && j > 0.1) continue;
                const UserStrArray w = j == 0 ? wave : jittered(wave, j, uint32_t(rng()));
                TMyParamsListArr results;
                IdentifySignalIn(lib, w, carrier, results);
                ++tried[j];
                if (identifiedAs(results, pid, values, j > 0)) continue;
                if (pid == "PID6667" && j > 0 && results.empty()) {
                    ++nokiaRefused[j];
                    continue;
                }
                ++failed[j];
                failures.push_back(pid + " jitter " + std::to_string(j) + " values " + valuesText(values) +
                                   " gave" + describe(results));
            }
        }
    }
    for (double j : jitters)
        std::cout << "jitter " << j << ": " << tried[j] - failed[j] - nokiaRefused[j] << " of " << tried[j]
                  << " identified, " << nokiaRefused[j] << " Nokia32 captures refused\n";
    // At most 12 of Nokia32's 20 captures at 10 %: a single frame seldom
    // keeps every value of 611 and 778 us well inside its own half.
    EXPECT_LE(nokiaRefused[0.1], 12);
    for (const auto& f : failures) ADD_FAILURE() << f;
}

// Every parsed code of the collection whose protocol we ship, encoded from its
// address and command bytes, is identified as that protocol with those values.
TEST(ShippedIdentify, RealCodesOfTheCollection) {
    TMyClientGsList& lib = ShippedLibrary();
    std::map<std::string, std::pair<int, int>> counts; // protocol: identified, total
    std::vector<std::string> failures;
    int notShipped = 0;
    for (const FlipperSignal& s : ReadFlipperCollection()) {
        if (s.Raw) continue;
        std::string pid;
        TInt64Arr values;
        if (!FlipperCodeToProtocol(s, pid, values)) {
            ++notShipped;
            continue;
        }
        const int32_t index = FindProtocolIndexIn(lib, pid);
        ASSERT_GE(index, 0) << pid;
        TProtocolEntry& e = lib[size_t(index)];
        ASSERT_TRUE(FitParameterValues(e, values)) << pid;

        const UserStrArray wave = asCaptured(encodeWave(*e.View, values));
        TMyParamsListArr results;
        IdentifySignalIn(lib, wave, e.View->RootRec()->Carrier, results);
        auto& [ok, total] = counts[s.Protocol];
        ++total;
        if (identifiedAs(results, pid, values))
            ++ok;
        else
            failures.push_back(s.File + " " + s.Name + " " + s.Protocol + " as " + pid + " " + valuesText(values) +
                               " gave" + describe(results));
    }
    int all = 0;
    for (const auto& [protocol, c] : counts) {
        std::cout << protocol << ": " << c.first << " of " << c.second << " identified\n";
        all += c.second;
    }
    std::cout << "parsed codes of protocols not shipped: " << notShipped << "\n";
    EXPECT_GT(all, 2500);
    for (const auto& f : failures) ADD_FAILURE() << f;
}

namespace {

// Why a capture cannot become a learned protocol; empty when it can.
std::string unlearnable(const std::vector<int32_t>& us) {
    for (size_t i = 0; i + 1 < us.size(); i += 2)
        if (us[i] >= 65536 || us[i] <= -65536) return "a mark of 65,536 us or more";
    TSSByteArray packed;
    TUnpackedPairs pairs;
    UserStrArray even(us.begin(), us.end());
    if (!even.empty() && even.back() > 0 && even.size() >= 2) even.push_back(even[1]);
    if (PackPulsePairs(even, packed) && UnpackPulsePairs(packed, pairs) && pairs.Pairs.size() < 2)
        return "fewer than two distinct pairs";
    return {};
}

} // namespace

// Every raw capture of the collection is identified, or learned (one list per
// file, as for one remote) unless the learned format cannot hold it. A learned
// protocol decodes the capture as its pair table rebuilds it; the original
// capture only when each of its pairs lies within 10 % of the first pair of its
// kind (the table groups pairs within 15 %): those are counted.
TEST(ShippedIdentify, RawCapturesAreIdentifiedOrLearned) {
    TMyClientGsList& lib = ShippedLibrary();
    int identified = 0, learnedDecodes = 0, learnedOnlyRebuilt = 0, reusedLearned = 0, notLearned = 0, total = 0;
    std::vector<std::string> failures;
    std::string file;
    TMyClientGsList learned;
    for (const FlipperSignal& s : ReadFlipperCollection()) {
        if (!s.Raw) continue;
        if (s.File != file) {
            FreeProtocolList(learned);
            file = s.File;
        }
        ++total;
        UserStrArray wave;
        // Tenths of a microsecond; a capture of more than 214 s is held at the limit.
        for (int32_t v : s.Data)
            wave.push_back(int32_t(std::clamp<int64_t>(int64_t(v) * 10, INT32_MIN, INT32_MAX)));
        TMyParamsListArr results;
        IdentifySignalIn(lib, wave, s.Frequency, results);
        if (!results.empty()) {
            ++identified;
            continue;
        }
        const size_t before = learned.size();
        TInt64Arr values;
        const int32_t index = LearnProtocol(wave, s.Frequency, learned, values);
        if (index < 0) {
            ++notLearned;
            const std::string reason = unlearnable(s.Data);
            std::cout << s.File << " " << s.Name << ": not learned, " << (reason.empty() ? "?" : reason) << "\n";
            if (reason.empty())
                failures.push_back(s.File + " " + s.Name + ": not learned" +
                                   (learned.size() > before ? ", the built protocol does not decode it" : ""));
            continue;
        }
        if (size_t(index) < before) ++reusedLearned;
        TInt64Arr again;
        if (DecodeWithEntry(wave, learned[size_t(index)], again, s.Frequency))
            ++learnedDecodes;
        else
            ++learnedOnlyRebuilt;
    }
    std::cout << "raw captures: " << total << ", identified " << identified << ", learned " << total - identified - notLearned
              << " (" << reusedLearned << " by a protocol learned before; the original capture decodes with "
              << learnedDecodes << ", only as rebuilt from the pair table with " << learnedOnlyRebuilt
              << "), not learned " << notLearned << "\n";
    EXPECT_GT(total, 600);
    for (const auto& f : failures) ADD_FAILURE() << f;
}
