/*
 * Exercises the signal identifier's run of tolerance tries, from the tight main tries through the
 * fallbacks, mostly by handing IdentifySignalWith a search callback that records which try ran and
 * under what decoder settings. Some tests use a stub search to fix the outcome of each try. Others
 * wrap the real SearchProtocolsIn over a small library built with makeEntry and encodeWave, and
 * one calls IdentifySignalIn directly. The fixture swaps in a recording message-box sink and
 * resets the shared GlobalDecoder, because identification changes MaxRepeat, GapMode and
 * LeadFramesOnly and leaves some of them changed. Wave values are tenths of a microsecond, as the
 * 2.256 ms ditto space stored as -22560 shows.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "codedata/MessageBoxes.h"
#include "codedata/SignalIdentify.h"
#include "codedata/UiTexts.h"
#include "platform/AppPaths.h"
#include "support/SearchFixtures.h"
#include "support/TempDir.h"

using namespace irt;
using namespace irt::test;

namespace {

// One message box as the identifier asked for it, kept so a test can check its text, caption and
// buttons.
struct ShownBox {
    std::string text, caption;
    TMsgButtons buttons;
};

// Message-box sink that records every Show call and answers Ok without showing anything, so the
// error path runs unattended.
class RecordingBoxes : public IMessageBoxes {
public:
    TMsgAnswer Show(const std::string& Text, const std::string& Caption, TMsgButtons Buttons) override {
        shown.push_back({Text, Caption, Buttons});
        return TMsgAnswer::Ok;
    }
    std::vector<ShownBox> shown;
};

// The four tries, then the fallbacks.
std::vector<TIdentifyTry> allTries() {
    // Run order: index i of this list is the i-th try IdentifySignalWith can make, which is what
    // tryIndex and the expected call sequences count in.
    std::vector<TIdentifyTry> all(IdentifyTries.begin(), IdentifyTries.end());
    all.insert(all.end(), IdentifyFallbackTries.begin(), IdentifyFallbackTries.end());
    return all;
}

// Which try a tolerance set is (0-3 the four, from 4 the fallbacks); -1 for none.
int tryIndex(const TIdentifyTry& t) {
    // Compares the eight listed fields and not Rivals, so a rival search made with a try's
    // settings maps to that try; the first equal entry wins, so two identical sets would both
    // report the lower index.
    const std::vector<TIdentifyTry> all = allTries();
    for (size_t i = 0; i < all.size(); ++i) {
        const TIdentifyTry& k = all[i];
        if (k.MaxRepeat == t.MaxRepeat && k.SpaceTol == t.SpaceTol && k.MarkTol == t.MarkTol &&
            k.LengthTol == t.LengthTol && k.CarrierTol == t.CarrierTol && k.LeadFramesOnly == t.LeadFramesOnly &&
            k.Compare == t.Compare && k.Deskewed == t.Deskewed)
            return int(i);
    }
    return -1;
}

// The tries that run for a capture without receiver skew: all but the de-skewed one.
const size_t triesWithoutSkew = IdentifyTries.size() + IdentifyFallbackTries.size() - 1;

// Minimal result carrying only a PID and a 38 kHz carrier, enough to check which entry survives
// identification.
TMyParamsList match(const char* pid) {
    TMyParamsList r;
    r.PID = pid;
    r.Carrier = 38000;
    return r;
}

class SignalIdentifyTest : public ::testing::Test {
protected:
    // Each test starts from MaxRepeat 2 and GapMode off, so a value a test sees afterwards was set
    // by the identifier and not left by an earlier test.
    void SetUp() override {
        SetMessageBoxes(boxes);
        GlobalDecoder().MaxRepeat = 2;
        GlobalDecoder().GapMode = false;
    }
    void TearDown() override {
        // Detaches the recording sink before the fixture destroys it, and drops language texts a
        // test may have loaded from its temporary folder so later tests read their own.
        SetMessageBoxes(nullptr);
        ReleaseLangTexts();
        GlobalDecoder().MaxRepeat = 2;
        GlobalDecoder().GapMode = false;
    }

    // Identifies with the real search over Library; Tries receives the tries
    // that ran (not a search for rivals).
    TMyParamsListArr identify(TMyClientGsList& library, const UserStrArray& wave, int32_t carrier,
                              std::vector<int>& tries) {
        TMyParamsListArr results;
        // Adapter with the signature IdentifySignalWith expects; each try's tolerances and compare
        // mode are forwarded to the real search over the library.
        auto search = [&](const UserStrArray& w, int32_t c, const TIdentifyTry& t, TMyParamsListArr& r,
                          TMatchSignals& signals) {
            // Rival searches reuse a try's settings; skipping them keeps Tries a list of the tries
            // themselves, in run order.
            if (!t.Rivals) tries.push_back(tryIndex(t));
            SearchProtocolsIn(library, w, r, c, t.SpaceTol, t.MarkTol, t.LengthTol, t.CarrierTol, false, t.Compare,
                              &signals);
        };
        IdentifySignalWith(search, wave, carrier, results);
        return results;
    }

    // Shared with the global hook through SetMessageBoxes, so the sink stays alive for any box
    // shown during the test.
    std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
};

} // namespace

TEST_F(SignalIdentifyTest, WiderTolerancesOnlyWhileNothingMatched) {
    // matchingTry is the one try whose search returns a result, expectedCalls is how many searches
    // ran, and maxRepeatLeft is GlobalDecoder().MaxRepeat afterwards, which equals the MaxRepeat
    // of the last try run (3 after try 0, 1 after try 3).
    struct Case {
        int matchingTry; // -1: none matches
        int expectedCalls;
        int32_t maxRepeatLeft;
    };
    // The de-skewed try is left out: this capture shows no skew.
    const int deskewedTry = 7;
    // Guards the hard-coded index: if the try order changes, the test stops here instead of
    // checking a wrong mapping.
    ASSERT_TRUE(allTries()[deskewedTry].Deskewed);
    // Worked example: matchingTry 8 needs 8 calls, tries 0 to 6 then 8, because 7 is skipped; with
    // -1 all eleven non-deskewed tries run and the last, 11, leaves MaxRepeat 1.
    const Case cases[] = {{0, 1, 3}, {1, 2, 3}, {2, 3, 3}, {3, 4, 1}, {4, 5, 1}, {5, 6, 3},
                          {6, 7, 1}, {8, 8, 3}, {9, 9, 1}, {10, 10, 3}, {11, 11, 1}, {-1, 11, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matchingTry);
        // Reset per case, since the previous identification left GapMode on.
        GlobalDecoder().GapMode = false;
        struct Call {
            int tryIndex;
            int32_t maxRepeat;
            bool gapMode;
            bool leadFramesOnly;
        };
        std::vector<Call> calls;
        auto search = [&](const UserStrArray&, int32_t carrier, const TIdentifyTry& t, TMyParamsListArr& r,
                          TMatchSignals&) {
            EXPECT_EQ(carrier, 36000);
            // Each try starts from empty results, so nothing from an earlier try, nor the PID0009
            // entry placed below, carries over.
            EXPECT_TRUE(r.empty());
            calls.push_back({tryIndex(t), GlobalDecoder().MaxRepeat, GlobalDecoder().GapMode,
                             GlobalDecoder().LeadFramesOnly});
            if (tryIndex(t) == c.matchingTry) r.push_back(match("PID0001"));
        };
        // The stale entry must be cleared: with no match the results end empty instead of holding
        // PID0009.
        TMyParamsListArr results{match("PID0009")};
        IdentifySignalWith(search, {9000, -4500, 560}, 36000, results);

        ASSERT_EQ(int(calls.size()), c.expectedCalls);
        for (int i = 0; i < c.expectedCalls; ++i) {
            // Maps call index to try index across the skipped de-skewed try: call 7 is try 8.
            const int expected = i < deskewedTry ? i : i + 1;
            EXPECT_EQ(calls[size_t(i)].tryIndex, expected);
            // Before each search the identifier sets the decoder's MaxRepeat and LeadFramesOnly to
            // the try's values, and GapMode is on for every try.
            EXPECT_EQ(calls[size_t(i)].maxRepeat, allTries()[size_t(expected)].MaxRepeat);
            EXPECT_EQ(calls[size_t(i)].leadFramesOnly, allTries()[size_t(expected)].LeadFramesOnly);
            EXPECT_TRUE(calls[size_t(i)].gapMode);
        }
        EXPECT_EQ(results.size(), c.matchingTry < 0 ? 0u : 1u);
        // After the run GapMode stays on and LeadFramesOnly is back off, while MaxRepeat keeps the
        // last try's value.
        EXPECT_TRUE(GlobalDecoder().GapMode);
        EXPECT_FALSE(GlobalDecoder().LeadFramesOnly);
        EXPECT_EQ(GlobalDecoder().MaxRepeat, c.maxRepeatLeft);
    }
    EXPECT_TRUE(boxes->shown.empty());
}

// The five positional values fill MaxRepeat, SpaceTol, MarkTol, LengthTol and CarrierTol; the rest
// keep their defaults, so these matches also pin the four main tries to default LeadFramesOnly,
// Compare and Deskewed.
TEST_F(SignalIdentifyTest, ToleranceSetsAreThoseOfTheFourTries) {
    EXPECT_EQ(tryIndex({3, 0.15, 0.15, 0.8, 0.8}), 0);
    EXPECT_EQ(tryIndex({3, 0.3, 0.3, 0.9, 0.8}), 1);
    EXPECT_EQ(tryIndex({3, 0.4, 0.4, 0.9, 0.8}), 2);
    EXPECT_EQ(tryIndex({1, 0.3, 0.3, 0.9, 0.8}), 3);
}

// The stub offers three candidates from a single try, and only PID0045 is kept; the capture has
// 890 us half-periods at 38000 Hz, the pairing Rc5FamilyByHalfBitAndCarrier builds for PID0045,
// against 844 us for PID0044.
TEST_F(SignalIdentifyTest, FamilyIsSettledAfterTheSearch) {
    auto search = [](const UserStrArray&, int32_t, const TIdentifyTry&, TMyParamsListArr& r, TMatchSignals&) {
        r = {match("PID0044"), match("PID0045"), match("PID0001")};
    };
    TMyParamsListArr results;
    IdentifySignalWith(search, {17800, -8900, 8900, -8900, 8900, -8900}, 38000, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].PID.str(), "PID0045");
}

TEST_F(SignalIdentifyTest, AnErrorShowsTextNineteenAndGivesNoResults) {
    TempDir dir;
    // Points the program folder at the temporary directory, so the language file written next is
    // the one read.
    ScopedValue<std::string> app{AppPath, dir.folder()};
    // The text is data: its % signs must reach the box as they stand.
    dir.write("data/Language.ini", "[1]\ncon_str019=Search failed: %s %d %n\n");
    // Drops texts already loaded, so the file just written is read.
    ReleaseLangTexts();

    int calls = 0;
    auto search = [&](const UserStrArray&, int32_t, const TIdentifyTry&, TMyParamsListArr& r, TMatchSignals&) {
        ++calls;
        r.push_back(match("PID0045")); // found before the failure
        // The exception ends identification: no further try runs, and both the partial result and
        // the earlier PID0001 entry are discarded.
        throw std::runtime_error("a malformed protocol");
    };
    TMyParamsListArr results{match("PID0001")};
    IdentifySignalWith(search, {8890, -8890, 8890}, 38000, results);

    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(results.empty());
    ASSERT_EQ(boxes->shown.size(), 1u);
    // Shown verbatim, with no printf-style expansion of the text.
    EXPECT_EQ(boxes->shown[0].text, "Search failed: %s %d %n");
    EXPECT_EQ(boxes->shown[0].caption, "Error");
    EXPECT_EQ(boxes->shown[0].buttons, TMsgButtons::Ok);
    // GapMode is left on even after a failed search.
    EXPECT_TRUE(GlobalDecoder().GapMode);
}

TEST_F(SignalIdentifyTest, DurationsOffByAQuarterMatchInTheSecondTry) {
    TMyClientGsList lib;
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec(v); }));
    // One clean capture of the buildNec entry with values 0x59 and 0xA3; each case stretches or
    // shrinks every duration by its factor.
    const UserStrArray clean = encodeWave(*lib[0].View, {0x59, 0xA3});
    struct Case {
        double factor;
        int matchingTry; // -1: none
    };
    // Against the 0.15, 0.3 and 0.4 space and mark tolerances pinned above: 1.12 and 0.89 match in
    // try 0, 1.25 and 0.78 in try 1, 1.35 and 0.67 in try 2, while 1.6 and 0.5 are beyond all, so
    // every non-deskewed try runs with no result.
    const Case cases[] = {{1.0, 0}, {1.12, 0}, {0.89, 0}, {1.25, 1}, {0.78, 1},
                          {1.35, 2}, {0.67, 2}, {1.6, -1}, {0.5, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        std::vector<int> tries;
        TMyParamsListArr results = identify(lib, scaled(clean, c.factor), 38000, tries);
        if (c.matchingTry < 0) {
            EXPECT_TRUE(results.empty());
            EXPECT_EQ(tries.size(), triesWithoutSkew);
            continue;
        }
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(tries.back(), c.matchingTry);
        // The matching try is also the last to run: identification stops at the first try with a
        // result.
        EXPECT_EQ(int(tries.size()), c.matchingTry + 1);
        ASSERT_EQ(results[0].Params.size(), 2u);
        EXPECT_EQ(results[0].Params[0].Value, 0x59);
        EXPECT_EQ(results[0].Params[1].Value, 0xA3);
    }
}

TEST_F(SignalIdentifyTest, FirstFrameSetWithABrokenRepeatMatchesOnlyInTheLastTry) {
    TMyClientGsList lib;
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec(v); }));
    // Frame set with two dittos; the value third from the end is the second ditto's space.
    UserStrArray wave = encodeWave(*lib[0].View, {0x10, 0xEF}, 2);
    // The second ditto's space is 1 ms instead of 2.256 ms.
    ASSERT_EQ(wave[wave.size() - 3], -22560);
    wave[wave.size() - 3] = -10000;
    std::vector<int> tries;
    // A 1 ms space against 2.256 ms is about 56% short, beyond every tolerance; only try 3, with
    // MaxRepeat 1, stops reading before the second ditto, so it matches with one repeat.
    TMyParamsListArr results = identify(lib, wave, 38000, tries);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(tries, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(results[0].RepeatCount, 1);
    EXPECT_EQ(results[0].Params[1].Value, 0xEF);
    // The decoder keeps the matching try's MaxRepeat after identification.
    EXPECT_EQ(GlobalDecoder().MaxRepeat, 1);
}

TEST_F(SignalIdentifyTest, LearnedProtocolsAreNotSearched) {
    TMyClientGsList lib;
    // Built like the other entries but with makeEntry's extra argument 3; per the test name such
    // learned entries are not searched, so every non-deskewed try runs and none matches.
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec(v, "PID5000"); }, 3));
    const UserStrArray wave = encodeWave(*lib[0].View, {0x10, 0x20});
    std::vector<int> tries;
    EXPECT_TRUE(identify(lib, wave, 38000, tries).empty());
    EXPECT_EQ(tries.size(), triesWithoutSkew);
}

TEST_F(SignalIdentifyTest, Rc5FamilyByHalfBitAndCarrier) {
    TMyClientGsList lib;
    // Three entries that differ only in carrier and half-bit: 36000 Hz with 889 us, 38000 Hz with
    // 844 us, and 38000 Hz with 889 us.
    lib.Append(makeEntry([](TMyTeeView& v) { buildRc5(v, "PID0043", 36000, 889, 113778); }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildRc5(v, "PID0044", 38000, 844, 108032); }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildRc5(v, "PID0045", 38000, 889, 113778); }));
    struct Case {
        size_t source;
        int32_t carrier;
        const char* expected;
    };
    // The last case sends PID0043's wave at 37000 Hz, a carrier no entry has; it still resolves to
    // PID0043, and the result reports the capture's carrier, not the entry's.
    const Case cases[] = {{0, 36000, "PID0043"}, {2, 38000, "PID0045"}, {1, 38000, "PID0044"},
                          {0, 37000, "PID0043"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        UserStrArray wave = encodeWave(*lib[c.source].View, {0x05, 0x21});
        ASSERT_LT(wave[0], 0);
        wave.erase(wave.begin()); // a capture starts with the first mark
        TMyParamsListArr results;
        // Uses the library-taking entry point instead of a custom search, so the whole identifier,
        // family choice included, runs.
        IdentifySignalIn(lib, wave, c.carrier, results);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].PID.str(), c.expected);
        EXPECT_EQ(results[0].Carrier, c.carrier);
        // Params[0] is not checked; the two encoded values follow it.
        ASSERT_GE(results[0].Params.size(), 3u);
        EXPECT_EQ(results[0].Params[1].Value, 0x05);
        EXPECT_EQ(results[0].Params[2].Value, 0x21);
    }
}

namespace {

// Marks longer and spaces shorter by Skew microseconds, as receivers record them.
UserStrArray skewed(const UserStrArray& wave, int32_t skewUs) {
    // Since units are tenths of a microsecond, skewUs is scaled by 10; adding it lengthens marks
    // (positive) and shortens spaces (negative), e.g. 150 us turns a 2640 mark into 4140 and a
    // -5000 space into -3500.
    UserStrArray out;
    for (int32_t v : wave) out.push_back(v + skewUs * 10);
    return out;
}

// Drops every trailing space, not just one; a wave of spaces only becomes empty.
UserStrArray withoutGap(UserStrArray wave) {
    while (!wave.empty() && wave.back() < 0) wave.pop_back();
    return wave;
}

} // namespace

// A short key press of a protocol whose held-key repeat is another frame holds
// the first frame alone: it is found after the four tries, with repeat count 0,
// and only when nothing but the final gap follows that frame.
TEST_F(SignalIdentifyTest, FramesBeforeTheRepeatsAloneMatchAfterTheFourTries) {
    TMyClientGsList lib;
    lib.Append(makeEntry([](TMyTeeView& v) { buildNec(v); }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildJvc(v); }));
    // The first frame: the frame set with one repeat, less the repeat frame.
    auto firstFrame = [](UserStrArray wave, size_t repeatValues) {
        // Drops the repeat frame's values, then whatever spaces end the first frame, leaving it
        // ending on its stop mark.
        wave.resize(wave.size() - repeatValues);
        return withoutGap(wave);
    };
    const UserStrArray necWithDitto = encodeWave(*lib[0].View, {0x10, 0xEF}, 1);
    const UserStrArray necFrame = firstFrame(necWithDitto, 4);                             // 9024,-2256,564,-x
    const UserStrArray jvcFrame = firstFrame(encodeWave(*lib[1].View, {0x3A, 0xC5}, 1), 34); // 16 bits, stop
    // 67 values fit a lead mark and space, 32 bits as mark-space pairs and a stop mark; 35 fit the
    // same with 16 bits.
    ASSERT_EQ(necFrame.size(), 67u);
    ASSERT_EQ(jvcFrame.size(), 35u);

    struct Case {
        const char* name;
        UserStrArray wave;
        const char* pid; // nullptr: nothing
        int repeatCount;
        int matchingTry;
    };
    UserStrArray necWithGap = necFrame;
    // A long trailing gap must not stop the lone frame from matching.
    necWithGap.push_back(-400000);
    UserStrArray necThenStray = necWithGap;
    // Bursts after the gap make the capture more than a lone frame, so nothing may match.
    necThenStray.insert(necThenStray.end(), {5600, -5600, 5600});
    // 40 values end mid-data, so no frame decodes.
    UserStrArray necCut(necFrame.begin(), necFrame.begin() + 40);
    // Lone frames match in try 4 with RepeatCount 0, while the frame with its ditto still matches
    // in try 0 with RepeatCount 1, so the fallback only decides captures the main tries miss.
    const Case cases[] = {
        {"NEC frame", necFrame, "PID0001", 0, 4},
        {"NEC frame and gap", necWithGap, "PID0001", 0, 4},
        {"NEC frame and ditto", withoutGap(necWithDitto), "PID0001", 1, 0},
        {"JVC frame", jvcFrame, "PID0007", 0, 4},
        {"JVC frame 20% longer", scaled(jvcFrame, 1.2), "PID0007", 0, 4},
        {"NEC frame, a stray burst after it", necThenStray, nullptr, 0, -1},
        {"NEC frame cut short", necCut, nullptr, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> tries;
        TMyParamsListArr results = identify(lib, c.wave, 38000, tries);
        // LeadFramesOnly is reset after every identification, whichever try matched.
        EXPECT_FALSE(GlobalDecoder().LeadFramesOnly);
        if (!c.pid) {
            EXPECT_TRUE(results.empty()) << results[0].PID.str();
            continue;
        }
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].PID.str(), c.pid);
        EXPECT_EQ(results[0].RepeatCount, c.repeatCount);
        EXPECT_EQ(tries.back(), c.matchingTry);
        ASSERT_EQ(results[0].Params.size(), 2u);
        // The expected first value depends on which entry matched.
        EXPECT_EQ(results[0].Params[0].Value, c.pid == std::string("PID0001") ? 0x10 : 0x3A);
    }
}

// A receiver's skew (marks longer, spaces shorter by the same 50-150 us) on
// top of the protocols' own timing: short marks (Sharp's 264 us) and bi-phase
// half-bits are found by the fallbacks, with the right values; a signal of
// another shape is not taken for a protocol whose periods it happens to fit.
TEST_F(SignalIdentifyTest, ReceiverSkewIsTakenOutInTheFallbacks) {
    TMyClientGsList lib;
    lib.Append(makeEntry([](TMyTeeView& v) { buildSharp(v); }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildRc5(v); }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildSirc(v, 8, false, "PID0020"); }));
    lib.Append(makeEntry([](TMyTeeView& v) { buildRc6(v); }));
    // The encoded wave begins with a space, dropped as in Rc5FamilyByHalfBitAndCarrier so the
    // capture starts on a mark.
    UserStrArray rc5 = encodeWave(*lib[1].View, {0x05, 0x21});
    rc5.erase(rc5.begin()); // a capture starts with the first mark
    const UserStrArray rc6 = withoutGap(encodeWave(*lib[3].View, {0x5A, 0x3C}));
    struct Case {
        const char* name;
        UserStrArray wave;
        int32_t carrier;
        const char* pid; // nullptr: nothing
        TInt64Arr values;
    };
    // A 150 us skew turns the buildSharp entry's 264 us marks into 414 us, over half as long
    // again, while its spaces shrink by the same 150 us.
    const Case cases[] = {
        {"Sharp, 150 us", skewed(withoutGap(encodeWave(*lib[0].View, {0x11, 0x9C})), 150), 38000, "PID0008",
         {0x11, 0x9C}},
        {"RC5, 150 us", skewed(rc5, 150), 36000, "PID0043", {0x05, 0x21}},
        {"RC6, 120 us", skewed(rc6, 120), 36000, "PID0047", {0x5A, 0x3C}},
        // RC6's periods fit SIRC15's; its marks do not.
        {"RC6 as SIRC15", skewed(rc6, 120), 40000, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMyParamsListArr results;
        std::vector<int> tries;
        // This case searches a library holding only the buildSirc entry at 40000 Hz, so the one
        // candidate is the entry whose periods the wave fits.
        if (std::string(c.name) == "RC6 as SIRC15") {
            TMyClientGsList sirc;
            sirc.Append(makeEntry([](TMyTeeView& v) { buildSirc(v, 8, false, "PID0020"); }));
            results = identify(sirc, c.wave, c.carrier, tries);
        } else {
            results = identify(lib, c.wave, c.carrier, tries);
        }
        if (!c.pid) {
            EXPECT_TRUE(results.empty()) << results[0].PID.str();
            continue;
        }
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results[0].PID.str(), c.pid);
        TInt64Arr values;
        // Only params not marked OnRequest are compared with the expected values.
        for (const auto& p : results[0].Params)
            if (!p.OnRequest) values.push_back(p.Value);
        EXPECT_EQ(values, c.values);
    }
}
