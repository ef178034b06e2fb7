/*
 * TCodeTable mirrors one page of TCurrCodeInfo as grid rows numbered from 1, each row mapped to a
 * key slot (or to a macro definition on page 0). Fill builds the rows from the key definitions.
 * Edits change the row cells first, and Commit then writes the cells back into the page's slots.
 * SetCellText, Cut, Paste, Move and Delete return a TCellResult telling the window what to redraw
 * and which message to show. Slots whose owner code is hidden show masked texts and keep their
 * stored values until the user replaces the key.
 */
#include "ui/main/CodeTable.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "codedata/HiddenCodes.h"
#include "codedata/KeyPlacement.h"
#include "platform/Cp936Text.h"
#include "platform/IntText.h"
#include "protocol/DurationText.h"
#include "protocol/ProtocolTree.h"
#include "ui/main/KeySlotMap.h"

namespace irt {

namespace {

// Shown in parameter cells of a hidden owner key.
constexpr const char* HiddenParamText = "**";
// The Source value that markEdited writes and IsPageEdited tests.
constexpr uint8_t EditedSource = 2;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

const TProtocolRootRec* RootOf(const TMyClientGsList& Library, int32_t Index) {
    // A negative index (a slot with no protocol) and one past the library both give nullptr.
    if (Index < 0 || size_t(Index) >= Library.size()) return nullptr;
    return Library[size_t(Index)].View->RootRec();
}

int32_t ParamCountOf(const TMyClientGsList& Library, int32_t Index) {
    if (Index < 0 || size_t(Index) >= Library.size()) return 0;
    // Capped at GridParamCount, since the grid has no more parameter columns.
    return std::min<int32_t>(UserParamCount(*Library[size_t(Index)].View), GridParamCount);
}

// Empty parts are kept, so "a\t\tb" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string> SplitKeep(std::string_view Text, char Sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = Text.find(Sep, start);
        parts.emplace_back(Text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

std::vector<std::string> ClipboardLines(std::string_view Text) {
    std::vector<std::string> lines = SplitKeep(Text, '\n');
    for (std::string& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    // A trailing line break leaves one empty line, which is dropped: "x\r\n" gives the single line
    // "x".
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

} // namespace

bool ParseParamText(std::string_view Text, int64_t& Value) {
    return CheckParamText(Text, 32, Value) == 0;
}

int32_t CheckParamText(std::string_view Text, int32_t Bits, int64_t& Value) {
    std::string t = TrimBlanks(Text);
    if (t.empty()) return TxtValueEmpty;
    if (!std::all_of(t.begin(), t.end(), IsHexDigit)) return TxtNotHexadecimal;
    // Leading zeros do not count toward the eight-digit limit: "0000000000FF" has two significant
    // digits and passes.
    const size_t first = std::min(t.find_first_not_of('0'), t.size());
    if (t.size() - first > 8) return TxtValueTooLarge;
    const uint64_t v = std::stoull(t.substr(first).empty() ? "0" : t.substr(first), nullptr, 16);
    // Example with Bits 8: "FF" fits, while "1FF" shifted right by 8 leaves 1 and is too large.
    // With Bits 0 only zero is accepted.
    if (Bits < 32 && v >> std::max(Bits, 0)) return TxtValueTooLarge;
    Value = int64_t(v);
    return 0;
}

int32_t ParamBitsOf(const TMyClientGsList& Library, int32_t Index, int32_t Param) {
    if (Index < 0 || size_t(Index) >= Library.size()) return 0;
    TTrueParaArray params;
    const TMyTeeView& view = *Library[size_t(Index)].View;
    if (!GetUserParams(view, false, params) || Param < 0 || size_t(Param) >= params.size()) return 0;
    // Digits times bits per symbol, at most 32; 0 for an unknown protocol or parameter. Example: 2
    // digits of 4 bits give 8.
    return std::min(int32_t(params[size_t(Param)].DigitCount) * BitsPerSymbol(view), 32);
}

std::string ParamText(int64_t Value) {
    char buf[24];
    // At least two upper-case hex digits: 5 becomes "05" and 0x1AB stays "1AB".
    std::snprintf(buf, sizeof buf, "%02llX", static_cast<unsigned long long>(Value));
    return buf;
}

std::string CompletePidText(std::string_view Text) {
    std::string t = TrimBlanks(Text);
    // Four characters are read as the number part: "0012" becomes "PID0012".
    if (t.size() == 4) t = "PID" + t;
    return t;
}

bool IsPageEdited(const TCurrCodeInfo& Info, int32_t Page) {
    // A page counts as edited only when it also has keys assigned; a marked but empty page does
    // not.
    return Page >= 0 && Page < std::min<int32_t>(Info.PageCount, MaxCodePages) && Info.CountAssignedKeys(Page) > 0 &&
           Info.Source[size_t(Page)] == EditedSource;
}

bool HasEditedPages(const TCurrCodeInfo& Info) {
    for (int32_t p = 0; p < std::min<int32_t>(Info.PageCount, MaxCodePages); ++p)
        if (IsPageEdited(Info, p)) return true;
    return false;
}

void SwapSlots(TCurrCodeInfo& Info, int32_t Page, int32_t A, int32_t B) {
    if (!Info.HasSlot(Page, A) || !Info.HasSlot(Page, B)) return;
    std::swap(Info.KeySlots[size_t(Page)][size_t(A)], Info.KeySlots[size_t(Page)][size_t(B)]);
    TIR_RawWaves& waves = Info.RawWaves[size_t(Page)];
    // Waves are swapped only when both slots have one.
    if (size_t(A) < waves.size() && size_t(B) < waves.size()) std::swap(waves[size_t(A)], waves[size_t(B)]);
}

TCodeTable::TCodeTable(TCurrCodeInfo& Info, const TMyClientGsList& Library) : info_(Info), library_(Library) {}

const TGridRow* TCodeTable::Row(int32_t Row) const {
    // Rows count from 1; any other number gives nullptr.
    return Row >= 1 && Row <= RowCount() ? &rows_[size_t(Row - 1)] : nullptr;
}

TGridRow* TCodeTable::row(int32_t Row) { return Row >= 1 && Row <= RowCount() ? &rows_[size_t(Row - 1)] : nullptr; }

std::string TCodeTable::Cell(int32_t Row, int32_t Col) const {
    const TGridRow* r = this->Row(Row);
    return r && Col >= 0 && Col < GridColCount ? r->Cells[size_t(Col)] : std::string();
}

int32_t TCodeTable::RowOfSlot(int32_t Slot) const {
    for (int32_t r = 1; r <= RowCount(); ++r)
        if (rows_[size_t(r - 1)].Map.Slot == Slot) return r;
    // 0 means no row shows the slot, since rows start at 1.
    return 0;
}

bool TCodeTable::hidden() const { return PageCodesHidden(info_, page_); }

bool TCodeTable::masked(int32_t Row) const {
    const TGridRow* r = this->Row(Row);
    return r && SlotCodeHidden(info_, page_, r->Map.Slot);
}

void TCodeTable::replaceOwnerKey(int32_t Row) {
    // A replaced owner key loses its stored code. The flag tells commitResult that the page may no
    // longer be hidden.
    TGridRow& r = *row(Row);
    for (int32_t j = 0; j < GridParamCount; ++j) r.Cells[size_t(ColParam1 + j)].clear();
    info_.ForgetSlotCode(page_, r.Map.Slot);
    replacedOwner_ = true;
}

void TCodeTable::showWhenLifted(bool HadOwnerKeys, TCellResult& Result) {
    // When the last owner key is gone and the page is no longer hidden, it is refilled so that its
    // masked rows show real texts.
    if (!HadOwnerKeys || hidden()) return;
    Fill(page_);
    Result.RowsChanged = true;
}

bool TCodeTable::definitionOnPage(int32_t Def) const {
    const TNetKeyInfo& d = info_.NetKeys[size_t(Def)];
    if (!d.Enabled) return false;
    // With a second key set, its definitions belong to the pages after 0 and the first set's to
    // page 0.
    if (info_.KeySetOffset != 0 && d.SecondSet != (page_ != 0)) return false;
    // Page 0 also lists other key types when pages are not doubled, or when the definition lies
    // below PageKeyCount; other pages list own keys only.
    if (page_ == 0) return d.KeyType == OwnKeyType || !info_.DoublePages || Def < info_.PageKeyCount;
    return d.KeyType == OwnKeyType;
}

void TCodeTable::Fill(int32_t Page) {
    // Rows are cleared and page_ is set first, so a page out of range leaves an empty table bound
    // to that page.
    rows_.clear();
    page_ = Page;
    if (Page < 0 || Page >= std::min<int32_t>(info_.PageCount, MaxCodePages)) return;
    for (int32_t def = 0; def < int32_t(info_.NetKeys.size()); ++def) {
        if (!definitionOnPage(def)) continue;
        int32_t slot = SlotOfDefinition(info_, Page, def);
        if (slot < 0) continue;
        rows_.emplace_back();
        fillRow(RowCount(), def, slot);
    }
    // Macro rows come after the key rows, with the definition standing in as slot and IsMacro set,
    // so editing and moving pass them by.
    if (info_.HasMacroKeys && Page == 0) {
        for (int32_t def = 0; def < std::min<int32_t>(info_.PageKeyCount, int32_t(info_.NetKeys.size())); ++def) {
            if (info_.NetKeys[size_t(def)].KeyType != MacroKeyType) continue;
            rows_.emplace_back();
            rows_.back().Map.IsMacro = true;
            fillRow(RowCount(), def, def);
        }
    }
}

void TCodeTable::fillRow(int32_t Row, int32_t Def, int32_t Slot) {
    TGridRow& r = rows_[size_t(Row - 1)];
    r.Cells[ColNumber] = std::to_string(Row);
    r.Cells[ColKeyName] = info_.NetKeys[size_t(Def)].KeyName.str();
    r.Map.Slot = Slot;
    r.SelectorButtons = true;
    // A row whose slot does not exist shows only its number and key name.
    if (!info_.HasSlot(page_, Slot)) return;
    const TSrcKeyInfo& s = info_.KeySlots[size_t(page_)][size_t(Slot)];
    const bool mask = SlotCodeHidden(info_, page_, Slot);
    if (const TProtocolRootRec* root = RootOf(library_, s.ProtocolIndex)) {
        r.Cells[ColPid] = mask ? HiddenCodeText : root->PID.str();
        r.Cells[ColProtocolName] = mask ? HiddenCodeText : root->Name.str();
        r.TestButton = true;
        // Negative parameter values are left blank.
        for (int32_t j = 0; j < ParamCountOf(library_, s.ProtocolIndex); ++j)
            if (s.Params[size_t(j)] >= 0) r.Cells[size_t(ColParam1 + j)] = mask ? HiddenParamText : ParamText(s.Params[size_t(j)]);
        r.Cells[ColSlotName] = s.KeyName.str();
    } else if (info_.IsSlotAssigned(page_, Slot)) {
        r.Cells[ColPid] = RawWavePid;
        r.Cells[ColProtocolName] = RawWaveName;
        r.Cells[ColSlotName] = s.KeyName.str();
    }
}

int32_t TCodeTable::ParamColumnCount() const {
    int32_t count = 0;
    if (page_ < 0 || page_ >= MaxCodePages) return 0;
    // Counts from the committed slots; TypedParamColumnCount counts from the PIDs typed into the
    // cells, which may differ until Commit.
    for (const TSrcKeyInfo& s : info_.KeySlots[size_t(page_)]) count = std::max(count, ParamCountOf(library_, s.ProtocolIndex));
    return count;
}

int32_t TCodeTable::paramCountOfCell(int32_t Row) const {
    std::string pid = Cell(Row, ColPid);
    return pid.empty() ? 0 : ParamCountOf(library_, FindProtocolIndexIn(library_, pid));
}

int32_t TCodeTable::TypedParamColumnCount() const {
    int32_t count = 0;
    for (int32_t r = 1; r <= RowCount(); ++r) count = std::max(count, paramCountOfCell(r));
    return count;
}

bool TCodeTable::CanEditCell(int32_t Row, int32_t Col) const {
    const TGridRow* r = this->Row(Row);
    if (!r || r->Map.Slot < 0 || r->Map.IsMacro) return false;
    // PID and slot name stay editable even when the code is hidden.
    if (Col == ColPid || Col == ColSlotName) return true;
    // An owner key's hidden values are not edited: a typed PID replaces the key.
    if (masked(Row)) return false;
    // A parameter cell is editable only up to the parameter count of the PID typed in its row.
    if (Col >= ColParam1 && Col < ColParam1 + GridParamCount) return Col - ColParam1 < paramCountOfCell(Row);
    return false;
}

void TCodeTable::markEdited() {
    Edited = true;
    if (page_ >= 0 && page_ < MaxCodePages) info_.Source[size_t(page_)] = EditedSource;
}

bool TCodeTable::takePid(int32_t Row, std::string_view Text) {
    TGridRow& r = *row(Row);
    std::string pid = CompletePidText(Text);
    // An empty PID clears the row's protocol and is accepted.
    if (pid.empty()) {
        r.Cells[ColPid].clear();
        r.Cells[ColProtocolName].clear();
        r.TestButton = false;
        return true;
    }
    // An unknown PID leaves the cells unchanged. A known one is shown as the library writes it, so
    // "0012" shows as the library's PID for "PID0012".
    const TProtocolRootRec* root = RootOf(library_, FindProtocolIndexIn(library_, pid));
    if (!root) return false;
    r.Cells[ColPid] = root->PID.str();
    r.Cells[ColProtocolName] = root->Name.str();
    r.TestButton = true;
    return true;
}

TCellResult TCodeTable::commitResult(TCellResult Result) {
    std::string bad;
    // The flag is reset even when the commit fails.
    const bool replaced = std::exchange(replacedOwner_, false);
    if (!Commit(&bad)) {
        // A failed commit is reported as a bad hex value with the text that failed, and
        // SlotsChanged stays unset.
        Result.Message = TxtNotHexadecimal;
        Result.MessageArg = bad;
        return Result;
    }
    Result.SlotsChanged = true;
    showWhenLifted(replaced, Result);
    return Result;
}

TCellResult TCodeTable::SetCellText(int32_t Row, int32_t Col, std::string_view Text) {
    TCellResult result;
    if (!CanEditCell(Row, Col)) return result;
    Edited = true;
    TGridRow& r = *row(Row);
    if (Col == ColPid) {
        // Hidden is checked before the PID is taken. The owner key is forgotten only after the new
        // PID proves known, so an unknown PID keeps it.
        const bool replaces = masked(Row);
        if (!takePid(Row, Text)) {
            result.Message = TxtNoSuchProtocol;
            return result;
        }
        if (replaces) replaceOwnerKey(Row);
        result.Accepted = true;
        result.ParamColumnsChanged = true;
        markEdited();
        return commitResult(result);
    }
    if (Col == ColSlotName) {
        std::string name(Cp936Prefix(Text, SlotKeyNameLength));
        r.Cells[ColSlotName] = name;
        // A slot name goes straight into the slot, cut to SlotKeyNameLength, without a full
        // commit.
        info_.KeySlots[size_t(page_)][size_t(r.Map.Slot)].KeyName = name;
        markEdited();
        result.Accepted = true;
        return result;
    }
    result = takeParam(Row, Col, Text);
    if (!result.Accepted) return result;
    markEdited();
    return commitResult(result);
}

TCellResult TCodeTable::takeParam(int32_t Row, int32_t Col, std::string_view Text) {
    TCellResult result;
    // The bit width comes from the PID in the row's cell, which may not yet be committed.
    const int32_t bits = ParamBitsOf(library_, FindProtocolIndexIn(library_, Cell(Row, ColPid)), Col - ColParam1);
    int64_t value = 0;
    result.Message = CheckParamText(Text, bits, value);
    if (result.Message) {
        result.MessageArg = TrimBlanks(Text);
        // A too-large value also reports the allowed number of bits.
        if (result.Message == TxtValueTooLarge) result.MessageFill = std::to_string(bits);
        return result;
    }
    row(Row)->Cells[size_t(Col)] = ParamText(value);
    result.Accepted = true;
    return result;
}

bool TCodeTable::Commit(std::string* BadText) {
    // Nothing is written for a page out of range, and that counts as success.
    if (page_ < 0 || page_ >= std::min<int32_t>(info_.PageCount, MaxCodePages)) return true;
    TSrcKeyInfoItems& slots = info_.KeySlots[size_t(page_)];
    // Everything is first built in a scratch array, so a bad value found midway leaves the page's
    // slots untouched.
    TSrcKeyInfoItems work(slots.size());
    for (const TGridRow& r : rows_) {
        const int32_t s = r.Map.Slot;
        if (s < 0 || size_t(s) >= work.size()) continue;
        work[size_t(s)].KeyName = std::string(Cp936Prefix(r.Cells[ColSlotName], SlotKeyNameLength));
        // An owner key the user has not replaced keeps the values its row hides.
        if (SlotCodeHidden(info_, page_, s)) {
            work[size_t(s)].ProtocolIndex = slots[size_t(s)].ProtocolIndex;
            work[size_t(s)].Params = slots[size_t(s)].Params;
            continue;
        }
        const int32_t index = r.Cells[ColPid].empty() ? -1 : FindProtocolIndexIn(library_, r.Cells[ColPid]);
        // A row with an empty or unknown PID leaves its scratch slot as default-built, apart from
        // its name.
        if (index < 0) continue;
        work[size_t(s)].ProtocolIndex = index;
        for (int32_t j = 0; j < ParamCountOf(library_, index); ++j) {
            const std::string& text = r.Cells[size_t(ColParam1 + j)];
            // Blank parameter cells keep the scratch default.
            if (TrimBlanks(text).empty()) continue;
            if (!ParseParamText(text, work[size_t(s)].Params[size_t(j)])) {
                if (BadText) *BadText = text;
                return false;
            }
        }
    }
    for (int32_t def = 0; def < int32_t(info_.NetKeys.size()); ++def) {
        // Only slots reached by a definition on this page are written back.
        const int32_t s = SlotOfDefinition(info_, page_, def);
        if (s < 0 || !definitionOnPage(def)) continue;
        TSrcKeyInfo& slot = slots[size_t(s)];
        const TSrcKeyInfo& w = work[size_t(s)];
        // A code typed into the row is the user's own and no owner code: the
        // slot's earlier key, whoever's it was, is gone.
        bool typed = w.ProtocolIndex != slot.ProtocolIndex;
        for (int32_t j = 0; j < ParamCountOf(library_, w.ProtocolIndex); ++j)
            typed = typed || w.Params[size_t(j)] != slot.Params[size_t(j)];
        if (typed && !SlotCodeHidden(info_, page_, s)) {
            // A changed key becomes the user's own, or a plain fill when its protocol was removed.
            // A still-hidden owner slot keeps its origin.
            slot.Origin = w.ProtocolIndex >= 0 ? TKeyOrigin::User : TKeyOrigin::Fill;
        }
        slot.ProtocolIndex = w.ProtocolIndex;
        slot.KeyName = w.KeyName;
        slot.Params = w.Params;
        // PID and protocol name are copied only for a known protocol; otherwise the slot keeps its
        // earlier texts.
        if (const TProtocolRootRec* root = RootOf(library_, w.ProtocolIndex)) {
            slot.PID = root->PID.str();
            slot.ProtocolName = root->Name.str();
        }
    }
    return true;
}

bool TCodeTable::CanMove(int32_t Row, int32_t Delta) const {
    const TGridRow* a = this->Row(Row);
    const TGridRow* b = this->Row(Row + Delta);
    // Rows are not moved on a hidden page, nor to or from macro rows and rows without a slot.
    return a && b && !hidden() && a->Map.Slot >= 0 && b->Map.Slot >= 0 && !a->Map.IsMacro && !b->Map.IsMacro;
}

TCellResult TCodeTable::Move(int32_t Row, int32_t Delta) {
    TCellResult result;
    if (!CanMove(Row, Delta)) return result;
    TGridRow& a = *row(Row);
    TGridRow& b = *row(Row + Delta);
    // The number and key-name columns stay put; the key itself moves with its slot and wave.
    for (int32_t c = ColPid; c < GridColCount; ++c) std::swap(a.Cells[size_t(c)], b.Cells[size_t(c)]);
    SwapSlots(info_, page_, a.Map.Slot, b.Map.Slot);
    for (TGridRow* r : {&a, &b}) r->TestButton = FindProtocolIndexIn(library_, r->Cells[ColPid]) >= 0;
    markEdited();
    result.Accepted = true;
    return commitResult(result);
}

bool TCodeTable::CanDelete(int32_t Row) const {
    const TGridRow* r = this->Row(Row);
    // Only an assigned slot can be deleted.
    return r && page_ < MaxCodePages && info_.IsSlotAssigned(page_, r->Map.Slot);
}

TCellResult TCodeTable::Delete(int32_t Row) {
    TCellResult result;
    if (!CanDelete(Row)) return result;
    TGridRow& r = *row(Row);
    for (int32_t c : {int32_t(ColPid), int32_t(ColProtocolName), int32_t(ColSlotName)}) r.Cells[size_t(c)].clear();
    for (int32_t j = 0; j < GridParamCount; ++j) r.Cells[size_t(ColParam1 + j)].clear();
    r.TestButton = false;
    // Taken before the slot is forgotten, since forgetting an owner key may unhide the page.
    const bool wasHidden = hidden();
    // Nothing of the key stays behind, an owner key's values and mark included.
    info_.ForgetSlotCode(page_, r.Map.Slot);
    info_.KeySlots[size_t(page_)][size_t(r.Map.Slot)].KeyName = "";
    markEdited();
    result.Accepted = true;
    result.SlotsChanged = true;
    result.ParamColumnsChanged = true;
    showWhenLifted(wasHidden, result);
    return result;
}

void TCodeTable::SortByName() {
    // A page out of range, or a hidden one, is not sorted.
    if (page_ < 0 || page_ >= std::min<int32_t>(info_.PageCount, MaxCodePages) || hidden()) return;
    _TPX_Keys keys;
    info_.GetPageKeys(page_, keys, true);
    AssignKeysByName(info_, keys, page_);
    markEdited();
    Fill(page_);
}

std::string TCodeTable::CopyText(int32_t Top, int32_t Left, int32_t Bottom, int32_t Right) const {
    std::string out;
    // The range is clamped to the table. Each row is tab-separated and ends with '\n', so rows 1
    // to 2 of two columns give "a\tb\nc\td\n".
    for (int32_t r = std::max(Top, 1); r <= std::min(Bottom, RowCount()); ++r) {
        for (int32_t c = std::max(Left, 0); c <= std::min(Right, GridColCount - 1); ++c) {
            if (c > std::max(Left, 0)) out += '\t';
            out += Cell(r, c);
        }
        out += '\n';
    }
    return out;
}

void TCodeTable::clearCell(int32_t Row, int32_t Col) {
    TGridRow& r = *row(Row);
    r.Cells[size_t(Col)].clear();
    // Clearing a PID also clears the protocol name and the test button.
    if (Col == ColPid) {
        r.Cells[ColProtocolName].clear();
        r.TestButton = false;
    }
}

TCellResult TCodeTable::Cut(int32_t Top, int32_t Left, int32_t Bottom, int32_t Right) {
    TCellResult result;
    for (int32_t r = std::max(Top, 1); r <= std::min(Bottom, RowCount()); ++r)
        for (int32_t c = std::max(Left, 0); c <= std::min(Right, GridColCount - 1); ++c)
            if (CanEditCell(r, c) && !Cell(r, c).empty()) {
                if (c == ColPid && masked(r)) replaceOwnerKey(r);
                clearCell(r, c);
                result.Accepted = true;
            }
    // Nothing cut: nothing is marked edited or committed.
    if (!result.Accepted) return result;
    markEdited();
    result.ParamColumnsChanged = true;
    return commitResult(result);
}

bool TCodeTable::pasteCell(int32_t Row, int32_t Col, std::string_view Text) {
    const TGridRow* r = this->Row(Row);
    if (!r || r->Map.Slot < 0 || r->Map.IsMacro) return false;
    if (Col == ColPid) {
        const bool replaces = masked(Row);
        // Unlike SetCellText, an empty PID in pasted text is skipped rather than clearing the row.
        if (CompletePidText(Text).empty() || !takePid(Row, Text)) return false;
        if (replaces) replaceOwnerKey(Row);
        return true;
    }
    if (Col == ColSlotName) {
        row(Row)->Cells[ColSlotName] = std::string(Cp936Prefix(Text, SlotKeyNameLength));
        return true;
    }
    return Col >= ColParam1 && Col < ColParam1 + GridParamCount && CanEditCell(Row, Col) &&
           takeParam(Row, Col, Text).Accepted;
}

TCellResult TCodeTable::Paste(int32_t Row, int32_t Col, std::string_view Text) {
    TCellResult result;
    std::vector<std::string> lines = ClipboardLines(Text);
    // Text without a tab fills the one cell at Row and Col from its first line. Tabbed text fills
    // a block from Row and column 1, whatever Col is.
    if (Text.find('\t') == std::string_view::npos) {
        result.Accepted = !lines.empty() && pasteCell(Row, Col, lines.front());
    } else {
        for (size_t i = 0; i < lines.size(); ++i) {
            std::vector<std::string> cells = SplitKeep(lines[i], '\t');
            // Cells past the last grid column are dropped, and lines past the last row fail in
            // pasteCell.
            for (size_t j = 0; j < cells.size() && 1 + j < size_t(GridColCount); ++j)
                if (pasteCell(Row + int32_t(i), int32_t(1 + j), cells[j])) result.Accepted = true;
        }
    }
    if (!result.Accepted) return result;
    markEdited();
    result.ParamColumnsChanged = true;
    return commitResult(result);
}

} // namespace irt
