#pragma once
// The main window's code table as plain data: one row per key of the page shown,
// the slot each row stands for, what each cell accepts, and writing the rows back
// into the page's key slots. The window only shows the rows and asks this unit.
// Texts are the code set's 8-bit bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/CodeSet.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

enum TGridColumn : int32_t {
    ColNumber = 1,
    ColKeyName = 2,
    ColPid = 3,
    ColProtocolName = 4,
    ColSlotName = 5,
    ColTest = 6,
    ColCodeSelect = 7,
    ColKeySelect = 8,
    ColParam1 = 9,
    GridColCount = 17,
};
constexpr int32_t GridParamCount = 8;
constexpr size_t SlotKeyNameLength = 32;

// UI texts the table's refusals show (caption: UI text 10).
constexpr int32_t TxtNoSuchProtocol = 114;
constexpr int32_t TxtNotHexadecimal = 115;
constexpr int32_t TxtValueTooLarge = 245; // its "%s" is the element's bit count
constexpr int32_t TxtValueEmpty = 246;
constexpr int32_t TxtMessageCaption = 10;
// The one spelling of a raw wave's protocol cells, in the table and after learning.
inline constexpr const char* RawWavePid = "PIDAUTO";
inline constexpr const char* RawWaveName = "unknown";

struct TRowMapItem {
    int32_t Slot = -1;
    bool IsMacro = false;
};

struct TGridRow {
    std::array<std::string, GridColCount> Cells;
    TRowMapItem Map;
    bool TestButton = false;
    bool SelectorButtons = false;
};

// What became of a typed or pasted value.
struct TCellResult {
    bool Accepted = false;
    int32_t Message = 0;    // UI text to show, 0 none
    std::string MessageArg;  // shown after the text
    std::string MessageFill; // put in place of the text's "%s"
    bool SlotsChanged = false;
    bool ParamColumnsChanged = false;
    bool RowsChanged = false; // rebuilt: the page's hidden mark was lifted
};

// A parameter cell's text as the slot stores it: hexadecimal digits of at most 32
// bits, never negative ("FFFFFFFF" is 4294967295, shown again as typed). False for
// anything else, nine digits of value included.
bool ParseParamText(std::string_view Text, int64_t& Value);
// Why a parameter text does not fit an element of Bits bits: 0 when it fits (Value
// set), else the UI text that says why.
int32_t CheckParamText(std::string_view Text, int32_t Bits, int64_t& Value);
// The bits parameter Param of the protocol at Index holds: its digits times the bits
// of a symbol, at most 32 (what a cell stores).
int32_t ParamBitsOf(const TMyClientGsList& Library, int32_t Index, int32_t Param);
// A parameter value as the table shows it: at least two upper-case hexadecimal digits.
std::string ParamText(int64_t Value);
// A typed protocol id: trimmed, and "PID" put in front of exactly four characters.
std::string CompletePidText(std::string_view Text);

// Some page has assigned keys that were edited or learned (the close question).
bool HasEditedPages(const TCurrCodeInfo& Info);
// Page Page has assigned keys that were edited or learned.
bool IsPageEdited(const TCurrCodeInfo& Info, int32_t Page);

class TCodeTable {
public:
    explicit TCodeTable(TCurrCodeInfo& Info, const TMyClientGsList& Library = ProtocolLibrary);

    // Rebuilds the rows for Page (no rows for a page the code set lacks).
    void Fill(int32_t Page);
    int32_t Page() const { return page_; }
    int32_t RowCount() const { return int32_t(rows_.size()); }
    // Row from 1; nullptr outside the rows.
    const TGridRow* Row(int32_t Row) const;
    std::string Cell(int32_t Row, int32_t Col) const;
    // The first row that stands for Slot, 0 when none.
    int32_t RowOfSlot(int32_t Slot) const;

    // Parameter columns the page's slots use, and the ones the typed PIDs use.
    int32_t ParamColumnCount() const;
    int32_t TypedParamColumnCount() const;

    bool CanEditCell(int32_t Row, int32_t Col) const;
    // A value typed into a cell. Every accepted change marks the page edited and is
    // written into the slots at once.
    TCellResult SetCellText(int32_t Row, int32_t Col, std::string_view Text);

    // Writes the rows into the page's slots. False, with nothing written, when a
    // parameter cell does not convert; BadText then holds it.
    bool Commit(std::string* BadText = nullptr);

    bool CanMove(int32_t Row, int32_t Delta) const;
    TCellResult Move(int32_t Row, int32_t Delta);
    bool CanDelete(int32_t Row) const;
    TCellResult Delete(int32_t Row);
    // Places the page's enabled keys again by name and rebuilds the rows.
    void SortByName();

    // Tab-separated text of columns Left..Right of rows Top..Bottom.
    std::string CopyText(int32_t Top, int32_t Left, int32_t Bottom, int32_t Right) const;
    // Empties the editable cells of the block (after the caller copied it).
    TCellResult Cut(int32_t Top, int32_t Left, int32_t Bottom, int32_t Right);
    // Clipboard text at a cell: without a TAB into that cell, else as a block from
    // column 1 of the row; cells beyond the table are dropped, every cell checked.
    TCellResult Paste(int32_t Row, int32_t Col, std::string_view Text);

    // Set by every change through the table.
    bool Edited = false;

private:
    TGridRow* row(int32_t Row);
    bool hidden() const;
    // The row stands for an owner key: its code shows as "****".
    bool masked(int32_t Row) const;
    // Typing or pasting a PID over an owner key replaces it: its hidden values go.
    void replaceOwnerKey(int32_t Row);
    bool replacedOwner_ = false; // since the last commit
    // The page's last owner key went: the page shows and hands on its codes again.
    void showWhenLifted(bool HadOwnerKeys, TCellResult& Result);
    int32_t paramCountOfCell(int32_t Row) const;
    void fillRow(int32_t Row, int32_t Def, int32_t Slot);
    bool definitionOnPage(int32_t Def) const;
    void markEdited();
    // The PID cell took Text: protocol name and test button follow it.
    bool takePid(int32_t Row, std::string_view Text);
    bool pasteCell(int32_t Row, int32_t Col, std::string_view Text);
    // Checks a parameter text against its element; the cell takes the value's own text.
    TCellResult takeParam(int32_t Row, int32_t Col, std::string_view Text);
    void clearCell(int32_t Row, int32_t Col);
    TCellResult commitResult(TCellResult Result);

    TCurrCodeInfo& info_;
    const TMyClientGsList& library_;
    int32_t page_ = -1;
    std::vector<TGridRow> rows_;
};

// Exchanges two slots of a page whole, and their raw waves when the page has both.
void SwapSlots(TCurrCodeInfo& Info, int32_t Page, int32_t A, int32_t B);

} // namespace irt
