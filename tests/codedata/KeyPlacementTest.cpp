#include <gtest/gtest.h>

#include "CodedataFixtures.h"
#include "codedata/KeyPlacement.h"

using namespace irt;
using namespace irt::test;

namespace {

struct K {
    const char* name;
    int32_t keyId = -1;
    int raw = -1; // number of raw durations; -1: a protocol key
};

_TPX_Keys makeKeys(const std::vector<K>& specs) {
    _TPX_Keys keys;
    for (const K& s : specs) {
        _TPX_Key k;
        k.KeyName = s.name;
        k.KeyId = s.keyId;
        k.Assigned = true; // placement must reset it
        if (s.raw < 0) {
            k.ProtocolIndex = 0;
        } else {
            k.RawWave.Carrier = 36000;
            k.RawWave.Durations.assign(s.raw, 500);
        }
        keys.push_back(k);
    }
    return keys;
}

TKeyNameAliases aliasItem(uint8_t keyIndex, std::vector<const char*> names) {
    TKeyNameAliases a;
    a.KeyIndex = keyIndex;
    for (size_t i = 0; i < names.size(); ++i) a.Names[i] = names[i];
    return a;
}

// Slots: 0 POWER, 1 MUTE, 2 MACRO (macro key), 3 VOL+, 4 VOL-, 5 CH+, 6 OK, 7 EJECT.
class Placement : public ::testing::Test {
protected:
    void SetUp() override {
        InstallCatalog({{"PID0001", "NEC"}});
        info.ApplyModelFrame(MakeModel(1, "Test", 0, {"TV", "DVD"},
                                       {{"POWER", 1, 0},
                                        {"MUTE", 2, 1},
                                        {"MACRO", 3, 60, 0, MacroKeyType},
                                        {"VOL+", 4, 14},
                                        {"VOL-", 5, 15},
                                        {"CH+", 6, 16},
                                        {"OK", 7, 22},
                                        {"EJECT", 8, 40}}));
        // Alias item i belongs to slot i, except that CH+ has its item at 9.
        KeyAliases = {aliasItem(0, {"POWER", "STANDBY"}), aliasItem(1, {"MUTE"}),      aliasItem(60, {"MACRO", "M1"}),
                      aliasItem(14, {"VOL+", "VOLUME UP"}), aliasItem(15, {"VOL-"}),    aliasItem(16, {"X"}),
                      aliasItem(22, {"OK", "ENTER"}),       aliasItem(40, {"EJECT"}),   aliasItem(70, {"Y"}),
                      aliasItem(16, {"CH+", "P+"})};
        KeyNameSets = {{"TV", std::vector<std::string>(86)}, {"DVD", std::vector<std::string>(86)}};
        KeyNameSets[1].Names[40] = "OPEN/CLOSE";
        KeyNameSets[0].Names[22] = "SELECT";
        // The macro slot holds the user's own step, which placement keeps.
        info.KeySlots[0][2].ProtocolIndex = 0;
        info.KeySlots[0][2].KeyName = "MSTEP";
        info.KeySlots[0][2].Origin = TKeyOrigin::User;
    }

    std::vector<std::string> slots(int32_t page = 0) const {
        std::vector<std::string> out;
        for (size_t i = 0; i < info.KeySlots[page].size(); ++i) {
            const TSrcKeyInfo& s = info.KeySlots[page][i];
            if (s.ProtocolIndex >= 0)
                out.push_back(s.KeyName.empty() ? "(blank)" : s.KeyName.str());
            else if (info.IsSlotAssigned(page, static_cast<int32_t>(i)))
                out.push_back("raw");
            else
                out.push_back("");
        }
        return out;
    }

    ProgramFolder folder;
    TCurrCodeInfo info;
};

using Slots = std::vector<std::string>;

struct PlacementCase {
    const char* what;
    std::vector<K> keys;
    Slots expected;
};

TEST_F(Placement, AssignKeysToPagePasses) {
    const PlacementCase cases[] = {
        {"empty list keeps only the macro slot", {}, {"", "", "MSTEP", "", "", "", "", ""}},
        {"key ids first", {{"A", 14}, {"B", 0}}, {"B", "", "MSTEP", "A", "", "", "", ""}},
        {"a later key with the same id wins, the earlier is not placed again",
         {{"FIRST", 14}, {"SECOND", 14}},
         {"", "", "MSTEP", "SECOND", "", "", "", ""}},
        {"alias item of the slot", {{"volume up"}}, {"", "", "MSTEP", "volume up", "", "", "", ""}},
        {"name, letter case ignored", {{"mute"}}, {"", "mute", "MSTEP", "", "", "", "", ""}},
        {"alias item found by the slot's name", {{"p+"}}, {"", "", "MSTEP", "", "", "p+", "", ""}},
        {"standard name at the slot's key id", {{"open/close"}, {"SELECT"}},
         {"", "", "MSTEP", "", "", "", "SELECT", "open/close"}},
        {"the rest takes free slots in order", {{"UNKNOWN1"}, {"POWER"}, {"UNKNOWN2"}, {"UNKNOWN3"}},
         {"POWER", "UNKNOWN1", "MSTEP", "UNKNOWN2", "UNKNOWN3", "", "", ""}},
        {"alias pass runs slot by slot before the name pass", {{"STANDBY"}, {"power"}},
         {"STANDBY", "power", "MSTEP", "", "", "", "", ""}},
        {"a short raw key counts as placed but leaves its slot free", {{"R", 0, 1}, {"Z"}},
         {"Z", "", "MSTEP", "", "", "", "", ""}},
        {"raw keys are placed as waves", {{"R", 14, 4}}, {"", "", "MSTEP", "raw", "", "", "", ""}},
        {"blank names only fill free slots", {{"   "}, {""}}, {"   ", "(blank)", "MSTEP", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _TPX_Keys keys = makeKeys(c.keys);
        AssignKeysToPage(info, keys, 0);
        EXPECT_EQ(slots(), c.expected);
        for (const auto& k : keys) EXPECT_TRUE(k.Assigned) << k.KeyName.str();
    }
}

// Two keys of one id in one fill: the later wins over a fill's, and an owner's
// over an owner's (one owner record's keys); the user's own key stays and the
// later key is named as left out; a fill's key never takes the user's or the
// owner's slot.
TEST_F(Placement, ALaterKeyOfTheSameIdWinsOnlyWhereNoUsersKeyIsLost) {
    const struct {
        const char* what;
        TKeyOrigin first, second;
        std::string volPlus;
        size_t leftOut;
    } cases[] = {
        {"both the owner's", TKeyOrigin::Owner, TKeyOrigin::Owner, "SECOND", 0},
        {"both the user's", TKeyOrigin::User, TKeyOrigin::User, "FIRST", 1},
        {"both a fill's", TKeyOrigin::Fill, TKeyOrigin::Fill, "SECOND", 0},
        {"the user's, then a fill's", TKeyOrigin::User, TKeyOrigin::Fill, "FIRST", 1},
        {"the owner's, then a fill's", TKeyOrigin::Owner, TKeyOrigin::Fill, "FIRST", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        info.ClearPageKeys(0, true);
        info.KeysLeftOut.clear();
        _TPX_Keys keys = makeKeys({{"FIRST", 14}, {"SECOND", 14}});
        keys[0].Origin = c.first;
        keys[1].Origin = c.second;
        AssignKeysToPage(info, keys, 0);
        EXPECT_EQ(slots()[3], c.volPlus);
        EXPECT_EQ(info.KeysLeftOut.size(), c.leftOut);
    }
}

TEST_F(Placement, KeysThatFindNoSlotAreDroppedAndStayUnassigned) {
    std::vector<K> specs;
    for (int i = 0; i < 10; ++i) specs.push_back({"N"});
    _TPX_Keys keys = makeKeys(specs);
    AssignKeysToPage(info, keys, 0);
    EXPECT_EQ(info.CountAssignedKeys(0), 8);
    EXPECT_FALSE(keys[7].Assigned);
    EXPECT_FALSE(keys[9].Assigned);
}

// A key goes to no slot of another key id while its own id has one: where the
// user's own step holds the macro slot the fill's key of that id is left out (and
// named), and an earlier fill's key there goes with the refill.
TEST_F(Placement, AKeyOfAMacroKeysIdTakesItsSlotOrIsLeftOut) {
    struct Case {
        const char* what;
        bool userStep;
        Slots expected;
        TKeySlotRefs leftOut;
    };
    const Case cases[] = {
        {"the user's step holds the slot", true, {"POWER", "", "MSTEP", "", "", "", "", ""}, {{0, 2}}},
        {"an earlier fill's key holds it", false, {"POWER", "", "F1", "", "", "", "", ""}, {}},
    };
    for (const Case& c : cases)
        for (auto assign : {AssignKeysToPage, AssignKeysByIndex}) {
            SCOPED_TRACE(c.what);
            info.KeySlots[0][2].ProtocolIndex = 0;
            info.KeySlots[0][2].KeyName = "MSTEP";
            info.KeySlots[0][2].Origin = c.userStep ? TKeyOrigin::User : TKeyOrigin::Fill;
            info.KeySlots[0][2].IsMacro = true;
            // Key ids that are slot indexes too, so that both placements read them alike.
            info.NetKeys[0].DefaultKeyId = 0;
            info.NetKeys[2].DefaultKeyId = 2;
            _TPX_Keys keys = makeKeys({{"POWER", 0}, {"F1", 2}});
            assign(info, keys, 0);
            EXPECT_EQ(slots(), c.expected);
            EXPECT_EQ(info.KeysLeftOut, c.leftOut);
            EXPECT_TRUE(keys[0].Assigned);
            EXPECT_EQ(keys[1].Assigned, !c.userStep) << "a key left out is not placed";
            EXPECT_TRUE(info.KeySlots[0][2].IsMacro) << "the macro's switch stays";
        }
}

TEST_F(Placement, TheKeyIdPassFollowsThePagesKeyIdMap) {
    info.PageKeyIdMap[1] = 3;
    info.NetKeys[6].KeyIdMaps[1][3] = 50;
    _TPX_Keys keys = makeKeys({{"FIFTY", 50}, {"TWENTY-TWO", 22}});
    AssignKeysToPage(info, keys, 1);
    EXPECT_EQ(slots(1), (Slots{"TWENTY-TWO", "", "", "", "", "", "FIFTY", ""}));
}

// Sorting by name: its alias pass takes a macro slot that a fill's key holds,
// never one that holds the user's own step; the key then goes on to the later passes.
TEST_F(Placement, ByNameIgnoresKeyIdsAndItsAliasPassFillsTakenSlots) {
    const struct {
        const char* what;
        bool userStep;
        Slots expected;
    } cases[] = {
        {"a fill's key in the macro slot", false, {"A", "", "M1", "", "", "", "ok", ""}},
        {"the user's own step in it", true, {"A", "M1", "MSTEP", "", "", "", "ok", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        info.KeySlots[0][2].ProtocolIndex = 0;
        info.KeySlots[0][2].KeyName = "MSTEP";
        info.KeySlots[0][2].Origin = c.userStep ? TKeyOrigin::User : TKeyOrigin::Fill;
        _TPX_Keys keys = makeKeys({{"A", 14}, {"M1"}, {"ok"}});
        AssignKeysByName(info, keys, 0);
        EXPECT_EQ(slots(), c.expected);
        EXPECT_EQ(info.KeySlots[0][2].IsUsers(), c.userStep);
        for (const auto& k : keys) EXPECT_TRUE(k.Assigned) << k.KeyName.str();
    }
}

// A raw key the user learned into a macro row keeps its slot and its wave
// through a refill and through sorting by name; so does a fill's raw key in a
// macro slot through sorting.
TEST_F(Placement, ARawStepKeepsItsWaveThroughRefillAndSorting) {
    const TIR_RawWave wave{36000, {900, -450, 56, -56, 56, -169}};
    const struct {
        const char* what;
        bool userStep;
        void (*assign)(TCurrCodeInfo&, _TPX_Keys&, int32_t);
    } cases[] = {
        {"the user's step, refill", true, AssignKeysToPage},
        {"the user's step, sort by name", true, AssignKeysByName},
        {"the user's step, by index", true, AssignKeysByIndex},
        {"a fill's key, sort by name", false, AssignKeysByName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        info.ClearAllPages();
        _TPX_Key step;
        step.KeyName = "F1";
        step.RawWave = wave;
        step.Origin = c.userStep ? TKeyOrigin::User : TKeyOrigin::Fill;
        info.StoreKeyInSlot(0, 2, step);
        _TPX_Keys keys = makeKeys({{"POWER", 0}, {"R", 14, 4}});
        c.assign(info, keys, 0);
        ASSERT_TRUE(info.IsSlotAssigned(0, 2));
        EXPECT_EQ(info.RawWaves[0][2], wave);
        EXPECT_EQ(info.KeySlots[0][2].KeyName, "F1");
        EXPECT_EQ(info.KeySlots[0][2].IsUsers(), c.userStep);
    }
}

TEST_F(Placement, ByIndexPutsEachKeyAtItsKeyId) {
    _TPX_Keys keys = makeKeys({{"THREE", 3}, {"FAR", 99}, {"NONE", -1}, {"SHORT", 4, 1}, {"WAVE", 5, 3}});
    AssignKeysByIndex(info, keys, 0);
    EXPECT_EQ(slots(), (Slots{"", "", "MSTEP", "THREE", "", "raw", "", ""}));
    EXPECT_EQ(info.CountAllAssignedKeys(), 3);
}

TEST_F(Placement, SlotFinders) {
    info.KeySlots[0][1].ProtocolIndex = 0; // MUTE taken
    EXPECT_EQ(FindSlotByName(info, 0, "vol-"), 4);
    EXPECT_EQ(FindSlotByName(info, 0, "MUTE"), -1);
    EXPECT_EQ(FindSlotByName(info, 0, " "), -1);
    EXPECT_EQ(FindSlotByAlias(info, 0, "ENTER"), 6);
    EXPECT_EQ(FindSlotByAlias(info, 0, "P+"), 5);
    EXPECT_EQ(FindSlotByAlias(info, 0, ""), -1);
    EXPECT_EQ(FindSlotByStandardName(info, 0, "open/close"), 7);
    EXPECT_EQ(FindSlotByStandardName(info, 0, ""), -1);
    EXPECT_EQ(FirstFreeSlot(info, 0), 0);
    EXPECT_EQ(FindSlotByKeyId(info, 0, 1), 1); // taken slots are found by key id
    EXPECT_EQ(FindSlotByKeyId(info, 0, -1), -1);
    EXPECT_EQ(FindSlotByKeyId(info, 5, 1), -1); // a page without slots
    _TPX_Keys keys = makeKeys({{"VOLUME UP"}, {"volume up"}});
    keys[0].Assigned = true;
    keys[1].Assigned = false;
    EXPECT_EQ(FindKeyByAliasItem(keys, 3), 1);
    EXPECT_EQ(FindKeyByAliasItem(keys, 40), -1);
}

TEST_F(Placement, ALargeModelPlacesEveryKey) {
    // 111 slots, 111 alias items of 32 names each, 111 keys found only through aliases.
    TMyModelRecord m = MakeNumberedModel(2, 0, 111);
    info.ApplyModelFrame(m);
    KeyAliases.clear();
    for (int i = 0; i < 111; ++i) {
        TKeyNameAliases a;
        a.Names[0] = "K" + std::to_string(i + 1);
        for (int n = 1; n < 32; ++n) a.Names[n] = "A" + std::to_string(i) + "_" + std::to_string(n);
        KeyAliases.push_back(a);
    }
    std::vector<std::string> names;
    for (int i = 110; i >= 0; --i) names.push_back("A" + std::to_string(i) + "_31");
    std::vector<K> specs;
    for (const auto& n : names) specs.push_back({n.c_str()});
    _TPX_Keys keys = makeKeys(specs);
    AssignKeysToPage(info, keys, 0);
    EXPECT_EQ(info.CountAssignedKeys(0), 111);
    EXPECT_EQ(info.KeySlots[0][0].KeyName, "A0_31");
    EXPECT_EQ(info.KeySlots[0][110].KeyName, "A110_31");
}

} // namespace
