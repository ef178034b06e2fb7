#pragma once
// The code editor's grid as plain data: one row per key with key id, name, PID and
// up to eight hexadecimal parameter cells; what a cell accepts; reading the rows
// back into a key list for a save; placing a learned result into a row.
// Texts are the code set's 8-bit bytes.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/KeyRecords.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

constexpr int32_t EditorParamCount = 8;
constexpr size_t EditorKeyNameLength = 64;

// UI texts of the editor (caption of the boxes: UI text 10).
constexpr int32_t TxtEditorNoType = 11;
constexpr int32_t TxtEditorNoBrand = 12;
constexpr int32_t TxtEditorNoModel = 13;
constexpr int32_t TxtEditorTitle = 63;
constexpr int32_t TxtEditorNotHexCell = 64;
constexpr int32_t TxtEditorBadCell = 115;
// A value wider than its element: the main table's text, its "%s" the bits.
constexpr int32_t TxtEditorWideCell = 245;
// The close question: "The code set %s was changed. Save it to my database?"
constexpr int32_t TxtEditorSaveQuestion = 130;

struct TEditorRow {
    std::string KeyId;
    std::string KeyName;
    std::string Pid;
    std::array<std::string, EditorParamCount> Codes;
    bool blank() const;
};
using TEditorRows = std::vector<TEditorRow>;

// The rows of a key list.
TEditorRows EditorRows(const _TPX_Keys& Keys, const TMyClientGsList& Library = ProtocolLibrary);
// A parameter value as its cell shows it: as many hex digits as the parameter's bits need.
std::string EditorParamText(const TMyTeeView& Protocol, size_t Param, int64_t Value);
// The library index of a PID cell ("0001" stands for "PID0001"); -1 for none.
int32_t EditorProtocolIndex(std::string_view Pid, const TMyClientGsList& Library = ProtocolLibrary);
// The parameter columns a PID shows (0 for none or an unknown PID).
int32_t EditorParamColumns(std::string_view Pid, const TMyClientGsList& Library = ProtocolLibrary);
// What a typed "Code" cell of a row with this PID gives: Message 0 when the cell is
// kept (blank, or hexadecimal that fits the parameter's element), else the UI text
// to show, with the element's bits in Fill when the value is too wide.
struct TCodeCellCheck {
    int32_t Message = 0;
    std::string Fill;
};
TCodeCellCheck CheckCodeCell(std::string_view Pid, int32_t Param, std::string_view Text,
                             const TMyClientGsList& Library = ProtocolLibrary);

// Reading the rows back. Rows with every cell blank (deleted or appended and
// never filled) are left out; a blank key id is -1.
struct TEditorReadBack {
    bool Ok = false;
    int32_t Message = 0;  // UI text when not Ok
    std::string Fill;     // put in place of its "%s"
    std::string BadText;  // shown after it
    _TPX_Keys Keys;
};
TEditorReadBack ReadEditorRows(const TEditorRows& Rows, const TMyClientGsList& Library = ProtocolLibrary);
// The three fields a save needs: the UI text of the first empty one, 0 when all are there.
int32_t MissingRecordField(std::string_view DeviceType, std::string_view Brand, std::string_view Model);

// The caption: title followed by " [New]" or " [brand model Mnumber]".
std::string EditorCaption(std::string_view Title, int32_t RecordIndex, std::string_view Brand, std::string_view Model,
                          std::string_view CodeNo);

// The code set the editor edits: a record of the user's database, or a new one.
struct TMyDataEditorStru {
    std::string DeviceType, Brand, Model;
    std::string CodeNo; // shown after "M"
    _TPX_Keys Keys;
    int32_t RecordIndex = -1;
};

enum class TEditorSave : uint8_t { Saved, Declined, Failed };

// Stores Rec.Keys in the user's database: into Rec.RecordIndex when it names a
// record (and AddNew is not set); otherwise into the record of the same brand,
// device type and model when AskOverwrite (given "brand model") agrees, or as a
// new record. On success RecordIndex and CodeNo name the stored record; a store
// that fails tells the user why (a damaged file: with the offer to set it aside).
TEditorSave SaveEditorRecord(TMyDataEditorStru& Rec, bool AddNew,
                             const std::function<bool(const std::string&)>& AskOverwrite);

// A learned result into row Row: its PID and its settable values.
void PutLearnedResult(TEditorRow& Row, int32_t LibIndex, const TTrueParaArray& Params,
                      const TMyClientGsList& Library = ProtocolLibrary);

} // namespace irt
