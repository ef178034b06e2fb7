/*
 * Tests the search helpers without any window: the shipped search key table, the rule that matches
 * stored user values to 32-bit code values, candidate filtering over factory and user records, the
 * codes taken for each search key, and the sending search's step and button decisions. It also
 * tests the choice among learned results. SearchFilterTest loads the shipped protocols and empties
 * the global KeyAliases before each test. A test that fills KeyAliases empties it again at its
 * end, so aliases cannot leak into later matches.
 */
#include <gtest/gtest.h>

#include "codedata/KeyAliases.h"
#include "ui/UiFixtures.h"
#include "ui/search/SearchKeys.h"
#include "ui/search/SearchSteps.h"

namespace irt::test {
namespace {

TEST(SearchKeysTest, KeyTableAsShipped) {
    // Pins a few entries by position; the filter and code tests below rely on entry 1 having key
    // id 24.
    ASSERT_EQ(SearchKeyTable.size(), 20u);
    EXPECT_EQ(SearchKeyTable[0].Name, "POWER");
    EXPECT_EQ(SearchKeyTable[1].KeyId, 24);
    EXPECT_EQ(SearchKeyTable[7].Name, "CH-");
    EXPECT_EQ(SearchKeyTable[7].KeyId, 29);
    EXPECT_EQ(SearchKeyTable[19].KeyId, 15);
    for (const TSearchKey& k : SearchKeyTable) EXPECT_TRUE(k.SecondName.empty());
}

// A user value with the top bit set matches its own code whether the file holds
// it zero-extended or sign-extended; a value wider than 32 bits holds no code.
TEST(SearchKeysTest, OneWideningRuleForStoredUserValues) {
    struct Case {
        int64_t stored;
        int32_t code;
        bool match;
    };
    // For example, 4294967295 is 0xFFFFFFFF held zero-extended, and -1 is the same bits
    // sign-extended, so both match code -1. 0x1FFFFFFFF needs 33 bits and -2147483649 is below
    // INT32_MIN, so neither matches.
    for (const Case& c : std::initializer_list<Case>{{4294967295LL, -1, true},
                                                     {-1, -1, true},
                                                     {0x80000000LL, INT32_MIN, true},
                                                     {-2147483648LL, INT32_MIN, true},
                                                     {0x1FFFFFFFFLL, -1, false},
                                                     {-4294967297LL, -1, false},
                                                     {-2147483649LL, INT32_MAX, false},
                                                     {5, 5, true},
                                                     {5, 6, false}}) {
        EXPECT_EQ(StoredValueMatchesCode(c.stored, c.code), c.match) << c.stored << " vs " << c.code;
        // CodeValueOfStored is only checked on matching cases, where the stored value must narrow
        // back to exactly the code.
        if (c.match) {
            EXPECT_EQ(CodeValueOfStored(c.stored), c.code);
        }
    }
}

class SearchFilterTest : public ::testing::Test {
protected:
    // nec is PID0001's index in the loaded library; every code() built below is a two-value code
    // in that group.
    void SetUp() override {
        LoadShippedProtocols();
        nec = FindProtocolIndex("PID0001");
        ASSERT_GE(nec, 0);
        KeyAliases = {};
    }
    TBtnCodeRec code(int32_t d, int32_t f) const {
        TBtnCodeRec c;
        c.GroupIndex = nec;
        c.ValueCount = 2;
        c.Values[0] = d;
        c.Values[1] = f;
        return c;
    }
    // Factory items hold unsigned 32-bit values while user keys hold 64-bit params, which is why
    // user matching needs the widening rule.
    static TRemoteKeyData factoryKey(const char* pid, uint8_t id, uint32_t d, uint32_t f) {
        TRemoteKeyData k;
        k.PID = pid;
        k.KeyId = id;
        k.Values[0] = d;
        k.Values[1] = f;
        return k;
    }
    static TFileMyKey userKey(const char* name, const char* pid, int64_t d, int64_t f) {
        TFileMyKey k;
        k.KeyName = name;
        k.PID = pid;
        k.Params[0] = d;
        k.Params[1] = f;
        return k;
    }
    TPicCheckedKeyInfo power(TBtnCodeRec c) const { return {"POWER", 0, c}; }
    int32_t nec = -1;
};

TEST_F(SearchFilterTest, FactoryCandidatesByPower) {
    TLFURmtorKeyDataItemsGroupS groups(3);
    groups[0].RemoteId = 10, groups[0].Keys = {factoryKey("PID0001", 0, 4, 8)};
    groups[1].RemoteId = 11, groups[1].Keys = {factoryKey("PID0001", 0, 4, 9), factoryKey("PID0001", 9, 4, 8)};
    groups[2].RemoteId = 12, groups[2].Keys = {factoryKey("PID0001", 9, 4, 8), factoryKey("PID0001", 0, 4, 8)};
    TSCStructs c{{0, 10, true}, {0, 11, true}, {1, 12, true}, {0, 99, true}};
    TSearchSource src{SearchSourceFactory, &groups, nullptr, &ProtocolLibrary};
    FilterCandidates(c, {}, src);
    EXPECT_EQ(ResultLines(c, SearchSourceFactory).size(), 4u) << "no key confirmed: every candidate";
    // Remote 10 has key 0 at (4,8) and passes, and remote 12 passes too although its key 0 is its
    // second item. Remote 11 has (4,9) and fails. Id 99 has no group and fails.
    FilterCandidates(c, {power(code(4, 8))}, src);
    std::vector<TResultLine> lines = ResultLines(c, SearchSourceFactory);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Candidate, 0);
    EXPECT_EQ(lines[1].Candidate, 2);
    EXPECT_EQ(lines[1].Text[0], '1');
    // A remote without an item for the key id fails; the PID's letter case counts.
    groups[0].Keys = {factoryKey("pid0001", 0, 4, 8)};
    // Lower-casing remote 10's PID fails it. MUTE (id 9) at (4,8) exists only in remote 12, so it
    // alone remains.
    FilterCandidates(c, {power(code(4, 8)), {"MUTE", 9, code(4, 8)}}, src);
    EXPECT_EQ(ResultLines(c, SearchSourceFactory).size(), 1u);
    EXPECT_TRUE(c[2].Passes);
}

TEST_F(SearchFilterTest, UserCandidatesByNameAliasAndWidenedValues) {
    TFileMyDataItems items(4);
    items[0].Number = "1", items[0].Keys = {userKey("Power", "PID0001", 4, 4294967295LL)};
    items[1].Number = "2", items[1].Keys = {userKey("POWER", "PID0001", 4, -1)};
    items[2].Number = "3", items[2].Keys = {userKey("POWER", "Pid0001", 4, -1)};
    items[3].Number = "4", items[3].Keys = {userKey("STANDBY", "PID0001", 4, -1)};
    KeyAliases.push_back({});
    KeyAliases.back().Names[0] = "POWER";
    KeyAliases.back().Names[1] = "STANDBY";
    // The first field indexes items; index 9 lies past the four records.
    TSCStructs c{{0, 1, true}, {1, 2, true}, {2, 3, true}, {3, 4, true}, {9, 10, true}};
    TSearchSource src{SearchSourceUser, nullptr, &items, &ProtocolLibrary};
    // Record 1 passes although its key is named "Power", so the name compare ignores case here.
    FilterCandidates(c, {power(code(4, -1))}, src);
    EXPECT_TRUE(c[0].Passes);
    EXPECT_TRUE(c[1].Passes) << "a sign-extended stored value matches its own code";
    EXPECT_FALSE(c[2].Passes) << "the stored PID differs in letter case";
    EXPECT_TRUE(c[3].Passes) << "stored under an alias";
    EXPECT_FALSE(c[4].Passes) << "beyond the records";
    // Passing lines are records 0, 1 and 3; the third line shows record 3's Number "4" as "M4".
    EXPECT_EQ(ResultLines(c, SearchSourceUser)[2].Text, "M4");
    KeyAliases = {};
}

TEST_F(SearchFilterTest, CandidateCodesForTheSearchKeys) {
    TLFURmtorKeyDataItems items{factoryKey("PIDXXXX", 0, 1, 1), factoryKey("PID0001", 0, 4, 0xF7),
                                factoryKey("PID0001", 24, 4, 2)};
    // The PIDXXXX item is skipped because the library lacks it, so the POWER code comes from the
    // second item. Key id 24 fills slot 1.
    TSearchCodes codes = CodesFromFactory(items, ProtocolLibrary);
    EXPECT_EQ(codes[0], code(4, 0xF7)) << "the first item whose PID the library holds";
    EXPECT_EQ(codes[1], code(4, 2));
    EXPECT_EQ(codes[2].GroupIndex, -1) << "no item for AV: the key stays grey";
    TFileMyData rec;
    rec.Keys = {userKey("vol+", "PID0001 ", 3, -2), userKey("MUTE", "PIDXXXX", 3, 3)};
    // "vol+" lands in slot 4 despite case and the trailing blank in its PID. MUTE's unknown PID
    // leaves slot 3 grey.
    codes = CodesFromUser(rec, ProtocolLibrary);
    EXPECT_EQ(codes[4], code(3, -2)) << "name case ignored, PID trimmed";
    EXPECT_EQ(codes[3].GroupIndex, -1);
}

TEST(SearchStepsTest, SendingSearchStepping) {
    struct Case {
        int32_t lines, selected;
        bool device;
        int64_t since;
        int32_t interval;
        TRushStep step;
    };
    // Each case is lines, selected, device, ms since the last send, interval, and expected step.
    // For example, selected 1 with 10 ms of a 4000 ms interval waits. Selected 2 of 3 lines stops
    // at the last line, and no lines or no device stop as well.
    for (const Case& c : std::initializer_list<Case>{{3, 0, true, 4000, 4000, TRushStep::Send},
                                                     {3, 1, true, 10, 4000, TRushStep::Wait},
                                                     {3, 1, true, 4000, 4000, TRushStep::Send},
                                                     {3, 2, true, 9000, 4000, TRushStep::Stop},
                                                     {0, -1, true, 9000, 4000, TRushStep::Stop},
                                                     {3, 0, false, 9000, 4000, TRushStep::Stop}})
        EXPECT_EQ(RushStepDecision(c.lines, c.selected, c.device, c.since, c.interval), c.step)
            << c.lines << "/" << c.selected << "/" << c.device << "/" << c.since;
    // A 4000 ms interval ticks every 500 ms, while a 50 ms interval ticks every 50 ms.
    EXPECT_EQ(RushTickMs(4000), 500);
    EXPECT_EQ(RushTickMs(50), 50);
}

TEST(SearchStepsTest, SendingSearchActions) {
    struct Case {
        TRushState s;
        TRushActions a;
    };
    //                            check  next  prior auto  stop  editing
    for (const Case& c : std::initializer_list<Case>{
             {{3, 0, true, true, false}, {true, true, false, true, false, true}},
             {{3, 2, true, false, false}, {false, false, true, false, false, true}},
             {{3, 1, true, true, true}, {false, false, false, false, true, false}},
             {{0, -1, false, false, false}, {false, false, false, false, false, true}}})
        EXPECT_EQ(RushActionStates(c.s), c.a) << c.s.LineCount << "/" << c.s.Selected;
}

TEST(SearchStepsTest, LearnedResultChoice) {
    TMyParamsListArr r(3);
    r[0].LibIndex = 5, r[0].PID = "PID0043";
    r[1].LibIndex = 6, r[1].PID = "PID0045";
    r[2].LibIndex = 7, r[2].PID = "PID0001";
    // A predicate accepting library index 7 picks entry 2. With no acceptance PID0045 is taken,
    // and without it entry 0. An empty list gives -1.
    EXPECT_EQ(ChooseLearnedResult(r, [](int32_t i) { return i == 7; }), 2);
    EXPECT_EQ(ChooseLearnedResult(r, [](int32_t) { return false; }), 1);
    r[1].PID = "PID0046";
    EXPECT_EQ(ChooseLearnedResult(r, [](int32_t) { return false; }), 0);
    EXPECT_EQ(ChooseLearnedResult(TMyParamsListArr{}, [](int32_t) { return true; }), -1);
    TMyParamsList m;
    m.LibIndex = 3;
    m.Params = {{1, "D", 0xFFFFFFFFLL, 8, false}, {2, "T", 1, 1, true}, {3, "F", 7, 8, false}};
    // Param T carries the true flag and is left out, so only D and F become values. D's 0xFFFFFFFF
    // narrows to -1, and GroupIndex comes from LibIndex.
    TBtnCodeRec code = CodeOfMatch(m);
    EXPECT_EQ(code.GroupIndex, 3);
    EXPECT_EQ(code.ValueCount, 2);
    EXPECT_EQ(code.Values[0], -1);
    EXPECT_EQ(code.Values[1], 7);
}

} // namespace
} // namespace irt::test
