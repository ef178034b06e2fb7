/*
 * Converts between key lists and the editor's text rows and checks what the rows hold, all against
 * a protocol library passed in (ProtocolLibrary by default). A PID cell resolves to a library
 * index through CompletePidText and FindProtocolIndexIn. That index decides how many code columns
 * a row has and how many bits each value may use, for both the live cell check and the read-back
 * before a save. SaveEditorRecord then cuts the texts to the record's byte capacities, picks the
 * target record and stores the keys.
 */
#include "ui/editors/CodeEditorTable.h"

#include <algorithm>

#include "codedata/MyDatabaseNotes.h"
#include "codedata/UserDatabase.h"
#include "platform/Cp936Text.h"
#include "platform/IntText.h"
#include "protocol/DurationText.h"
#include "protocol/RadixDigits.h"
#include "ui/main/CodeTable.h"

namespace irt {

namespace {

const TMyTeeView* protocolAt(const TMyClientGsList& Library, int32_t Index) {
    // A negative or out-of-range index gives null, which callers treat as no protocol.
    return Index >= 0 && size_t(Index) < Library.size() ? Library[size_t(Index)].View.get() : nullptr;
}

TTrueParaArray userParams(const TMyTeeView& View) {
    TTrueParaArray params;
    GetUserParams(View, false, params);
    return params;
}

} // namespace

bool TEditorRow::blank() const {
    // A row counts as blank only if every cell is empty or whitespace.
    auto empty = [](const std::string& s) { return TrimBlanks(s).empty(); };
    if (!empty(KeyId) || !empty(KeyName) || !empty(Pid)) return false;
    for (const std::string& c : Codes)
        if (!empty(c)) return false;
    return true;
}

std::string EditorParamText(const TMyTeeView& Protocol, size_t Param, int64_t Value) {
    TTrueParaArray params = userParams(Protocol);
    // A parameter past the protocol's list is given 8 digits.
    const int32_t digits = Param < params.size() ? params[Param].DigitCount : 8;
    std::string text;
    // The width is digits times bits per symbol, kept within 1 to 64; 2 digits of 4-bit symbols
    // give 8 bits.
    IntToHexBits(uint8_t(std::clamp(digits * BitsPerSymbol(Protocol), 1, 64)), false, text, Value);
    return text;
}

TEditorRows EditorRows(const _TPX_Keys& Keys, const TMyClientGsList& Library) {
    TEditorRows rows;
    for (const _TPX_Key& key : Keys) {
        TEditorRow row;
        row.KeyId = std::to_string(key.KeyId);
        row.KeyName = key.KeyName.str();
        // A key whose protocol index is not in the library gets an empty PID and empty code cells.
        if (const TMyTeeView* v = protocolAt(Library, key.ProtocolIndex)) {
            row.Pid = v->RootRec() ? v->RootRec()->PID.str() : std::string();
            // Only the first EditorParamCount parameters get a cell; the others are not shown.
            const size_t n = std::min<size_t>(userParams(*v).size(), EditorParamCount);
            for (size_t k = 0; k < n; ++k) row.Codes[k] = EditorParamText(*v, k, key.Params[k]);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int32_t EditorProtocolIndex(std::string_view Pid, const TMyClientGsList& Library) {
    const std::string pid = CompletePidText(Pid);
    // A PID that is empty after completion gives -1 without a library search.
    return pid.empty() ? -1 : FindProtocolIndexIn(Library, pid);
}

int32_t EditorParamColumns(std::string_view Pid, const TMyClientGsList& Library) {
    const TMyTeeView* v = protocolAt(Library, EditorProtocolIndex(Pid, Library));
    // Capped at EditorParamCount, so a protocol with ten user parameters shows eight columns.
    return v ? std::min<int32_t>(UserParamCount(*v), EditorParamCount) : 0;
}

namespace {

// The element check of a hexadecimal value, as the main table makes it.
TCodeCellCheck fitsElement(int32_t LibIndex, int32_t Param, std::string_view Text, const TMyClientGsList& Library) {
    // A parameter with no known width (0 or less) is checked as 32 bits.
    const int32_t bits = ParamBitsOf(Library, LibIndex, Param);
    int64_t value = 0;
    static_assert(TxtEditorWideCell == TxtValueTooLarge);
    // Only a too-large result refuses the value; any other result of CheckParamText passes here.
    if (CheckParamText(Text, bits > 0 ? bits : 32, value) != TxtValueTooLarge) return {};
    return {TxtEditorWideCell, std::to_string(bits > 0 ? bits : 32)};
}

} // namespace

TCodeCellCheck CheckCodeCell(std::string_view Pid, int32_t Param, std::string_view Text,
                             const TMyClientGsList& Library) {
    const std::string t = TrimBlanks(Text);
    // A blank cell is always accepted; an unknown PID passes index -1 to the width check.
    if (t.empty()) return {};
    if (!IsRadixStr(t, 16)) return {TxtEditorNotHexCell, {}};
    return fitsElement(EditorProtocolIndex(Pid, Library), Param, t, Library);
}

TEditorReadBack ReadEditorRows(const TEditorRows& Rows, const TMyClientGsList& Library) {
    TEditorReadBack r;
    for (const TEditorRow& row : Rows) {
        // Rows are read in grid order; the first bad row stops the read with Ok false and Keys
        // holding only the rows before it.
        if (row.blank()) continue;
        _TPX_Key key;
        key.KeyName = Cp936Prefix(row.KeyName, EditorKeyNameLength);
        const std::string id = TrimBlanks(row.KeyId);
        // A blank key id is allowed and leaves the key's default id.
        if (!id.empty() && !TryStrToInt(id, key.KeyId)) {
            r.Message = TxtEditorBadCell;
            r.BadText = row.KeyId;
            return r;
        }
        const std::string pid = CompletePidText(row.Pid);
        key.ProtocolIndex = EditorProtocolIndex(pid, Library);
        // An empty PID gives a key without protocol; only a non-empty PID that matches nothing is
        // refused.
        if (!pid.empty() && key.ProtocolIndex < 0) {
            r.Message = TxtNoSuchProtocol;
            r.BadText = row.Pid;
            return r;
        }
        // Only the code columns the PID shows are read; text in cells past them is dropped, and
        // blank cells keep their defaults.
        const int32_t n = EditorParamColumns(pid, Library);
        for (int32_t k = 0; k < n; ++k) {
            const std::string cell = TrimBlanks(row.Codes[size_t(k)]);
            if (cell.empty()) continue;
            if (!ParseParamText(cell, key.Params[size_t(k)])) {
                r.Message = TxtEditorBadCell;
                r.BadText = cell;
                return r;
            }
            if (TCodeCellCheck wide = fitsElement(key.ProtocolIndex, k, cell, Library); wide.Message) {
                r.Message = wide.Message;
                r.Fill = wide.Fill;
                r.BadText = cell;
                return r;
            }
        }
        r.Keys.push_back(std::move(key));
    }
    r.Ok = true;
    return r;
}

int32_t MissingRecordField(std::string_view DeviceType, std::string_view Brand, std::string_view Model) {
    // Checked in this order, so with all three empty the device-type text is returned; whitespace
    // counts as empty.
    if (TrimBlanks(DeviceType).empty()) return TxtEditorNoType;
    if (TrimBlanks(Brand).empty()) return TxtEditorNoBrand;
    if (TrimBlanks(Model).empty()) return TxtEditorNoModel;
    return 0;
}

std::string EditorCaption(std::string_view Title, int32_t RecordIndex, std::string_view Brand, std::string_view Model,
                          std::string_view CodeNo) {
    std::string t(Title);
    // Brand "B", model "X" and number "12" give "Title [B X M12]"; a negative index gives "Title
    // [New]".
    if (RecordIndex < 0) return t + " [New]";
    return t + " [" + std::string(Brand) + " " + std::string(Model) + " M" + std::string(CodeNo) + "]";
}

TEditorSave SaveEditorRecord(TMyDataEditorStru& Rec, bool AddNew,
                             const std::function<bool(const std::string&)>& AskOverwrite) {
    // What the record holds is what is looked for next time.
    Rec.DeviceType = std::string(Cp936Prefix(Rec.DeviceType, decltype(TFileMyData::DeviceType)::Capacity));
    Rec.Brand = std::string(Cp936Prefix(Rec.Brand, decltype(TFileMyData::Brand)::Capacity));
    Rec.Model = std::string(Cp936Prefix(Rec.Model, decltype(TFileMyData::Model)::Capacity));
    TFileMyDataItems items;
    // A damaged file loads empty: the store below says so and offers to set it aside.
    LoadMyDatabase(items);
    int32_t index = Rec.RecordIndex;
    // A valid RecordIndex is used as it is unless AddNew is set; otherwise the record is looked
    // up, and with no match the index is -1.
    if (AddNew || index < 0 || size_t(index) >= items.size()) {
        index = FindMyRecord(Rec.Brand, Rec.DeviceType, Rec.Model, items);
        if (index >= 0 && !AskOverwrite(Rec.Brand + " " + Rec.Model)) return TEditorSave::Declined;
    }
    TMyDbStore stored = AddKeysToMyDatabase(index, Rec.Keys, Rec.Brand, items, Rec.DeviceType, Rec.Model);
    if (!ConfirmMyDbStore(stored, items)) return TEditorSave::Failed;
    // On success the record's index and number come from what was stored, so the caption then
    // names it.
    Rec.RecordIndex = stored.Index;
    Rec.CodeNo = items[size_t(stored.Index)].Number.str();
    return TEditorSave::Saved;
}

void PutLearnedResult(TEditorRow& Row, int32_t LibIndex, const TTrueParaArray& Params, const TMyClientGsList& Library) {
    const TMyTeeView* v = protocolAt(Library, LibIndex);
    // An unknown library index leaves the row untouched.
    if (!v || !v->RootRec()) return;
    Row.Pid = v->RootRec()->PID.str();
    // All code cells are cleared first, so values from an earlier protocol do not stay.
    for (std::string& c : Row.Codes) c.clear();
    size_t k = 0;
    for (const TTrueParaItem& p : Params) {
        // On-request parameters take no column, and parameters past the eighth are dropped.
        if (p.OnRequest || k >= size_t(EditorParamCount)) continue;
        IntToHexBits(uint8_t(std::clamp(p.DigitCount * BitsPerSymbol(*v), 1, 64)), false, Row.Codes[k], p.Value);
        ++k;
    }
}

} // namespace irt
