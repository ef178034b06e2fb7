#pragma once
// Which key slot of a page holds which key definition, and how the keys of the
// remote picture (numbered from 1) meet the rows of the code table.
//
// One rule for the second key set of a model with a key-set offset k: on every
// page other than 0, slot j holds definition k + j (the table, the ticks, the key
// names and the merge before programming all read it so). Everywhere else slot i
// holds definition i.

#include <cstdint>
#include <vector>

#include "codedata/CodeSet.h"

namespace irt {

// The slot of Page that holds definition Def; -1 when the page holds none for it.
int32_t SlotOfDefinition(const TCurrCodeInfo& Info, int32_t Page, int32_t Def);
// The definition slot Slot of Page holds; -1 when none.
int32_t DefinitionOfSlot(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot);
// The key name that belongs to a slot: the name of the definition it holds.
std::string KeyNameForSlot(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot);

// A tick of the picture: key number, state (false normal, true shift) and value.
struct TKeyMark {
    int32_t KeyNumber = 0;
    bool Shift = false;
    uint8_t Value = 0;
    bool operator==(const TKeyMark&) const = default;
};
// Every tick of the picture for the page shown; key numbers not listed carry none.
std::vector<TKeyMark> ComputeKeyMarks(const TCurrCodeInfo& Info, int32_t Page);

// The picture key a table row stands for (the row's slot and whether it is a macro row).
struct TPictureKey {
    int32_t KeyNumber = 0;
    bool Shift = false;
};
TPictureKey PictureKeyOfRow(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot, bool IsMacro);

// The table row (from 1) a clicked picture key stands for, and the page to show
// first (-1: stay).
struct TRowTarget {
    int32_t Row = 0;
    int32_t Page = -1;
};
TRowTarget RowOfPictureKey(const TCurrCodeInfo& Info, int32_t Page, int32_t KeyNumber, int32_t Kind,
                           bool ShiftState);

} // namespace irt
