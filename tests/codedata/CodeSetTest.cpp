/*
 * Tests how TCurrCodeInfo turns a model record into pages of key slots and how it stores, copies,
 * counts, clears and names those slots. The fixture gives each test a protocol catalog and a
 * two-page, five-key model applied to its own `info`. Tests outside the fixture build their own
 * model record. Slot queries and stores are keyed by page and slot, where a slot is assigned when
 * it holds a protocol index or a raw wave of at least two durations. The last tests cover text
 * fields: a test code that refills every slot, and the carriage-return-separated brand and model
 * text, which must survive a format and parse round trip.
 */
#include <gtest/gtest.h>

#include "CodedataFixtures.h"
#include "codedata/CodeSet.h"
#include "protocol/ProtocolLibrary.h"

using namespace irt;
using namespace irt::test;

namespace {

// Builds a key that uses the catalog protocol at index `protocol`, with parameters 1 to 8, so a
// test can check that the last parameter (8) arrives in the slot.
_TPX_Key protocolKey(const char* name, int32_t protocol, int32_t keyId = -1) {
    _TPX_Key k;
    k.KeyName = name;
    k.ProtocolIndex = protocol;
    k.KeyId = keyId;
    k.Params = {1, 2, 3, 4, 5, 6, 7, 8};
    return k;
}

// Builds a raw key of `durations` alternating marks and spaces at 38000; counts below 2 make a
// wave that StoreKeyInSlot does not keep.
_TPX_Key rawKey(const char* name, size_t durations, int32_t keyId = -1) {
    _TPX_Key k;
    k.KeyName = name;
    k.KeyId = keyId;
    k.RawWave.Carrier = 38000;
    for (size_t i = 0; i < durations; ++i) k.RawWave.Durations.push_back(i % 2 ? -5600 : 5600);
    return k;
}

// `folder` is declared before `info`, so it is constructed first. It resets the code-data globals
// before SetUp installs the catalog, and it clears them again only after `info` is gone.
class CodeSet : public ::testing::Test {
protected:
    void SetUp() override {
        // Catalog index 1 is the test-code protocol used by SetTestCode, index 2 is RC5, and index
        // 3 does not exist.
        InstallCatalog({{"PID0001", "NEC"}, {"PID0051", "Test code"}, {"PID0002", "RC5"}});
        // Key ids are stored as index + 1. MACRO is of MacroKeyType, OFF is disabled (so 4 of the
        // 5 keys are enabled), and VOL+ has default key id 14.
        TMyModelRecord m = MakeModel(7, "Test", 0, {"TV", "DVD"},
                                     {{"POWER", 1, 0}, {"MUTE", 2, 1}, {"MACRO", 3, 60, 0, MacroKeyType},
                                      {"OFF", 4, 3, 1}, {"VOL+", 5, 14}});
        info.ApplyModelFrame(m);
    }
    ProgramFolder folder;
    TCurrCodeInfo info;
};

// The two page names give pages 0 and 1 five slots each, while page 2 stays empty; fields holding
// no source, code or map read -1 or NoKeyIdMap.
TEST_F(CodeSet, ApplyModelFrameFillsDefinitionsAndEmptyPages) {
    EXPECT_EQ(info.ModelKeyCount, 5);
    EXPECT_EQ(info.PageKeyCount, 5);
    EXPECT_EQ(info.EnabledKeyCount, 4);
    EXPECT_TRUE(info.HasMacroKeys);
    EXPECT_EQ(info.PageNames[1], "DVD");
    EXPECT_EQ(info.KeySlots[1].size(), 5u);
    EXPECT_TRUE(info.KeySlots[2].empty());
    EXPECT_EQ(info.NetKeys[4].DefaultKeyId, 14);
    EXPECT_EQ(info.NetKeys[4].KeyCode, 5);
    EXPECT_FALSE(info.NetKeys[3].Enabled);
    EXPECT_EQ(info.SourceIndex[0], -1);
    EXPECT_EQ(info.CodeId[3], -1);
    EXPECT_EQ(info.HistoryIndex, -1);
    EXPECT_EQ(info.PageKeyIdMap[0], NoKeyIdMap);
}

// With DoublePages and offset 1, the four keys split into two sets of two. A second-set key takes
// its first-set partner's code plus 56: K1B gets 10 + 56 = 66, while K2B's 230 + 56 = 286 is
// clamped to 255. A page count of 9 is cut to 8 pages.
TEST(CodeSetModel, SecondSetCodesAndPageCountStayInRange) {
    TMyModelRecord m = MakeModel(1, "Double", 1, {"A", "B"},
                                 {{"K1", 10, 0}, {"K2", 230, 1}, {"K1B", 0, 2}, {"K2B", 0, 3}});
    m.DoublePages = true;
    m.PageCount = 9; // more pages than page names
    m.KeySetOffset = 1;
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    EXPECT_EQ(info.PageKeyCount, 2);
    EXPECT_EQ(info.NetKeys[2].KeyCode, 66);
    EXPECT_EQ(info.NetKeys[3].KeyCode, 255); // 230 + 56 does not fit a byte
    EXPECT_EQ(info.PageCount, 8);
    EXPECT_FALSE(info.NetKeys[0].SecondSet);
    EXPECT_TRUE(info.NetKeys[1].SecondSet);
    EXPECT_EQ(info.KeySlots[7].size(), 4u);
    EXPECT_TRUE(info.KeySlots[8].empty());
}

// One rule for "assigned": a protocol, or a raw wave of at least 2 durations.
TEST_F(CodeSet, CountsAndIsSlotAssignedAgree) {
    struct Case {
        const char* what;
        bool protocol;
        int rawDurations; // -1: no raw-wave array
        bool assigned;
    } cases[] = {
        {"nothing", false, -1, false},          {"protocol", true, -1, true},
        {"raw of 2", false, 2, true},           {"raw of 1", false, 1, false},
        {"raw of 0", false, 0, false},          {"protocol and raw of 2", true, 2, true},
        {"protocol and raw of 1", true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from cleared pages, so nothing assigned by an earlier case is counted
        // again.
        info.ClearAllPages();
        if (c.protocol) info.KeySlots[1][2].ProtocolIndex = 0;
        if (c.rawDurations >= 0) {
            // The wave array is sized to the page's five slots so that slot 2 has an entry.
            info.RawWaves[1].assign(5, {});
            info.RawWaves[1][2].Durations.assign(c.rawDurations, 100);
        }
        int n = c.assigned ? 1 : 0;
        EXPECT_EQ(info.IsSlotAssigned(1, 2), c.assigned);
        EXPECT_EQ(info.CountAssignedKeys(1), n);
        EXPECT_EQ(info.CountAllAssignedKeys(), n);
        _TPX_Keys keys;
        info.GetPageKeys(1, keys, false);
        EXPECT_EQ(keys.size(), size_t(n));
        // Only the protocol counts here, so a raw wave alone gives 0 and a protocol with any wave
        // gives 1.
        EXPECT_EQ(info.CountProtocolKeys(1), c.protocol ? 1 : 0);
    }
}

// Pages 10, 255 and -1 lie outside the two pages, and slot 5 lies one past the five slots. Stores
// aimed at such places add no assigned key anywhere.
TEST_F(CodeSet, SlotQueriesOutsideThePagesTouchNothing) {
    EXPECT_FALSE(info.IsSlotAssigned(10, 0));
    EXPECT_FALSE(info.IsSlotAssigned(255, 0));
    EXPECT_FALSE(info.IsSlotAssigned(-1, 0));
    EXPECT_FALSE(info.IsSlotAssigned(0, 5));
    EXPECT_EQ(info.CountAssignedKeys(12), 0);
    info.StoreKeyInSlot(10, 0, protocolKey("X", 0));
    info.StoreKeyInSlot(0, 99, protocolKey("X", 0));
    EXPECT_EQ(info.CountAllAssignedKeys(), 0);
}

TEST_F(CodeSet, StoreKeyInSlotTakesTheProtocolIdentityFromTheLibrary) {
    // The name is cut to its first 32 characters, and the PID and protocol name are looked up from
    // catalog entry 2.
    info.StoreKeyInSlot(0, 1, protocolKey("A KEY NAME THAT IS LONGER THAN THIRTY-TWO", 2));
    const TSrcKeyInfo& s = info.KeySlots[0][1];
    EXPECT_EQ(s.ProtocolIndex, 2);
    EXPECT_EQ(s.PID, "PID0002");
    EXPECT_EQ(s.ProtocolName, "RC5");
    EXPECT_EQ(s.KeyName, "A KEY NAME THAT IS LONGER THAN T");
    EXPECT_EQ(s.Params[7], 8);
    // An index the library does not hold stores nothing.
    info.StoreKeyInSlot(0, 2, protocolKey("X", 3));
    EXPECT_FALSE(info.IsSlotAssigned(0, 2));
}

// Storing a raw key sizes the page's wave array to its five slots and drops the three durations
// already held by slot 0.
TEST_F(CodeSet, StoringARawKeyResizesTheWaveArrayAndEmptiesItsWaves) {
    info.RawWaves[0].assign(2, {});
    info.RawWaves[0][0].Durations = {1, -2, 3};
    info.StoreKeyInSlot(0, 3, rawKey("RAW", 4));
    ASSERT_EQ(info.RawWaves[0].size(), 5u);
    EXPECT_TRUE(info.RawWaves[0][0].Durations.empty());
    EXPECT_EQ(info.RawWaves[0][3].Carrier, 38000);
    EXPECT_EQ(info.RawWaves[0][3].Durations.size(), 4u);
    EXPECT_EQ(info.KeySlots[0][3].KeyName, "RAW"); // the key's name comes with its wave
    // A one-duration wave is not kept, so that slot's wave stays empty.
    info.StoreKeyInSlot(0, 4, rawKey("SHORT", 1));
    EXPECT_TRUE(info.RawWaves[0][4].Durations.empty());
}

// Cases are selection, definition and expected id. Selection 255 and out-of-range 8 fall back to
// the default id. Selection 2 reads the set entry 40. Selection 3, and selection 2 for definition
// 0, have unset entries and fall back to the default ids 1 and 0.
TEST_F(CodeSet, PageKeyIdUsesTheSelectedMapUnlessItsEntryIsNone) {
    info.NetKeys[1].KeyIdMaps[0][2] = 40;
    struct Case {
        uint8_t selection;
        int32_t definition;
        uint16_t id;
    } cases[] = {{255, 1, 1}, {8, 1, 1}, {2, 1, 40}, {3, 1, 1}, {2, 0, 0}};
    for (const auto& c : cases) {
        info.PageKeyIdMap[0] = c.selection;
        EXPECT_EQ(info.GetPageKeyId(0, c.definition), c.id) << int(c.selection);
    }
    info.PageKeyIdMap[1] = 2;
    EXPECT_EQ(info.GetPageKeyId(1, 1), 1); // maps are per page
}

// The slots are first filled with an earlier key's state so the test can show that SetTestCode
// overwrites it.
TEST_F(CodeSet, SetTestCodeNumbersTheSlots) {
    TMyModelRecord m = MakeNumberedModel(3, 0, 12, {"TV", "DVD", "SAT"});
    info.ApplyModelFrame(m);
    info.Brand[2] = "Sony";
    info.SourceIndex[2] = 4;
    info.RawWaves[2].assign(12, {});
    // Nothing of an earlier key stays behind a test key.
    info.KeySlots[2][0].ProtocolName = "earlier";
    info.KeySlots[2][0].Params = {9, 9, 9, 9, 9, 9, 9, 9};
    info.KeySlots[2][0].Origin = TKeyOrigin::Owner;
    // The code text keeps 8 characters. The brand, source and raw waves are cleared. Every slot
    // takes catalog protocol 1, and slot i takes third parameter i + 1: slot 9 gets 2, 16, 10 and
    // slot 0 gets 2, 1, 1.
    info.SetTestCode(2, "TEST-LONGER");
    EXPECT_EQ(info.CodeText[2], "TEST-LON");
    EXPECT_EQ(info.Brand[2], "");
    EXPECT_EQ(info.SourceIndex[2], -1);
    EXPECT_TRUE(info.RawWaves[2].empty());
    const TSrcKeyInfo& s9 = info.KeySlots[2][9];
    EXPECT_EQ(s9.ProtocolIndex, 1);
    EXPECT_EQ(s9.PID, "PID0051");
    EXPECT_EQ(s9.KeyName, "K10");
    EXPECT_EQ((std::array<int64_t, 3>{s9.Params[0], s9.Params[1], s9.Params[2]}), (std::array<int64_t, 3>{2, 16, 10}));
    EXPECT_EQ(info.KeySlots[2][10].Params[1], 17);
    const TSrcKeyInfo& s0 = info.KeySlots[2][0];
    EXPECT_EQ(s0.ProtocolName, ProtocolLibrary[1].View->RootRec()->Name.view());
    EXPECT_EQ(s0.Params, (TKeyParams{2, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(s0.IsOwner());
}

TEST_F(CodeSet, DisplayNamesOfTheSecondSet) {
    // With offset 1, page 1 names slot 0 after definition 1, so it reads MUTE instead of POWER.
    info.KeySetOffset = 1;
    EXPECT_EQ(info.GetKeyDisplayName(0, 0), "POWER");
    EXPECT_EQ(info.GetKeyDisplayName(1, 0), "MUTE");
    EXPECT_EQ(info.GetKeyDisplayName(1, 4), "VOL+"); // no definition further on
}

TEST_F(CodeSet, BrandModelText) {
    info.Brand[0] = " Sony ";
    info.Model[0] = "RM-1";
    info.Brand[1] = "LG";
    // Brand and model are trimmed of blanks and joined with \r, with one pair for each of the
    // fixture's two pages.
    EXPECT_EQ(info.FormatBrandModelText(), "Sony\rRM-1\rLG\r\r");
    info.CodeText[0] = "test";
    // Once any page holds a test code text, no brand and model text is produced.
    EXPECT_EQ(info.FormatBrandModelText(), "");

    TCurrCodeInfo other;
    other.PageCount = 3;
    other.ParseBrandModelText("Sony\rRM-1\rLG\r\r");
    EXPECT_EQ(other.Brand[0], "Sony");
    EXPECT_EQ(other.Model[0], "RM-1");
    EXPECT_EQ(other.Brand[1], "LG");
    EXPECT_EQ(other.Model[1], "");
    EXPECT_EQ(other.Brand[2], "");

    TCurrCodeInfo partial;
    partial.PageCount = 3;
    partial.Model[1] = "old";
    // The brand "C" of page 1 is read, but with no model part left, page 1's earlier model is
    // kept.
    partial.ParseBrandModelText("A\rB\rC");
    EXPECT_EQ(partial.Brand[1], "C");
    EXPECT_EQ(partial.Model[1], "old"); // stops at the missing model part
}

// An image read back may carry blanks and NULs around a text, or a text cut to
// its 16 bytes in front of a blank: the read keeps what the rebuilt image would
// give, so reading the rebuild gives the same texts.
TEST_F(CodeSet, ARebuiltImagesTextsReadAsTheReadDid) {
    TCurrCodeInfo read;
    read.PageCount = 3;
    // The first part is built with an explicit length of 14 so that its two NUL bytes stay in the
    // string.
    read.ParseBrandModelText(std::string("Acme  \0\0\r M1 \r", 14) + std::string(15, 'B') + " x\r\0\rC\rD\r");
    EXPECT_EQ(read.Brand[0], "Acme");
    EXPECT_EQ(read.Model[0], "M1");
    EXPECT_EQ(read.Brand[1], std::string(15, 'B'));
    EXPECT_EQ(read.Model[1], "");
    TCurrCodeInfo again;
    again.PageCount = 3;
    again.ParseBrandModelText(read.FormatBrandModelText());
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(again.Brand[p].str(), read.Brand[p].str()) << p;
        EXPECT_EQ(again.Model[p].str(), read.Model[p].str()) << p;
    }
}

TEST_F(CodeSet, ClearingKeepsMacroSlotsUnlessAskedAndClearsFourPagesAtLeast) {
    for (int p = 0; p < 2; ++p)
        for (auto& s : info.KeySlots[p]) s.ProtocolIndex = 0;
    // Page 0's macro slot holds the user's own step; page 1's a fill's key.
    info.KeySlots[0][2].Origin = TKeyOrigin::User;
    info.KeySlots[1][2].IsMacro = true;
    info.KeySlots[1][2].MacroDelay = 1000;
    info.RawWaves[0].assign(5, {});
    info.ClearPageKeys(0, false);
    EXPECT_EQ(info.KeySlots[0][2].ProtocolIndex, 0);
    EXPECT_EQ(info.KeySlots[0][1].ProtocolIndex, -1);
    EXPECT_TRUE(info.RawWaves[0].empty());
    info.ClearPageKeys(1, false);
    EXPECT_EQ(info.KeySlots[1][2].ProtocolIndex, -1) << "a fill's key goes with the refill";
    EXPECT_TRUE(info.KeySlots[1][2].IsMacro) << "the macro's switch stays";
    EXPECT_EQ(info.KeySlots[1][2].MacroDelay, 1000);
    info.CodeText[3] = "X";
    info.DeviceType[1] = "TV";
    // The clear reaches page 3 although the model has only two pages, and it keeps the device
    // type.
    info.ClearAllPages();
    EXPECT_EQ(info.KeySlots[1][2].ProtocolIndex, -1);
    EXPECT_EQ(info.CodeText[3], "");
    EXPECT_EQ(info.DeviceType[1], "TV");
    EXPECT_EQ(info.HistoryIndex, -1);
}

TEST_F(CodeSet, CopyKeySlotCopiesTheSlotAndItsWave) {
    info.StoreKeyInSlot(0, 0, protocolKey("POWER", 0));
    info.StoreKeyInSlot(0, 1, rawKey("RAW", 6));
    // The arguments are source page and slot, then destination page and slot; a protocol key
    // copied over slot 3 empties the wave that slot had received.
    info.CopyKeySlot(0, 0, 1, 4);
    EXPECT_EQ(info.KeySlots[1][4].PID, "PID0001");
    info.CopyKeySlot(0, 1, 0, 3);
    EXPECT_EQ(info.RawWaves[0][3].Durations.size(), 6u);
    info.CopyKeySlot(0, 0, 0, 3);
    EXPECT_TRUE(info.RawWaves[0][3].Durations.empty());
    info.CopyKeySlot(0, 0, 5, 0); // no such slot
    EXPECT_TRUE(info.KeySlots[5].empty());
}

TEST_F(CodeSet, CopyKeySlotOntoItselfKeepsTheWave) {
    info.StoreKeyInSlot(0, 1, rawKey("RAW", 6));
    // A slot copied onto itself keeps its own wave instead of losing it as a protocol copy over a
    // wave slot would.
    info.CopyKeySlot(0, 1, 0, 1);
    EXPECT_EQ(info.RawWaves[0][1].Durations.size(), 6u);
    EXPECT_TRUE(info.IsSlotAssigned(0, 1));
}

TEST_F(CodeSet, GetPageKeysListsAssignedSlotsWithDefaultKeyIds) {
    info.PageKeyIdMap[0] = 0;
    // The mapped id 77 is set only to show that GetPageKeys ignores the page's map.
    info.NetKeys[4].KeyIdMaps[0][0] = 77;
    info.StoreKeyInSlot(0, 4, protocolKey("VOLUME UP", 0));
    info.StoreKeyInSlot(0, 3, protocolKey("DISABLED", 0));
    info.StoreKeyInSlot(0, 2, protocolKey("MACRO STEP", 0));
    info.StoreKeyInSlot(0, 0, rawKey("RAW", 2));
    // The slot is renamed after the store because storing the raw key brought the name RAW with
    // it.
    info.KeySlots[0][0].KeyName = "POWER";
    _TPX_Keys keys;
    // With `true`, the disabled OFF slot and the MACRO slot are left out, so only POWER (raw) and
    // VOL+ remain. VOL+ carries its default id 14, not the mapped 77.
    info.GetPageKeys(0, keys, true);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].KeyName, "POWER");
    EXPECT_EQ(keys[0].ProtocolIndex, -1);
    EXPECT_EQ(keys[0].RawWave.Durations.size(), 2u);
    EXPECT_EQ(keys[1].KeyId, 14);
    info.GetPageKeys(0, keys, false);
    EXPECT_EQ(keys.size(), 4u);
}

} // namespace
