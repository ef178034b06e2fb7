/*
 * Tests carrier filtering, resolution of the PID0043 family, and the library search and
 * single-protocol match run over fixture protocols encoded into waves. The search and the match
 * read the global decoder's MaxRepeat and GapMode, so DecoderSettings sets them for one scope and
 * restores 2 and false afterwards; the tests also check that the calls leave the caller's values
 * in place. Results come back in library order and share one match time per search. The last flag
 * changes what comes back: in a search it limits the entries tried, and in a match it gives a
 * single item with LibIndex -1.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "protocol/PulseCompare.h"
#include "protocol/SignalSearch.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

// A prior result carrying one parameter F with the given value, so a test can tell which entry
// survived and can see stale results being cleared.
TMyParamsList result(const char* pid, int32_t carrier = 38000, int64_t value = 0) {
    TMyParamsList r;
    r.PID = pid;
    r.Carrier = carrier;
    r.Params.push_back({0, "F", value, 6, false});
    r.Wave = {1, -2, 3};
    return r;
}

// Keeps the PIDs in order, so comparisons check order as well as membership.
std::vector<std::string> pids(const TMyParamsListArr& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.PID.str());
    return out;
}

// Six leading durations whose mean (a duration above 1.2 ms counting twice) is Mean.
UserStrArray leadingWave(int32_t mean) { return {2 * mean, -mean, mean, -mean, mean, -mean, 99999}; }

// Restoring in the destructor keeps one test's decoder settings from reaching the next, even when
// an ASSERT leaves the test early.
struct DecoderSettings {
    DecoderSettings(int32_t maxRepeat, bool gapMode) {
        GlobalDecoder().MaxRepeat = maxRepeat;
        GlobalDecoder().GapMode = gapMode;
    }
    ~DecoderSettings() {
        GlobalDecoder().MaxRepeat = 2;
        GlobalDecoder().GapMode = false;
    }
};

// A protocol whose symbols are single values (a space for 0, a mark for 1).
void buildSingleValue(TMyTeeView& v) {
    // The symbol list {"-1", "1"} gives each symbol a single duration, which the entry's facts
    // report as SingleValueSymbol.
    setRoot(v, "PID0292", "PCTV", 38000, 832, {"-1", "1"}, 1);
    auto* f = addFrame(v, 0, "Data", 0, false);
    lit(v, f, 0, "1664,-6656,832");
    par(v, f, 1, "D", 8);
    par(v, f, 2, "F", 8);
    lit(v, f, 3, "1664,-100000");
}

// An entry that cannot be encoded: its data element has no digit count.
TProtocolEntry unusableEntry() {
    TProtocolEntry e = makeEntry([](TMyTeeView& v) { buildNec(v, "PID0099"); });
    // A non-numeric duration makes the element unencodable; DeriveEntryFacts is run again so the
    // facts follow the change.
    e.View->Frame(0)->GetChild(1)->ElementRec()->Durations = "eight";
    DeriveEntryFacts(e);
    return e;
}

} // namespace

// At 38000 with tolerance 0.8, protocols from 7600 to 68400 pass (38000 × 0.2 and × 1.8). A
// measured carrier below 1000 admits protocols from 0 to 1000, a protocol below 1000 never passes
// a measured 1000 or more, and -1 admits everything.
TEST(CarrierFilter, MeasuredCarrierIsTheReference) {
    struct Case {
        int32_t measured, protocol;
        double tol;
        bool passes;
    };
    const Case cases[] = {
        {38000, 7600, 0.8, true},   {38000, 68400, 0.8, true},  {38000, 7599, 0.8, false},
        {38000, 68401, 0.8, false}, {38000, 0, 0.8, false},     {38000, 1000, 0.8, false},
        {2000, 1000, 0.8, true},    {2000, 999, 0.8, false},    {36000, 38000, 0.2, true},
        {500, 1000, 0.8, true},     {500, 0, 0.8, true},        {500, 1001, 0.8, false},
        {1000, 1000, 0.8, true},    {1000, 38000, 0.8, false},  {-1, 0, 0.8, true},
        {-1, 38000, 0.8, true},     {-1, -5, 0.8, true},        {500, -1, 0.8, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CarrierFilterPasses(c.measured, c.protocol, c.tol), c.passes)
            << c.measured << " against " << c.protocol;
}

// Sweeping protocol carriers in steps of 97 checks that the prebuilt filter and the one-off call
// both agree with WithinTolerance applied on both sides, including tolerances of 0 and 2500.
TEST(CarrierFilter, WorkedOutOnceItAgreesWithTheToleranceRule) {
    for (int32_t measured : {1001, 2000, 36000, 37917, 38000, 56000, 455000})
        for (double tol : {0.8, 0.3, 0.2, 0.15, 0.125, 0.0, 1.0, 2500.0}) {
            const TCarrierFilter filter(measured, tol);
            for (int32_t e = 1000; e <= 1000000; e += 97) {
                const bool rule = WithinTolerance(e, measured, float(tol), float(tol));
                ASSERT_EQ(filter.Passes(e), rule) << measured << " " << tol << " " << e;
                ASSERT_EQ(CarrierFilterPasses(measured, e, tol), rule);
            }
        }
}

// The mean of the leading durations and the carrier choose the member: 8900 at 38000 keeps
// PID0045, 8890 at 36 or 37 kHz or unmeasured keeps PID0043, and 8440 keeps PID0044. Non-family
// results are dropped, a list with no member is left alone, and where the chosen member is absent
// PID0044 is kept.
TEST(ResolvePid0043Family, KeepsTheMemberThatTimingAndCarrierPointTo) {
    struct Case {
        const char* what;
        std::vector<const char*> found;
        int32_t mean;
        int32_t carrier;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"889 us above 37 kHz", {"PID0001", "PID0044", "PID0045"}, 8900, 38000, {"PID0045"}},
        {"equally far from both", {"PID0001", "PID0044", "PID0045"}, 8665, 38000, {"PID0044"}},
        {"844 us", {"PID0045", "PID0044", "PID0043"}, 8440, 38000, {"PID0044"}},
        {"889 us at 36 kHz", {"PID0045", "PID0043"}, 8890, 36000, {"PID0043"}},
        {"889 us at 37 kHz", {"PID0045", "PID0043"}, 8890, 37000, {"PID0043"}},
        {"chosen member absent", {"PID0001", "PID0044", "PID0045"}, 8890, 36000, {"PID0044"}},
        {"letter case ignored", {"pid0045", "PID0043"}, 8900, 38000, {"pid0045"}},
        {"not measured", {"PID0045", "PID0043"}, 8890, -1, {"PID0043"}},
        {"no family member", {"PID0001", "PID0002", "PID0046"}, 8890, 38000, {"PID0001", "PID0002", "PID0046"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMyParamsListArr results;
        int64_t n = 0;
        for (const char* pid : c.found) results.push_back(result(pid, c.carrier, n++));
        ResolvePid0043Family(leadingWave(c.mean), results);
        EXPECT_EQ(pids(results), c.kept);
    }
}

// The kept result is the member's whole record, with its segments, wave and library index, not a
// rebuilt one.
TEST(ResolvePid0043Family, KeptMatchIsAWholeCopy) {
    TMyParamsListArr results{result("PID0001", 38000, 1), result("PID0044", 38000, 2), result("PID0045", 38000, 3)};
    results[2].Segments.push_back({0, 5, 1, 2, "D", 7, 5});
    results[2].Wave = {10, -20};
    results[2].LibIndex = 44;
    ResolvePid0043Family(leadingWave(8890), results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].LibIndex, 44);
    EXPECT_EQ(results[0].Params[0].Value, 3);
    EXPECT_EQ(results[0].Segments.size(), 1u);
    EXPECT_EQ(results[0].Wave, (UserStrArray{10, -20}));
}

TEST(ResolvePid0043Family, LongDurationsCountTwiceInTheMean) {
    // 17,780 + five of 8,890: with the long one counted twice the mean is 8,890.
    UserStrArray wave{17780, -8890, 8890, -8890, 8890, -8890};
    TMyParamsListArr results{result("PID0044"), result("PID0045")};
    ResolvePid0043Family(wave, results);
    EXPECT_EQ(pids(results), std::vector<std::string>{"PID0045"});
    // Counted once it would be 10,371 and give PID0044; fewer than six values are all used.
    TMyParamsListArr short3{result("PID0044"), result("PID0045")};
    // With only three values, all of them form the mean of 8900, which again points to PID0045.
    ResolvePid0043Family({8900, -8900, 8900}, short3);
    EXPECT_EQ(pids(short3), std::vector<std::string>{"PID0045"});
}

TEST(IsPid0043Family, ThreePidsInAnyCase) {
    EXPECT_TRUE(IsPid0043Family("PID0043"));
    EXPECT_TRUE(IsPid0043Family("pid0044"));
    EXPECT_TRUE(IsPid0043Family("Pid0045"));
    EXPECT_FALSE(IsPid0043Family("PID0046"));
    EXPECT_FALSE(IsPid0043Family("PID004"));
    EXPECT_FALSE(IsPid0043Family(""));
}

// 25569 is the day count at the Unix epoch on this scale, so subtracting it should give the Unix
// time in days, within one day.
TEST(NowAsDateTime, DaysSinceTheEndOf1899) {
    const double unixDays = double(std::time(nullptr)) / 86400.0;
    EXPECT_NEAR(NowAsDateTime() - 25569.0, unixDays, 1.0);
}

TEST(MatchProtocol, CarrierRejectionAndFailureItems) {
    TMyClientGsList lib;
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec(v); }));
    const UserStrArray garbage{5000, -5000, 5000, -5000};
    TMyParamsListArr results{result("PID0001")};

    // At 56 kHz with tolerance 0.2 the only protocol, at 38 kHz, is rejected: false, results
    // cleared. Index 1 lies beyond the one-entry library, also false.
    EXPECT_FALSE(MatchProtocolIn(lib, garbage, results, 56000, 0.15, 0.15, 0.8, 0.2, 0, true));
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(MatchProtocolIn(lib, garbage, results, 38000, 0.15, 0.15, 0.8, 0.2, 1, true)); // no such entry
    EXPECT_TRUE(results.empty());

    // The carrier passes but the garbage does not decode: true with no results, and with the last
    // flag set one failure item with empty PID and name and zero carrier and time.
    EXPECT_TRUE(MatchProtocolIn(lib, garbage, results, 38000, 0.15, 0.15, 0.8, 0.2, 0, false));
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(MatchProtocolIn(lib, garbage, results, 38000, 0.15, 0.15, 0.8, 0.2, 0, true));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].LibIndex, -1);
    EXPECT_TRUE(results[0].PID.empty());
    EXPECT_TRUE(results[0].Name.empty());
    EXPECT_EQ(results[0].Carrier, 0);
    EXPECT_EQ(results[0].MatchTime, 0);
}

TEST(SearchProtocols, LearnedKindsOnALibraryWithoutLearnedProtocols) {
    TMyClientGsList lib;
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec(v); }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec2(v); }, 2));
    DecoderSettings s(3, true);
    const UserStrArray wave = encodeWave(*lib[0].View, {0x04, 0x08});
    TMyParamsListArr results{result("PID0001")};
    // Returns 1 yet leaves no results: with the flag set neither NEC entry is among those
    // searched.
    EXPECT_EQ(SearchProtocolsIn(lib, wave, results, 38000, 0.15, 0.15, 0.8, 0.8, true), 1);
    EXPECT_TRUE(results.empty());
}

TEST(SearchProtocols, FindsEveryDecodingProtocolInLibraryOrder) {
    TMyClientGsList lib;
    lib.Append(makeEntry([](TMyTeeView& v) { buildSirc(v); }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec(v, "PID0001"); }));
    lib.Append(makeEntry([](TMyTeeView& v) {
        buildNec(v, "PID0051");
        v.RootRec()->Name = "NEC with a name longer than eighteen";
    }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec(v, "PID5000"); }, 3));
    lib.Append(unusableEntry());
    DecoderSettings s(3, true);
    // Encoding with a repeat of 2 is what makes RepeatCount 2 below.
    const UserStrArray wave = encodeWave(*lib[1].View, {0x04, 0x08}, 2);
    const double before = NowAsDateTime();

    TMyParamsListArr results;
    // Both NEC entries decode while SIRC does not, and the unusable entry is passed over without
    // failing the search. Names are cut to 18 characters, and search results carry no segments or
    // wave.
    EXPECT_EQ(SearchProtocolsIn(lib, wave, results, 38000, 0.15, 0.15, 0.8, 0.8, false), 1);
    ASSERT_EQ(pids(results), (std::vector<std::string>{"PID0001", "PID0051"}));
    const TMyParamsList& r = results[0];
    EXPECT_EQ(r.LibIndex, 1);
    EXPECT_EQ(r.Name.str(), "NEC");
    EXPECT_EQ(results[1].Name.str(), "NEC with a name lo");
    EXPECT_EQ(r.Carrier, 38000);
    EXPECT_EQ(r.RepeatCount, 2);
    EXPECT_GE(r.MatchTime, before);
    EXPECT_EQ(r.MatchTime, results[1].MatchTime); // one time for the whole search
    ASSERT_EQ(r.Params.size(), 2u);
    EXPECT_EQ(r.Params[0].Value, 0x04);
    EXPECT_EQ(r.Params[1].Value, 0x08);
    EXPECT_EQ(r.Params[1].DigitCount, 8);
    EXPECT_TRUE(r.Segments.empty());
    EXPECT_TRUE(r.Wave.empty());

    // With the flag set only the PID5000 entry, at index 3, is searched and found.
    SearchProtocolsIn(lib, wave, results, 38000, 0.15, 0.15, 0.8, 0.8, true);
    EXPECT_EQ(pids(results), std::vector<std::string>{"PID5000"});
    EXPECT_EQ(results[0].LibIndex, 3);

    // Carrier 0.8 around 56 kHz still admits 38 kHz protocols; 0.2 does not.
    SearchProtocolsIn(lib, wave, results, 56000, 0.15, 0.15, 0.8, 0.2, false);
    EXPECT_TRUE(results.empty());
    SearchProtocolsIn(lib, wave, results, 56000, 0.15, 0.15, 0.8, 0.8, false);
    EXPECT_EQ(results.size(), 2u);
    // The decoder's settings are the caller's.
    EXPECT_EQ(GlobalDecoder().MaxRepeat, 3);
    EXPECT_TRUE(GlobalDecoder().GapMode);
}

TEST(SearchProtocols, GapModeSkipsSingleValueSymbols) {
    TMyClientGsList lib;
    lib.Append(makeEntry(buildSingleValue));
    ASSERT_TRUE(lib[0].SingleValueSymbol);
    const UserStrArray wave = encodeWave(*lib[0].View, {0x5A, 0x3C});
    TMyParamsListArr results;
    {
        // With GapMode off the single-value protocol is tried and found; with it on it is not
        // tried at all.
        DecoderSettings s(1, false);
        SearchProtocolsIn(lib, wave, results, 38000, 0.15, 0.15, 0.8, 0.8, false);
        EXPECT_EQ(pids(results), std::vector<std::string>{"PID0292"});
    }
    {
        DecoderSettings s(1, true);
        SearchProtocolsIn(lib, wave, results, 38000, 0.15, 0.15, 0.8, 0.8, false);
        EXPECT_TRUE(results.empty());
    }
}

TEST(SearchProtocols, SignalsWithoutCarrierAreDecodedOnPeriods) {
    TMyClientGsList lib;
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec2(v, "PID0090", 0); }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec2(v, "PID0002", 38000); }));
    DecoderSettings s(3, true);
    const UserStrArray wave = encodeWave(*lib[0].View, {0x10, 0x20});
    TMyParamsListArr results;

    // A measured 500 Hz counts as no carrier: only the carrier-0 PID0090 passes the filter, and
    // the wave is decoded from its periods.
    SearchProtocolsIn(lib, wave, results, 500, 0.15, 0.15, 0.8, 0.8, false);
    EXPECT_EQ(pids(results), std::vector<std::string>{"PID0090"});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Params[1].Value, 0x20);
    // At 1000 Hz only protocols without carrier are tried, but no period list is made.
    SearchProtocolsIn(lib, wave, results, 1000, 0.15, 0.15, 0.8, 0.8, false);
    EXPECT_TRUE(results.empty());
    // Not measured: every protocol is tried, each in its own way.
    SearchProtocolsIn(lib, wave, results, -1, 0.15, 0.15, 0.8, 0.8, false);
    EXPECT_EQ(pids(results), (std::vector<std::string>{"PID0090", "PID0002"}));
}

TEST(CapturePeriods, OnlyForSignalsWithoutAMeasuredOrARealCarrier) {
    const UserStrArray wave = {500, -500, 600, -600, 700};
    // Periods pair each mark with the following space, so 500 and -500 give 1000; they are made
    // only for -1 and 0 to 999, never for -2 or 1000 and above.
    for (int32_t carrier : {-1, 0, 500, 999}) EXPECT_EQ(CapturePeriods(wave, carrier), (UserStrArray{1000, 1200})) << carrier;
    for (int32_t carrier : {-2, 1000, 38000}) EXPECT_TRUE(CapturePeriods(wave, carrier).empty()) << carrier;
}

TEST(MatchProtocol, DecodesWithTheOneProtocol) {
    TMyClientGsList lib;
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec(v); }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildSingleValue(v); }));
    DecoderSettings s(3, true);
    TMyParamsListArr results;
    // MatchProtocol does not skip single-value symbols.
    const UserStrArray pctv = encodeWave(*lib[1].View, {0x12, 0x34});
    // Matching entry 1 directly decodes the single-value protocol even with GapMode on, and sets a
    // match time.
    EXPECT_TRUE(MatchProtocolIn(lib, pctv, results, 38000, 0.15, 0.15, 0.8, 0.8, 1, false));
    ASSERT_EQ(pids(results), std::vector<std::string>{"PID0292"});
    EXPECT_EQ(results[0].LibIndex, 1);
    EXPECT_EQ(results[0].Params[0].Value, 0x12);
    EXPECT_GT(results[0].MatchTime, 0);

    // With the flag set the result is one item with LibIndex -1, even though the wave decodes.
    EXPECT_TRUE(MatchProtocolIn(lib, pctv, results, 38000, 0.15, 0.15, 0.8, 0.8, 0, true));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].LibIndex, -1);
    EXPECT_EQ(GlobalDecoder().MaxRepeat, 3);
    EXPECT_TRUE(GlobalDecoder().GapMode);
}
