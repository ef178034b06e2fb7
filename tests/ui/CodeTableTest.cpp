/*
 * Tests the main window's code table, which shows one page of the global CurrCodeInfo as rows of
 * key slots and writes typed, pasted, moved, cut or deleted cells back into that page. Each
 * fixture test applies a model frame built by OwnKeyModel, calls Fill for one page, drives the
 * table, and then checks both the cells shown and the slot data underneath. The free tests cover
 * the hexadecimal parsing and per-element bit checks that the cell edits rely on. The protocol
 * library and CurrCodeInfo are process-wide state that every test reads and changes.
 */
#include <gtest/gtest.h>

#include "codedata/HiddenCodes.h"
#include "ui/main/CodeTable.h"
#include "ui/main/KeySlotMap.h"
#include "ui/UiFixtures.h"

namespace irt::test {
namespace {

// ParseParamText takes bare hexadecimal up to 0xFFFFFFFF, trimmed and in either case, and counts
// value rather than digits. So "000000001" (nine digits) is 1, while "100000000" exceeds 32 bits
// and is refused. Signs and "$" or "0x" prefixes are refused.
TEST(ParamText, TypedValuesAsTheSlotStoresThem) {
    struct Case {
        const char* Text;
        bool Ok;
        int64_t Value;
    } cases[] = {
        {"0", true, 0},          {"1f", true, 0x1F},      {" 7E ", true, 0x7E},  {"FFFFFFFF", true, 0xFFFFFFFF},
        {"80000000", true, 0x80000000}, {"000000001", true, 1}, {"100000000", false, 0},
        {"FFFFFFFFF", false, 0}, {"12G", false, 0},       {"", false, 0},        {"-1", false, 0},
        {"$10", false, 0},       {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // The sentinel is checked only for accepted texts, so what a refused parse leaves in v is
        // not pinned down here.
        int64_t v = 12345;
        EXPECT_EQ(ParseParamText(c.Text, v), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
    // ParamText writes upper-case hex padded to at least two digits: 0 becomes "00", but 0xABC
    // stays three digits.
    EXPECT_EQ(ParamText(0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(ParamText(0), "00");
    EXPECT_EQ(ParamText(0xABC), "ABC");
    // A trimmed four-digit number gains the "PID" prefix, and text that already has it is kept.
    // The shorter "51" comes back as typed and is left for the PID check to refuse.
    EXPECT_EQ(CompletePidText(" 0051 "), "PID0051");
    EXPECT_EQ(CompletePidText("PID0051"), "PID0051");
    EXPECT_EQ(CompletePidText("51"), "51");
}

class CodeTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Most cases type parameters under PID0051, so a library without parameters for it would
        // make every later expectation meaningless.
        LoadShippedProtocols();
        ASSERT_GT(ParamsOf("PID0051"), 0);
    }
    void apply(const TMyModelRecord& m) { CurrCodeInfo.ApplyModelFrame(m); }
    ProgramFolder folder;
    // The table is bound to the global CurrCodeInfo, so apply() and direct changes to CurrCodeInfo
    // are what the next Fill shows.
    TCodeTable table{CurrCodeInfo};
};

// Five keys with key index 2 disabled leave four rows, numbered from 1. Row 3 shows K4 and maps to
// slot 3, so a row's slot follows its key definition rather than its row position.
TEST_F(CodeTableTest, OneRowPerEnabledKeyWithItsSlot) {
    TMyModelRecord m = OwnKeyModel(0x10, 0, 5, {"TV", "DVD"});
    m.Keys[2].Disabled = 1;
    apply(m);
    table.Fill(1);
    ASSERT_EQ(table.RowCount(), 4);
    EXPECT_EQ(table.Cell(1, ColNumber), "1");
    EXPECT_EQ(table.Cell(3, ColKeyName), "K4");
    EXPECT_EQ(table.Row(3)->Map.Slot, 3);
    // An empty slot's row offers the selector buttons but no test button; the test button appears
    // once a protocol is set (see the next test).
    EXPECT_TRUE(table.Row(3)->SelectorButtons);
    EXPECT_FALSE(table.Row(3)->TestButton);
    // A page number beyond the model's pages yields an empty table rather than an error.
    table.Fill(2); // the model has two pages only
    EXPECT_EQ(table.RowCount(), 0);
}

// Every case types into row 1 in order, so each expected cell reflects the last accepted value;
// after "1f" is accepted, each refused text leaves "1F" in place. The protocol name column is
// read-only and refused with message 0. A parameter column past the protocol's count is refused
// and stays empty.
TEST_F(CodeTableTest, TypedCellsTable) {
    apply(OwnKeyModel(0x10, 0, 3, {"TV"}));
    table.Fill(0);
    const int32_t params = ParamsOf("PID0051");
    struct Case {
        int32_t Col;
        const char* Text;
        bool Accepted;
        int32_t Message;
        const char* CellAfter;
    } cases[] = {
        {ColPid, "0051", true, 0, "PID0051"},
        {ColParam1, "1f", true, 0, "1F"}, // shown as stored
        {ColParam1, "ffffffff", false, TxtValueTooLarge, "1F"}, // an 8-bit element: refused, old value kept
        {ColParam1, "1FF", false, TxtValueTooLarge, "1F"},
        {ColParam1, "123456789", false, TxtValueTooLarge, "1F"},
        {ColParam1, "12x", false, TxtNotHexadecimal, "1F"},
        {ColParam1, "  ", false, TxtValueEmpty, "1F"},
        {ColParam1, "000FF", true, 0, "FF"},
        {ColPid, "9999", false, TxtNoSuchProtocol, "PID0051"},
        {ColPid, "PIDXYZ", false, TxtNoSuchProtocol, "PID0051"},
        {ColProtocolName, "x", false, 0, nullptr},
        {ColParam1 + params, "01", false, 0, ""}, // beyond the protocol's parameters
    };
    for (const Case& c : cases) {
        TCellResult r = table.SetCellText(1, c.Col, c.Text);
        EXPECT_EQ(r.Accepted, c.Accepted) << c.Col << " " << c.Text;
        EXPECT_EQ(r.Message, c.Message) << c.Col << " " << c.Text;
        if (c.CellAfter) {
            EXPECT_EQ(table.Cell(1, c.Col), c.CellAfter) << c.Col << " " << c.Text;
        }
    }
    // The protocol name column is filled from the PID accepted earlier in the case list.
    EXPECT_EQ(table.Cell(1, ColProtocolName), "NECext");
    EXPECT_TRUE(table.Row(1)->TestButton);
    // Accepting the PID stores the protocol in page 0's first slot and sets Source[0] to 2, the
    // value that later tests read as an edited page.
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].ProtocolIndex, FindProtocolIndex("PID0051"));
    EXPECT_EQ(CurrCodeInfo.Source[0], 2);
    EXPECT_TRUE(table.Edited);
}

// CheckParamText returns 0 or a message id, and allows up to 2^Bits - 1: with 13 bits, 0x1FFF
// passes and 0x2000 is refused. Leading zeros do not count ("0FF" fits in 8 bits), and with 0 bits
// only "0" passes.
TEST(ParamText, EachElementTakesWhatItsBitsHold) {
    struct Case {
        const char* Text;
        int32_t Bits;
        int32_t Message;
        int64_t Value;
    } cases[] = {
        {"FF", 8, 0, 0xFF},           {"100", 8, TxtValueTooLarge, 0},     {"0FF", 8, 0, 0xFF},
        {"1FFF", 13, 0, 0x1FFF},      {"2000", 13, TxtValueTooLarge, 0},   {"FFFF", 16, 0, 0xFFFF},
        {"FFFFFFFF", 32, 0, 0xFFFFFFFF}, {"123456789", 32, TxtValueTooLarge, 0}, {"", 8, TxtValueEmpty, 0},
        {"x1", 8, TxtNotHexadecimal, 0}, {"0", 0, 0, 0},                 {"1", 0, TxtValueTooLarge, 0},
    };
    for (const Case& c : cases) {
        // The value is checked only when the message is 0; for refused texts the test leaves v
        // unchecked.
        int64_t v = -7;
        EXPECT_EQ(CheckParamText(c.Text, c.Bits, v), c.Message) << c.Text << " " << c.Bits;
        if (c.Message == 0) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
}

// Row 2 maps to slot 1 of page 0, which is why the slot checks below use index [0][1].
TEST_F(CodeTableTest, StoredValueIsShownAgainAndEmptyingThePidFreesTheSlot) {
    apply(OwnKeyModel(0x10, 0, 2, {"TV"}));
    table.Fill(0);
    table.SetCellText(2, ColPid, "PID0051");
    EXPECT_EQ(ParamBitsOf(ProtocolLibrary, FindProtocolIndex("PID0051"), 0), 8);
    TCellResult big = table.SetCellText(2, ColParam1, "FFFFFFFF");
    EXPECT_EQ(big.Message, TxtValueTooLarge);
    // MessageFill carries the element width, 8, for insertion into the too-large message.
    EXPECT_EQ(big.MessageFill, "8");
    EXPECT_TRUE(table.SetCellText(2, ColParam1, "ff").Accepted);
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][1].Params[0], 0xFF);
    // Fill rebuilds every cell from the slot, so the "FF" shown here is read back from the slot
    // rather than kept from the text typed.
    table.Fill(0); // a page switch shows what the slot holds
    EXPECT_EQ(table.Cell(2, ColParam1), "FF");
    EXPECT_TRUE(CurrCodeInfo.IsSlotAssigned(0, 1));
    // An empty PID is accepted as a removal: it unassigns the slot and clears the protocol name
    // cell.
    TCellResult r = table.SetCellText(2, ColPid, "");
    EXPECT_TRUE(r.Accepted);
    EXPECT_FALSE(CurrCodeInfo.IsSlotAssigned(0, 1));
    EXPECT_TRUE(table.Cell(2, ColProtocolName).empty());
}

// A typed slot name longer than the slot holds is cut between double-byte
// characters, never inside one.
TEST_F(CodeTableTest, ATypedSlotNameIsCutBetweenCharacters) {
    // The typed name is "a" plus 20 two-byte characters, 41 bytes. The kept part is "a" plus 15
    // whole characters (31 bytes), because a sixteenth character would take it to 33 bytes.
    apply(OwnKeyModel(0x10, 0, 2, {"TV"}));
    table.Fill(0);
    const std::string zhong = "\xD6\xD0"; // one character, two bytes
    std::string typed = "a";
    for (int i = 0; i < 20; ++i) typed += zhong;
    ASSERT_TRUE(table.SetCellText(2, ColSlotName, typed).Accepted);
    const std::string kept = "a" + typed.substr(1, 30);
    EXPECT_EQ(table.Cell(2, ColSlotName), kept);
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][1].KeyName.str(), kept);
}

// Two tables share CurrCodeInfo: the first sets slot 0's first parameter to 0x12, and the second
// has a PID pasted into row 2 before its parameter cell is forced to "zz".
TEST_F(CodeTableTest, CommitRefusesANonHexParameterAndWritesNothing) {
    apply(OwnKeyModel(0x10, 0, 2, {"TV"}));
    table.Fill(0);
    table.SetCellText(1, ColPid, "0051");
    table.SetCellText(1, ColParam1, "12");
    TCodeTable other(CurrCodeInfo);
    other.Fill(0);
    other.Paste(2, ColPid, "0051"); // a second row with a protocol
    std::string bad;
    // A cell changed behind the table's back (as a damaged paste would leave it).
    const_cast<TGridRow*>(other.Row(2))->Cells[ColParam1] = "zz";
    // Commit fails, reports the offending text through the out-parameter, and slot 0 still holds
    // the 0x12 set through the first table.
    EXPECT_FALSE(other.Commit(&bad));
    EXPECT_EQ(bad, "zz");
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].Params[0], 0x12);
}

// Source[0] is reset to 0 so that the edit marks checked below come only from Move and Delete. The
// stored key fills every parameter with j + 1, so a move that dropped or shifted a value would
// show up.
TEST_F(CodeTableTest, MoveKeepsAllValuesWithTheirRowAndDeleteMarksThePageEdited) {
    apply(OwnKeyModel(0x10, 0, 3, {"TV"}));
    CurrCodeInfo.Source[0] = 0;
    _TPX_Key key;
    key.ProtocolIndex = FindProtocolIndex("PID0051");
    key.KeyName = "MINE";
    for (size_t j = 0; j < KeyParamCount; ++j) key.Params[j] = int64_t(j + 1);
    CurrCodeInfo.StoreKeyInSlot(0, 0, key);
    table.Fill(0);
    ASSERT_TRUE(table.CanMove(1, 1));
    // Row 1 is the first row, so a move upward is refused.
    EXPECT_FALSE(table.CanMove(1, -1));
    table.Move(1, 1);
    EXPECT_FALSE(CurrCodeInfo.IsSlotAssigned(0, 0));
    ASSERT_TRUE(CurrCodeInfo.IsSlotAssigned(0, 1));
    for (int32_t j = 0; j < ParamsOf("PID0051"); ++j) EXPECT_EQ(CurrCodeInfo.KeySlots[0][1].Params[size_t(j)], j + 1);
    EXPECT_EQ(table.Cell(2, ColSlotName), "MINE");

    CurrCodeInfo.Source[0] = 0;
    EXPECT_FALSE(HasEditedPages(CurrCodeInfo));
    CurrCodeInfo.StoreKeyInSlot(0, 2, key);
    table.Fill(0);
    ASSERT_TRUE(table.CanDelete(2));
    // After the move, row 1's slot is empty, so there is nothing to delete.
    EXPECT_FALSE(table.CanDelete(1));
    table.Delete(2);
    EXPECT_FALSE(CurrCodeInfo.IsSlotAssigned(0, 1));
    // Delete marks the page edited through Source, just as a typed PID does.
    EXPECT_EQ(CurrCodeInfo.Source[0], 2);
    EXPECT_TRUE(HasEditedPages(CurrCodeInfo)); // slot 2 still holds a code
    table.Fill(0);
    EXPECT_TRUE(table.Cell(2, ColPid).empty());
}

// A key with only a raw waveform has no protocol, so its row shows "PIDAUTO" and "unknown"; once
// it is deleted, its picture mark's value drops to 0.
TEST_F(CodeTableTest, DeletingALearnedRawKeyRemovesItForGood) {
    apply(OwnKeyModel(0x10, 0, 2, {"TV"}));
    _TPX_Key raw;
    raw.RawWave.Carrier = 38000;
    raw.RawWave.Durations = {9000, -4500, 560, -560};
    CurrCodeInfo.StoreKeyInSlot(0, 0, raw);
    table.Fill(0);
    ASSERT_EQ(table.Cell(1, ColPid), "PIDAUTO");
    EXPECT_EQ(table.Cell(1, ColProtocolName), "unknown");
    table.Delete(1);
    table.Fill(0);
    EXPECT_TRUE(table.Cell(1, ColPid).empty());
    EXPECT_EQ(ComputeKeyMarks(CurrCodeInfo, 0).front().Value, 0);
}

// Owner keys show as stars and keep their values; a PID typed or pasted over one
// replaces it with the user's own key, which shows. Once every key is the user's,
// the page holds no owner code and its mark is lifted.
// A deleted owner key leaves nothing of itself in its slot: its values and its
// mark go, and with the last one the page shows again.
TEST_F(CodeTableTest, ADeletedOwnerKeyLeavesNothingBehind) {
    // A key stored with the Owner origin shows "****" for its PID, and deleting it is reported as
    // changing rows.
    apply(OwnKeyModel(0x10, 0, 3, {"TV"}));
    _TPX_Key key;
    key.ProtocolIndex = FindProtocolIndex("PID0051");
    key.Params = {0x5A, 0xA5, 0x3C, 0xC3};
    key.Origin = TKeyOrigin::Owner;
    CurrCodeInfo.StoreKeyInSlot(0, 0, key);
    table.Fill(0);
    ASSERT_EQ(table.Cell(1, ColPid), "****");
    TCellResult deleted = table.Delete(1);
    ASSERT_TRUE(deleted.Accepted);
    EXPECT_TRUE(deleted.RowsChanged);
    const TSrcKeyInfo& s = CurrCodeInfo.KeySlots[0][0];
    EXPECT_EQ(s.Params, TKeyParams{});
    EXPECT_FALSE(s.IsOwner());
    EXPECT_TRUE(s.PID.empty());
    EXPECT_FALSE(PageCodesHidden(CurrCodeInfo, 0));
}

// The keys are stored without an origin; MarkPageOwnerCodes then hides the whole page, so both
// rows show stars. Commit passes and keeps the value 5 because starred cells are not parsed back.
TEST_F(CodeTableTest, HiddenPagesShowStarsUntilEveryKeyIsReplaced) {
    apply(OwnKeyModel(0x10, 0, 3, {"TV"}));
    _TPX_Key key;
    key.ProtocolIndex = FindProtocolIndex("PID0051");
    key.Params[0] = 5;
    CurrCodeInfo.StoreKeyInSlot(0, 0, key);
    CurrCodeInfo.StoreKeyInSlot(0, 1, key);
    MarkPageOwnerCodes(CurrCodeInfo, 0);
    table.Fill(0);
    EXPECT_EQ(table.Cell(1, ColPid), "****");
    EXPECT_EQ(table.Cell(1, ColParam1), "**");
    EXPECT_FALSE(table.CanEditCell(1, ColParam1)) << "hidden values are not edited";
    EXPECT_TRUE(table.Commit());
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].Params[0], 5);
    // Renaming an owner key keeps it an owner key.
    ASSERT_TRUE(table.SetCellText(1, ColSlotName, "MINE").Accepted);
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].Params[0], 5);
    EXPECT_EQ(table.Cell(1, ColPid), "****");

    // Typed over: the key is the user's and shows; the other still hides.
    TCellResult typed = table.SetCellText(1, ColPid, "0051");
    ASSERT_TRUE(typed.Accepted);
    // Only row 1 changes because row 2 still holds an owner key and the page stays hidden.
    EXPECT_FALSE(typed.RowsChanged);
    ASSERT_TRUE(table.SetCellText(1, ColParam1, "7").Accepted);
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][0].Params[0], 7);
    // The typed "7" is shown in the padded form that ParamText gives.
    EXPECT_EQ(table.Cell(1, ColParam1), "07");
    EXPECT_EQ(table.Cell(2, ColPid), "****");
    EXPECT_TRUE(PageCodesHidden(CurrCodeInfo, 0));

    // Pasted over the last one: no owner code is left.
    TCellResult pasted = table.Paste(2, ColNumber, "2\tK2\tPID0051\tNEC\tMINE2\t\t\t\t09\n");
    EXPECT_TRUE(pasted.Accepted);
    EXPECT_TRUE(pasted.RowsChanged);
    EXPECT_FALSE(PageCodesHidden(CurrCodeInfo, 0));
    EXPECT_EQ(table.Cell(2, ColPid), "PID0051");
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][1].Params[0], 9);
}

// The block is pasted at the first parameter cell but is still laid out from column one. Each cell
// is checked on its own: refused cells are left empty or unchanged while the paste as a whole is
// accepted.
TEST_F(CodeTableTest, PasteBlocksFromColumnOneAndCheckEveryCell) {
    apply(OwnKeyModel(0x10, 0, 3, {"TV"}));
    table.Fill(0);
    TCellResult r = table.Paste(2, ColParam1, "1\tPOWER\tPID0051\tNECext\tMINE\t\t\t\t10\t2G\t1FF\n2\tMUTE\tPID9999\n");
    EXPECT_TRUE(r.Accepted);
    EXPECT_EQ(table.Cell(2, ColKeyName), "K2"); // fixed columns refuse
    EXPECT_EQ(table.Cell(2, ColPid), "PID0051");
    EXPECT_EQ(table.Cell(2, ColSlotName), "MINE");
    EXPECT_EQ(table.Cell(2, ColParam1), "10");
    // "2G" is not hexadecimal, so the second parameter stays empty.
    EXPECT_TRUE(table.Cell(2, ColParam1 + 1).empty());
    EXPECT_TRUE(table.Cell(2, ColParam1 + 2).empty()); // too large for its 8 bits
    // The second pasted line names an unknown PID, so row 3 takes no protocol.
    EXPECT_TRUE(table.Cell(3, ColPid).empty());
    EXPECT_EQ(CurrCodeInfo.KeySlots[0][1].Params[0], 0x10);
    // The copy returns row 2's cells from the number column to the slot name, tab-separated and
    // ending in a newline.
    std::string copied = table.CopyText(2, ColNumber, 2, 5);
    EXPECT_EQ(copied, "2\tK2\tPID0051\tNECext\tMINE\n");
    // Cutting the PID cell frees the slot, as typing an empty PID does.
    table.Cut(2, ColPid, 2, ColPid);
    EXPECT_TRUE(table.Cell(2, ColProtocolName).empty());
    EXPECT_FALSE(CurrCodeInfo.IsSlotAssigned(0, 1));
}

// The second key set: page 1's slot j holds definition k + j in the table, the
// ticks, the key names and the picture's key numbers alike.
TEST_F(CodeTableTest, SecondKeySetOneRuleEverywhere) {
    // Six keys, with KeySetOffset 4 putting page 1's slot 0 at definition 4. The maps show that
    // definition 3 has no slot on page 1 (-1), and that on page 0 slot and definition coincide.
    TMyModelRecord m = OwnKeyModel(0x20, 0, 6, {"A", "B"});
    m.KeySetOffset = 4;
    apply(m);
    struct Map {
        int32_t Page, Def, Slot;
    } maps[] = {{0, 0, 0}, {0, 3, 3}, {0, 4, 4}, {1, 3, -1}, {1, 4, 0}, {1, 5, 1}};
    for (const Map& c : maps) {
        EXPECT_EQ(SlotOfDefinition(CurrCodeInfo, c.Page, c.Def), c.Slot) << c.Page << " " << c.Def;
        if (c.Slot >= 0) {
            EXPECT_EQ(DefinitionOfSlot(CurrCodeInfo, c.Page, c.Slot), c.Def);
        }
    }
    // Page 1 slot 1 is definition 5 (K6); slot 2 would be definition 6, past the six keys, so its
    // name is empty.
    EXPECT_EQ(KeyNameForSlot(CurrCodeInfo, 1, 1), "K6");
    EXPECT_EQ(KeyNameForSlot(CurrCodeInfo, 1, 2), "");
    EXPECT_EQ(CurrCodeInfo.GetKeyDisplayName(1, 1), "K6");

    // Page 1 shows two rows, for definitions 4 and 5. Row 1 is K5 on slot 0.
    table.Fill(1);
    ASSERT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.Cell(1, ColKeyName), "K5");
    EXPECT_EQ(table.Row(1)->Map.Slot, 0);
    table.SetCellText(2, ColPid, "0051");
    EXPECT_TRUE(CurrCodeInfo.IsSlotAssigned(1, 1));
    std::vector<TKeyMark> marks = ComputeKeyMarks(CurrCodeInfo, 1);
    ASSERT_EQ(marks.size(), 6u);
    // Only the sixth mark (definition 5, now assigned on page 1) carries the value 1.
    EXPECT_EQ(marks[5], (TKeyMark{6, false, 1}));
    EXPECT_EQ(marks[4], (TKeyMark{5, false, 0}));
    EXPECT_EQ(PictureKeyOfRow(CurrCodeInfo, 1, 1, false).KeyNumber, 6);
    // Picture key 6 seen from page 0 leads to page 1 row 2, and key 3 seen from page 1 leads back
    // to page 0 row 3. Each lookup moves to the page that owns the definition.
    TRowTarget t = RowOfPictureKey(CurrCodeInfo, 0, 6, 0, false);
    EXPECT_EQ(t.Page, 1);
    EXPECT_EQ(t.Row, 2);
    t = RowOfPictureKey(CurrCodeInfo, 1, 3, 0, false);
    EXPECT_EQ(t.Page, 0);
    EXPECT_EQ(t.Row, 3);
    table.Fill(0);
    EXPECT_EQ(table.RowCount(), 4);
}

TEST_F(CodeTableTest, KeyMarksOfDoublePagesAndMacroKeys) {
    // With DoublePages, six keys show as two sets with picture numbers 1 to 3, the flag marking
    // the second set. Slot 4 is the second set's key 2, so only that mark carries 1, and the
    // lookup below leads to row 5 (slot 4).
    TMyModelRecord m = OwnKeyModel(0x30, 0, 6, {"A"});
    m.DoublePages = true;
    apply(m);
    _TPX_Key key;
    key.ProtocolIndex = FindProtocolIndex("PID0051");
    CurrCodeInfo.StoreKeyInSlot(0, 4, key); // second set, second key
    std::vector<TKeyMark> marks = ComputeKeyMarks(CurrCodeInfo, 0);
    std::vector<TKeyMark> want{{1, false, 0}, {2, false, 0}, {3, false, 0},
                               {1, true, 0},  {2, true, 1},  {3, true, 0}};
    EXPECT_EQ(marks, want);
    EXPECT_EQ(RowOfPictureKey(CurrCodeInfo, 0, 2, 2, false).Row, 5);

    // Key index 2 is a macro key and disabled, yet it keeps a row and shows mark value 1 from its
    // IsMacro slot. This differs from the first test, where a disabled ordinary key lost its row.
    TMyModelRecord macro = OwnKeyModel(0x31, 0, 3, {"A"});
    macro.Keys[2].KeyType = MacroKeyType;
    macro.Keys[2].Disabled = 1;
    apply(macro);
    CurrCodeInfo.KeySlots[0][2].IsMacro = true;
    marks = ComputeKeyMarks(CurrCodeInfo, 0);
    EXPECT_EQ(marks.back(), (TKeyMark{3, true, 1}));
    table.Fill(0);
    ASSERT_EQ(table.RowCount(), 3);
    EXPECT_TRUE(table.Row(3)->Map.IsMacro);
    // A macro row's PID cannot be edited in the table.
    EXPECT_FALSE(table.CanEditCell(3, ColPid));
}

} // namespace
} // namespace irt::test
