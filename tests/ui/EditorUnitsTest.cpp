// The plain units behind the editors: the protocol selector's rows, the code
// editor's cell rules and read-back, macro packing, the alias grid, key-id cells
// and maps, and filling pages from the code databases.

#include <gtest/gtest.h>

#include <cstdio>

#include "UiFixtures.h"
#include "codedata/CodeNumbers.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/KeyNameSets.h"
#include "protocol/DurationText.h"
#include "ui/editors/AliasGrid.h"
#include "ui/editors/CodeEditorTable.h"
#include "ui/editors/KeyIdCells.h"
#include "ui/editors/MacroSteps.h"
#include "ui/editors/PageFill.h"
#include "ui/editors/ProtocolChoice.h"
#include "ui/main/CodeTable.h"

using namespace irt;
using namespace irt::test;

namespace {

// Builds a key for the fixtures: Values fill Params from index 0, and the protocol is looked up by
// PID text.
_TPX_Key Key(int32_t Id, const char* Name, const char* Pid, std::vector<int64_t> Values) {
    _TPX_Key k;
    k.KeyId = Id;
    k.KeyName = Name;
    k.ProtocolIndex = FindProtocolIndex(Pid);
    for (size_t i = 0; i < Values.size(); ++i) k.Params[i] = Values[i];
    return k;
}

class EditorUnits : public ::testing::Test {
protected:
    // Every editor test starts by loading the shipped protocol library, since the cases look
    // protocols up by PID.
    void SetUp() override { LoadShippedProtocols(); }
    ProgramFolder folder;
};

// ---- protocol selector ----

TEST_F(EditorUnits, ProtocolRowsListSelectableKindsInLibraryOrder) {
    // The first two library entries are changed so the listing must skip a learned kind (3) and an
    // entry whose Selectable is "0".
    ProtocolLibrary[0].Kind = 3;           // learned while running: never listed
    ProtocolLibrary[1].Selectable = "0";   // not selectable
    // With an empty search, every listed row is checked: indices must rise strictly (library
    // order), must never be the two excluded entries, and each row's Pid must equal its root
    // record's PID.
    const std::vector<TProtocolRow> all = ProtocolRows(ProtocolLibrary, "");
    ASSERT_FALSE(all.empty());
    int32_t last = -1;
    for (const TProtocolRow& r : all) {
        EXPECT_GT(r.Index, last);
        last = r.Index;
        EXPECT_NE(r.Index, 0);
        EXPECT_NE(r.Index, 1);
        EXPECT_EQ(r.Pid, ProtocolLibrary[size_t(r.Index)].View->RootRec()->PID.str());
    }
    // A search is trimmed and compared without case. Every row returned must contain the search
    // key somewhere in its PID, its row name or its library name, and the test rebuilds that check
    // by upper-casing both sides.
    struct Case {
        const char* search;
        bool some;
    } cases[] = {{"0019", true}, {"  nec ", true}, {"zzzz-nothing", false}};
    for (const Case& c : cases) {
        std::vector<TProtocolRow> rows = ProtocolRows(ProtocolLibrary, c.search);
        EXPECT_EQ(!rows.empty(), c.some) << c.search;
        for (const TProtocolRow& r : rows) {
            std::string hay = r.Pid + "|" + r.Name + "|" + ProtocolLibrary[size_t(r.Index)].Name.str();
            for (char& ch : hay) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            std::string key = TrimBlanks(c.search);
            for (char& ch : key) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_NE(hay.find(key), std::string::npos) << c.search << " " << hay;
        }
    }
    // A bare number is enough to find its PID.
    std::vector<TProtocolRow> pid = ProtocolRows(ProtocolLibrary, "0019");
    EXPECT_TRUE(std::any_of(pid.begin(), pid.end(), [](const TProtocolRow& r) { return r.Pid == "PID0019"; }));
}

// ---- code editor ----

// A "Code" cell takes hexadecimal that fits its element, checked as the main
// table checks it: a value wider than the element is refused with the same text.
TEST_F(EditorUnits, CodeCellRules) {
    // The width of PID0001's first element is asserted below 32, so that 2^bits - 1 fits the
    // format. "widest" is that maximum in hex, and "wider" has bits/4 + 1 F digits, always above
    // it. For 8 bits these are "FF" and "FFF"; for 13 bits they are "1FFF" and "FFFF".
    const int32_t index = FindProtocolIndex("PID0001");
    const int32_t bits = ParamBitsOf(ProtocolLibrary, index, 0);
    ASSERT_GT(bits, 0);
    ASSERT_LT(bits, 32);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", (1ull << bits) - 1);
    const std::string widest = buf;
    const std::string wider = std::string(size_t(bits / 4 + 1), 'F');
    // Unlike the main table, the code editor accepts an empty or blank cell. Prefixes and signs
    // get the editor's own not-hex message, and Fill carries the bit width only when the value is
    // too large.
    struct Case {
        std::string text;
        int32_t message;
    } cases[] = {{"G1", TxtEditorNotHexCell}, {"1f", 0},           {"", 0},
                 {"  ", 0},                   {"0x1F", TxtEditorNotHexCell}, {"-1", TxtEditorNotHexCell},
                 {"FFFFFFFFF", TxtValueTooLarge}, {widest, 0},     {wider, TxtValueTooLarge}};
    for (const Case& c : cases) {
        const TCodeCellCheck check = CheckCodeCell("PID0001", 0, c.text);
        EXPECT_EQ(check.Message, c.message) << c.text;
        EXPECT_EQ(check.Fill, c.message == TxtValueTooLarge ? std::to_string(bits) : "") << c.text;
        // The main table refuses the same texts as too large.
        int64_t v = 0;
        // Every text the editor calls too large is also refused as too large by the main table's
        // check.
        if (c.message == TxtValueTooLarge) {
            EXPECT_EQ(CheckParamText(c.text, bits, v), TxtValueTooLarge) << c.text;
        }
    }
    // Read back, a value wider than its element stops the save with the same text.
    TEditorReadBack r = ReadEditorRows({{"1", "A", "PID0001", {wider, "1"}}});
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, TxtValueTooLarge);
    EXPECT_EQ(r.Fill, std::to_string(bits));
    EXPECT_EQ(r.BadText, wider);
}

// EditorRows gives one row per key, and EditorParamColumns gives as many code columns as the
// protocol has parameters.
TEST_F(EditorUnits, RowsReadBackAsTheKeysTheyShow) {
    const _TPX_Keys keys{Key(3, "POWER", "PID0001", {0x10, 0x0C}), Key(4, "MUTE", "PID0001", {0x10, 0xFF})};
    ASSERT_GE(keys[0].ProtocolIndex, 0);
    TEditorRows rows = EditorRows(keys);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Pid, "PID0001");
    EXPECT_EQ(EditorParamColumns(rows[0].Pid), ParamsOf("PID0001"));
    // An appended row never filled, a deleted one, and a named row without key id.
    rows.push_back({});
    rows.push_back({"", "", "", {}});
    rows.push_back({"", "EXTRA", "", {}});
    rows.push_back({"9", "TYPED", " 0001 ", {"10", "0c"}}); // a PID typed by its number
    TEditorReadBack back = ReadEditorRows(rows);
    ASSERT_TRUE(back.Ok);
    ASSERT_EQ(back.Keys.size(), 4u);
    EXPECT_EQ(back.Keys[3].ProtocolIndex, keys[0].ProtocolIndex);
    EXPECT_EQ(back.Keys[3].Params, keys[0].Params);
    EXPECT_EQ(back.Keys[0].Params, keys[0].Params);
    EXPECT_EQ(back.Keys[1].KeyName, "MUTE");
    EXPECT_EQ(back.Keys[2].KeyId, -1);
    EXPECT_EQ(back.Keys[2].ProtocolIndex, -1);
}

// Each case reads back one row. "123456789" is refused as a bad cell rather than as too large,
// while "FFFFFFFF" parses but is wider than the 8-bit element. A bad key id or an unknown PID is
// reported with that cell's text. Only the "FF" row succeeds.
TEST_F(EditorUnits, ReadBackStopsAtTheFirstBadCell) {
    struct Case {
        TEditorRow row;
        int32_t message;
        const char* bad;
    } cases[] = {
        {{"1", "A", "PID0001", {"123456789", "1"}}, TxtEditorBadCell, "123456789"},
        {{"1", "A", "PID0001", {"FFFFFFFF", "1"}}, TxtValueTooLarge, "FFFFFFFF"}, // wider than the 8-bit element
        {{"1", "A", "PID0001", {"FF", "1"}}, 0, ""},
        {{"x", "A", "PID0001", {"1", "1"}}, TxtEditorBadCell, "x"},
        {{"1", "A", "PID9999", {"1", "1"}}, TxtNoSuchProtocol, "PID9999"},
    };
    for (const Case& c : cases) {
        TEditorReadBack r = ReadEditorRows({c.row});
        EXPECT_EQ(r.Ok, c.message == 0) << c.bad;
        EXPECT_EQ(r.Message, c.message) << c.bad;
        EXPECT_EQ(r.BadText, c.bad);
        if (r.Ok) {
            EXPECT_EQ(r.Keys[0].Params[0], 0xFF);
        }
    }
}

// The record fields are checked in the order type, brand, model, and a blank counts as missing.
// The caption shows "[New]" for index -1; otherwise it shows brand, model and "M" followed by the
// number.
TEST_F(EditorUnits, FieldsAndCaption) {
    EXPECT_EQ(MissingRecordField("", "B", "M"), TxtEditorNoType);
    EXPECT_EQ(MissingRecordField("TV", " ", "M"), TxtEditorNoBrand);
    EXPECT_EQ(MissingRecordField("TV", "B", ""), TxtEditorNoModel);
    EXPECT_EQ(MissingRecordField("TV", "B", "M"), 0);
    EXPECT_EQ(EditorCaption("IR Code Editor", -1, "B", "M", "3"), "IR Code Editor [New]");
    EXPECT_EQ(EditorCaption("IR Code Editor", 0, "Acme", "T1", "12"), "IR Code Editor [Acme T1 M12]");
}

// ---- macro keys ----

class MacroUnits : public EditorUnits {
protected:
    // Six pages with four keys, where definition 3 is the macro. Each page's slot 0 holds POWER
    // with first parameter equal to its page number, so a step's source page can be read from
    // Params[0].
    void SetUp() override {
        EditorUnits::SetUp();
        TMyModelRecord m = MakeNumberedModel(1, 0, 4, {"TV", "DVD", "SAT", "AUX", "CD", "VCR"});
        m.Keys[3].KeyType = MacroKeyType;
        info.ApplyModelFrame(m);
        info.PageNames[0] = "TV";
        for (int32_t p = 0; p < 6; ++p) info.StoreKeyInSlot(p, 0, Key(0, "POWER", "PID0001", {p, 1}));
    }
    TCurrCodeInfo info;
};

TEST_F(MacroUnits, AddNamesTheStepAfterPageAndKey) {
    // Sources(0) lists only keys that have code, so only K1 from slot 0 appears. A step is named
    // "page\key" using the definition name K1, not the stored name POWER, and starts with the 500
    // delay.
    TMacroEdit edit(info, 3);
    ASSERT_EQ(edit.Sources(0).size(), 1u);
    EXPECT_EQ(edit.Sources(0)[0].Name, "K1");
    ASSERT_TRUE(edit.SetStep(0, 0, 0));
    EXPECT_EQ(edit.StepName(0), "TV\\K1");
    EXPECT_EQ(edit.StepDelay(0), 500);
    // A step whose key has no name falls back to the fixed text "Unkonw", spelled as the code
    // returns it.
    edit.Steps[1] = info.KeySlots[1][0];
    edit.Steps[1].KeyName = "";
    EXPECT_EQ(edit.StepName(1), "Unkonw");
    EXPECT_FALSE(edit.SetStep(2, 0, 1)); // a key without code
}

// Steps are filled only at the listed positions, each from page s. Apply packs them to the front:
// {0, 2} puts page 0's key in page 0's macro slot and page 2's key in page 1's macro slot, and
// leaves the rest empty. Each case works on its own copy of info.
TEST_F(MacroUnits, OkPacksFilledStepsToTheFront) {
    struct Case {
        std::vector<size_t> filled; // steps given the key of page = step
        std::vector<int64_t> pages; // the first parameter found on pages 0..5, -1 empty
    } cases[] = {
        {{0, 2}, {0, 2, -1, -1, -1, -1}},
        {{5}, {5, -1, -1, -1, -1, -1}},
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        TCurrCodeInfo work = info;
        TMacroEdit edit(work, 3);
        edit.ClearSteps();
        for (size_t s : c.filled) ASSERT_TRUE(edit.SetStep(s, int32_t(s), 0));
        edit.Apply(work);
        for (size_t p = 0; p < 6; ++p) {
            const TSrcKeyInfo& slot = work.KeySlots[p][3];
            EXPECT_EQ(slot.ProtocolIndex >= 0 ? slot.Params[0] : -1, c.pages[p]) << "page " << p;
        }
    }
}

// Clear and OK empty a macro: every step slot loses its code and the macro is off.
TEST_F(MacroUnits, ClearedStepsEmptyTheMacro) {
    // The macro slots of pages 0 to 2 are given earlier steps and page 0's slot is flagged as a
    // macro, so there is something for Clear to remove.
    TCurrCodeInfo work = info;
    for (int32_t p = 0; p < 3; ++p) work.KeySlots[size_t(p)][3] = info.KeySlots[size_t(p)][0]; // earlier steps
    work.KeySlots[0][3].IsMacro = true;
    TMacroEdit edit(work, 3);
    EXPECT_TRUE(edit.HasFilledStep());
    edit.ClearSteps();
    EXPECT_FALSE(edit.HasFilledStep());
    edit.Apply(work);
    for (size_t p = 0; p < 6; ++p) EXPECT_LT(work.KeySlots[p][3].ProtocolIndex, 0) << "page " << p;
    EXPECT_FALSE(work.KeySlots[0][3].IsMacro);
}

// A model with fewer than six pages offers one step per page, no more.
TEST_F(MacroUnits, StepsOnlyAsManyAsPages) {
    // Only four pages, so there are four steps: positions 4 and 5 are refused, and a move past the
    // last step is ignored. The six-page info still gives six steps.
    TMyModelRecord m = MakeNumberedModel(1, 0, 4, {"TV", "DVD", "SAT", "AUX"});
    m.Keys[3].KeyType = MacroKeyType;
    TCurrCodeInfo four;
    four.ApplyModelFrame(m);
    for (int32_t p = 0; p < 4; ++p) four.StoreKeyInSlot(p, 0, Key(0, "POWER", "PID0001", {p, 1}));
    TMacroEdit edit(four, 3);
    EXPECT_EQ(edit.StepCount(), 4u);
    EXPECT_TRUE(edit.SetStep(3, 3, 0));
    EXPECT_FALSE(edit.SetStep(4, 0, 0));
    EXPECT_FALSE(edit.SetStep(5, 0, 0));
    edit.MoveStep(3, 1); // past the last page: unchanged
    EXPECT_EQ(edit.Steps[3].Params[0], 3);
    EXPECT_EQ(TMacroEdit(info, 3).StepCount(), 6u);
}

// A delay is typed only where the model's image keeps it, and only one that it
// keeps exactly (whole 50 ms units from 50 ms); elsewhere every delay stays the
// default, also one the code set brought in.
TEST_F(MacroUnits, DelaysAreTypedOnlyWhereTheImageKeepsThem) {
    // The frame built here makes the editor keep delays, as DelaysKept asserts. Accepted delays
    // are whole 50 ms units from 50 up to 12750, which is 255 units. 12800 (256 units), zero,
    // off-grid, fractional, signed, empty and prefixed texts are refused, and a refused delay
    // leaves the 500 default.
    TMyModelRecord m = MakeNumberedModel(1, 1, 8, {"TV", "DVD"});
    m.DoublePages = true;
    m.Keys[3].KeyType = MacroKeyType;
    m.Keys[3].KeyCode = 20;
    TCurrCodeInfo kept;
    kept.ApplyModelFrame(m);
    kept.StoreKeyInSlot(0, 0, Key(0, "POWER", "PID0001", {0, 1}));
    struct Case {
        const char* text;
        bool ok;
        uint16_t value;
    } cases[] = {{"250", true, 250},    {" 50 ", true, 50},   {"12750", true, 12750}, {"0", false, 500},
                 {"260", false, 500},   {"12800", false, 500}, {"65536", false, 500}, {"1.5", false, 500},
                 {"abc", false, 500},   {"-1", false, 500},    {"", false, 500},      {"$10", false, 500}};
    for (const Case& c : cases) {
        TMacroEdit edit(kept, 3);
        ASSERT_TRUE(edit.DelaysKept);
        ASSERT_TRUE(edit.SetStep(0, 0, 0));
        EXPECT_EQ(edit.SetDelay(0, c.text), c.ok) << c.text;
        EXPECT_EQ(edit.StepDelay(0), c.value) << c.text;
    }

    // Where delays are not kept, a stored 250 still reads as 500, typing is refused, and Apply
    // writes 500 back into the slot.
    info.KeySlots[0][3] = info.KeySlots[0][0];
    info.KeySlots[0][3].MacroDelay = 250;
    TMacroEdit fixed(info, 3);
    EXPECT_FALSE(fixed.DelaysKept);
    EXPECT_EQ(fixed.StepDelay(0), 500);
    EXPECT_FALSE(fixed.SetDelay(0, "1000"));
    fixed.Apply(info);
    EXPECT_EQ(info.KeySlots[0][3].MacroDelay, 500);
}

TEST_F(MacroUnits, MovesFollowTheStep) {
    // MoveStep shifts a step by the given amount and leaves its old place empty. A target outside
    // the steps changes nothing.
    TMacroEdit edit(info, 3);
    edit.ClearSteps();
    ASSERT_TRUE(edit.SetStep(0, 2, 0));
    edit.MoveStep(0, 1);
    EXPECT_EQ(edit.Steps[1].Params[0], 2);
    EXPECT_LT(edit.Steps[0].ProtocolIndex, 0);
    edit.MoveStep(1, -5); // nowhere: unchanged
    EXPECT_EQ(edit.Steps[1].Params[0], 2);
}

// ---- alias grid ----

TEST_F(EditorUnits, AliasGridRoundTrip) {
    // Five keys with key 1 disabled and key 3 a macro give rows only for items 0, 2 and 4. Cell
    // index c of a row holds alias name c.
    TMyModelRecord m = MakeNumberedModel(1, 0, 5, {"TV"});
    m.Keys[1].Disabled = 1;
    m.Keys[3].KeyType = MacroKeyType;
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    TIRKeyNameItem aliases(5);
    for (size_t i = 0; i < 5; ++i) {
        aliases[i].KeyIndex = uint8_t(i);
        aliases[i].Names[0] = "K" + std::to_string(i + 1);
        aliases[i].Names[1] = "A" + std::to_string(i + 1);
        aliases[i].Names[31] = "LAST";
    }
    TAliasRows rows = AliasRows(aliases, info.NetKeys);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Item, 0);
    EXPECT_EQ(rows[1].Item, 2);
    EXPECT_EQ(rows[2].Item, 4);
    EXPECT_EQ(rows[1].Cells[1], "A3");

    // Writing back cuts names to 14 bytes ("VOLUME-UP-LONG") and empties a name whose cell was
    // cleared. Cell 32, beyond the last name, is not written, so Names[31] keeps "LAST". Items
    // without a row are left untouched.
    rows[1].Cells[2] = "VOLUME-UP-LONGER-THAN-14";
    rows[1].Cells[1] = "";
    rows[2].Cells[32] = "NEVER";
    TIRKeyNameItem back = aliases;
    RowsToAliases(rows, back);
    EXPECT_EQ(back[2].Names[1], "");
    EXPECT_EQ(back[2].Names[2], "VOLUME-UP-LONG");
    EXPECT_EQ(back[1], aliases[1]); // disabled: no row, untouched
    EXPECT_EQ(back[4].Names[31], "LAST");
    EXPECT_EQ(AliasRows(back, info.NetKeys)[1].Cells[2], "VOLUME-UP-LONG");

    // Names opened from a remote fill one column; item 1 has no row.
    NamesIntoColumn(rows, 3, {"P1", "P2", "P3"});
    EXPECT_EQ(rows[0].Cells[3], "P1");
    EXPECT_EQ(rows[1].Cells[3], "P3");
    EXPECT_EQ(rows[2].Cells[3], "");
}

TEST_F(EditorUnits, NamesOfAStoredRemoteGoToTheirDefinitions) {
    TMyModelRecord m = MakeNumberedModel(1, 0, 4, {"TV"});
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    TFileMyData rec;
    // Stored names go to the definition that matches their key id over four definitions. Id 9 has
    // no definition and is dropped, and definitions without a key get an empty name.
    for (auto [id, name] : std::vector<std::pair<int32_t, const char*>>{{2, "MUTE"}, {0, "POWER"}, {9, "NONE"}}) {
        TFileMyKey k;
        k.KeyId = id;
        k.KeyName = name;
        rec.Keys.push_back(k);
    }
    EXPECT_EQ(NamesFromMyRecord(rec, info, 4), (std::vector<std::string>{"POWER", "", "MUTE", ""}));

    ReadKeyNameSetFile(std::string(IRT_DATA_DIR) + "/keyname.ini", KeyNameSets);
    TFactoryDatabase db;
    ASSERT_EQ(db.LoadKeysData(std::string(IRT_DATA_DIR) + "/keysData.rif"), KeysDataOk);
    ASSERT_EQ(db.LoadRemoteDb(std::string(IRT_DATA_DIR) + "/remote.db"), RemoteDbOk);
    TCurrCodeInfo wide;
    wide.ApplyModelFrame(MakeNumberedModel(1, 0, 86, {"TV"}));
    // A factory remote fills all 86 definitions with at least one name. Remote -1 yields the
    // requested count of empty names.
    const std::vector<std::string> names = NamesFromFactoryRemote(db, 0, wide, 86);
    ASSERT_EQ(names.size(), 86u);
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) { return !n.empty(); }));
    EXPECT_EQ(NamesFromFactoryRemote(db, -1, wide, 3), std::vector<std::string>(3));
}

// ---- key-id maps ----

TEST_F(EditorUnits, KeyIdCellParsing) {
    // A cell is empty, a number optionally followed by a bracketed label, or bad, and v changes
    // only for a value (the sentinel 99 stays otherwise). Numbers from 0 to 65534 are stored in
    // int16_t, so 40000 wraps to a negative entry; 65535 means none and is refused, as are
    // negatives and larger numbers.
    struct Case {
        const char* text;
        TKeyIdCell kind;
        int16_t value;
    } cases[] = {{"", TKeyIdCell::Empty, 99},   {"  ", TKeyIdCell::Empty, 99},      {"7", TKeyIdCell::Value, 7},
                 {"12[MUTE]", TKeyIdCell::Value, 12}, {"3[]", TKeyIdCell::Value, 3}, {"abc", TKeyIdCell::Bad, 99},
                 {"7[", TKeyIdCell::Bad, 99},  {"[7]", TKeyIdCell::Bad, 99},
                 // The device reads an id as unsigned 16 bits, 65535 meaning none.
                 {"0", TKeyIdCell::Value, 0}, {"65534", TKeyIdCell::Value, int16_t(65534)},
                 {"40000[]", TKeyIdCell::Value, int16_t(40000)}, {"65535", TKeyIdCell::Bad, 99},
                 {"65537", TKeyIdCell::Bad, 99}, {"-1", TKeyIdCell::Bad, 99}, {"-5", TKeyIdCell::Bad, 99}};
    for (const Case& c : cases) {
        int16_t v = 99;
        EXPECT_EQ(ParseKeyIdCell(c.text, v), c.kind) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // KeyIdText appends the set's name in brackets, with empty brackets when the name or the set
    // is missing. An entry of -1 shows nothing, and other negative entries show as their unsigned
    // value.
    TKN_KeyNames sets{{"TV", TStrArray(KeyNameSetSize)}};
    sets[0].Names[12] = "MUTE";
    EXPECT_EQ(KeyIdText(12, sets, 0), "12[MUTE]");
    EXPECT_EQ(KeyIdText(13, sets, 0), "13[]");
    EXPECT_EQ(KeyIdText(12, {}, -1), "12[]");
    EXPECT_EQ(KeyIdText(-1, sets, 0), "");
    // An entry above 32767 is shown as the device reads it.
    EXPECT_EQ(KeyIdText(int16_t(40000), sets, 0), "40000[]");
    EXPECT_EQ(KeyIdText(int16_t(65534), {}, -1), "65534[]");
}

TEST_F(EditorUnits, KeyIdMapsAreEditedOnACopy) {
    // Definition 2 is disabled and holds entry 44 in map 1, so the test can show that a key
    // without a row keeps its entries.
    TMyModelRecord m = MakeNumberedModel(1, 0, 4, {"TV", "DVD"});
    m.Keys[2].Disabled = 1;
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    info.NetKeys[2].KeyIdMaps[1][0] = 44;
    const TCurrCodeInfo before = info;

    // The editor lists rows for enabled definitions only. SetCell and Entry take definition, map
    // and entry index; bad text leaves the entry at -1, and IdUsed sees the new 7.
    TKeyIdMapEdit edit(info);
    EXPECT_EQ(edit.Rows(), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(edit.SetCell(1, 1, 2, "7"), TKeyIdCell::Value);
    EXPECT_EQ(edit.Entry(1, 1, 2), 7);
    EXPECT_TRUE(edit.IdUsed(1, 2, 7));
    EXPECT_EQ(edit.SetCell(0, 1, 2, "seven"), TKeyIdCell::Bad);
    EXPECT_EQ(edit.Entry(0, 1, 2), -1);
    // A page has one map: ticking map 1 and then map 2 leaves map 2, and unticking map 2 leaves no
    // map rather than map 1.
    edit.TickMap(1, 1, true);
    edit.TickMap(1, 2, true);
    EXPECT_EQ(edit.PageMap(1), 2);
    // Nothing reaches the code set before OK.
    EXPECT_EQ(info.NetKeys[1].KeyIdMaps, before.NetKeys[1].KeyIdMaps);
    EXPECT_EQ(info.PageKeyIdMap, before.PageKeyIdMap);
    edit.Apply(info);
    EXPECT_EQ(info.NetKeys[1].KeyIdMaps[1][2], 7);
    EXPECT_EQ(info.PageKeyIdMap[1], 2);
    EXPECT_EQ(info.NetKeys[2].KeyIdMaps[1][0], 44); // disabled: no row, kept
    edit.TickMap(1, 2, false);
    EXPECT_EQ(edit.PageMap(1), NoKeyIdMap);
}

// ---- filling pages ----

class PageFillUnits : public EditorUnits {
protected:
    // The fixture loads the key name sets and the factory database. It gives page 1 an "OLD" key
    // and code text so that tests can see whether a failed fill touched the page, and it holds one
    // user record numbered "12" with a POWER key.
    void SetUp() override {
        EditorUnits::SetUp();
        ReadKeyNameSetFile(std::string(IRT_DATA_DIR) + "/keyname.ini", KeyNameSets);
        ASSERT_EQ(db.LoadKeysData(std::string(IRT_DATA_DIR) + "/keysData.rif"), KeysDataOk);
        ASSERT_EQ(db.LoadRemoteDb(std::string(IRT_DATA_DIR) + "/remote.db"), RemoteDbOk);
        info.ApplyModelFrame(OwnKeyModel(1, 0, 40, {"TV", "DVD"}));
        info.StoreKeyInSlot(1, 0, Key(0, "OLD", "PID0001", {1, 2}));
        info.CodeText[1] = "OLD";
        TFileMyData rec;
        rec.Number = "12";
        rec.Brand = "Acme";
        rec.Model = "T1";
        rec.DeviceType = "TV";
        TFileMyKey k;
        k.KeyId = 0;
        k.KeyName = "POWER";
        k.PID = "PID0001";
        k.Params[0] = 5;
        k.Params[1] = 6;
        rec.Keys.push_back(k);
        items.push_back(rec);
    }
    // The text is the device type letter followed by the display number padded to four digits, the
    // form in which a factory code is typed.
    std::string factoryCode(size_t Model) const {
        const TMDFYModel& m = db.RemoteDb().Models[Model];
        char text[8];
        std::snprintf(text, sizeof text, "%c%04d", DeviceTypeCodeChar(m.DeviceTypeIndex),
                      CodeIdToDisplayNumber(m.CodeId));
        return text;
    }
    TFactoryDatabase db;
    TFileMyDataItems items;
    TCurrCodeInfo info;
};

// A factory code is found after trimming and gets the brand "Code." followed by the code. "M12"
// finds the user record numbered 12, but the lower-case "m12" does not. A code that is not found
// leaves page 1 with empty code text, empty brand and no keys, and page 0 stays empty in every
// case.
TEST_F(PageFillUnits, TypedCodes) {
    const std::string code = factoryCode(0);
    struct Case {
        std::string text;
        TTypedCode result;
        std::string codeText, brand;
    } cases[] = {
        {" " + code + " ", TTypedCode::Factory, code, "Code." + code},
        {"M12", TTypedCode::MyRecord, "M12", "Acme"},
        {"m12", TTypedCode::NotFound, "", ""},
        {"M13", TTypedCode::NotFound, "", ""},
        {"", TTypedCode::NotFound, "", ""},
    };
    for (const Case& c : cases) {
        TCurrCodeInfo work = info;
        EXPECT_EQ(ApplyTypedCode(work, db, items, 1, c.text), c.result) << c.text;
        EXPECT_EQ(work.CodeText[1].str(), c.codeText) << c.text;
        EXPECT_EQ(work.Brand[1].str(), c.brand) << c.text;
        EXPECT_EQ(work.CountAssignedKeys(1) > 0, c.result != TTypedCode::NotFound) << c.text;
        EXPECT_EQ(work.CountAssignedKeys(0), 0);
    }
    TCurrCodeInfo work = info;
    // The test code is matched without case and sets both pages' code text to the upper-case
    // "TEST".
    EXPECT_EQ(ApplyTypedCode(work, db, items, 0, "tEsT"), TTypedCode::TestCode);
    EXPECT_EQ(work.CodeText[0], "TEST");
    EXPECT_EQ(work.CodeText[1], "TEST");
}

// Record 0 fills page 1 and takes its CodeId from the record number; the factory model then
// replaces the page and changes its Source.
TEST_F(PageFillUnits, MyRecordAndFactoryModelFillThePage) {
    TCurrCodeInfo work = info;
    ASSERT_TRUE(ApplyMyRecord(work, items, 0, 1));
    EXPECT_EQ(work.Source[1], PageFromUserDb);
    EXPECT_EQ(work.CodeId[1], 12);
    EXPECT_EQ(work.KeySlots[1][0].Params[0], 5);
    ASSERT_TRUE(ApplyFactoryModel(work, db, 0, 1));
    EXPECT_EQ(work.CodeText[1].str(), factoryCode(0));
    EXPECT_EQ(work.Source[1], PageFromFactory);
    EXPECT_GT(work.CountAssignedKeys(1), 0);
}

// Each failure leaves page 1's "OLD" code text and single key unchanged: a record index past the
// list, a database without key data, a model index past the end, and remote -1.
TEST_F(PageFillUnits, AFailedApplyKeepsThePage) {
    TFactoryDatabase noKeys; // the index without key data: no model has a remote
    ASSERT_EQ(noKeys.LoadRemoteDb(std::string(IRT_DATA_DIR) + "/remote.db"), RemoteDbOk);
    struct Case {
        const char* what;
        std::function<bool(TCurrCodeInfo&)> apply;
    } cases[] = {
        {"record gone", [&](TCurrCodeInfo& i) { return ApplyMyRecord(i, items, 5, 1); }},
        {"model without remote", [&](TCurrCodeInfo& i) { return ApplyFactoryModel(i, noKeys, 0, 1); }},
        {"model beyond", [&](TCurrCodeInfo& i) { return ApplyFactoryModel(i, db, 1 << 20, 1); }},
        {"remote beyond", [&](TCurrCodeInfo& i) { return ApplyFactoryRemote(i, db, -1, 1, "X"); }},
    };
    for (const Case& c : cases) {
        TCurrCodeInfo work = info;
        EXPECT_FALSE(c.apply(work)) << c.what;
        EXPECT_EQ(work.CodeText[1], "OLD") << c.what;
        EXPECT_EQ(work.KeySlots[1][0].KeyName, "OLD") << c.what;
        EXPECT_EQ(work.CountAssignedKeys(1), 1) << c.what;
    }
}

// The copied key's name gets the source text in brackets and its page is marked edited.
// CopiedKeyName's result for the long inputs is 32 bytes.
TEST_F(PageFillUnits, KeySelectorCopiesOneKey) {
    TCurrCodeInfo work = info;
    ASSERT_TRUE(ApplyDatabaseKey(work, 0, 3, Key(9, "VOLUME+", "PID0001", {7, 8}), "Acme / T1"));
    EXPECT_EQ(work.KeySlots[0][3].KeyName, "VOLUME+(Acme / T1)");
    EXPECT_EQ(work.KeySlots[0][3].Params[1], 8);
    EXPECT_EQ(work.Source[0], PageEdited);
    EXPECT_EQ(CopiedKeyName("A-VERY-LONG-KEY-NAME", "Some Brand / Some Model").size(), 32u);

    // A learned raw key copied from another page keeps its waveform and carrier.
    work.RawWaves[1].resize(work.KeySlots[1].size());
    work.KeySlots[1][5].KeyName = "RAW";
    work.RawWaves[1][5] = {36000, {9000, -4500, 560, -560}};
    ASSERT_TRUE(ApplyPageKey(work, 0, 4, 1, 5));
    EXPECT_EQ(work.KeySlots[0][4].ProtocolIndex, -1);
    ASSERT_EQ(work.RawWaves[0].size(), work.KeySlots[0].size());
    EXPECT_EQ(work.RawWaves[0][4].Carrier, 36000);
    EXPECT_EQ(work.RawWaves[0][4].Durations, work.RawWaves[1][5].Durations);
    EXPECT_EQ(work.KeySlots[0][4].KeyName, "RAW(DVD)");
    EXPECT_TRUE(work.IsSlotAssigned(0, 4));
    // A key with a protocol is copied with its parameters unchanged.
    ASSERT_TRUE(ApplyPageKey(work, 0, 6, 1, 0));
    EXPECT_EQ(work.KeySlots[0][6].Params, info.KeySlots[1][0].Params);
}

} // namespace
