// Clipboard text pasted into the main window's code table. Byte 0 picks the page
// (bits 0-1), the family (bit 2), macro keys in the model (bit 3), byte 1 the row
// and byte 2 the column pasted at; the rest is the text. Every cell is checked:
// whatever is pasted, the table still writes back into the slots, and a copy of
// the whole table pastes back into it unchanged.

#include <cstddef>
#include <cstdint>

#include "FuzzFixtures.h"
#include "FuzzSupport.h"
#include "ui/main/CodeTable.h"

using namespace irt;
using namespace irt::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 3) return 0;
    TMyModelRecord model = SmallModel((Data[0] & 4) ? 1 : 0);
    if (Data[0] & 8)
        for (size_t i = 0; i < 4; ++i) model.Keys[i].KeyType = MacroKeyType;
    TCurrCodeInfo info = EditedCodeSet(model);
    // A few keys already hold NEC codes.
    const uint8_t keys[] = {0, 0x04, 0x08, 2, 0x10, 0x20, 1, 0xFF, 0x00};
    PutInputKeys(info, keys, sizeof keys);
    TCodeTable table(info, NecLibrary());
    table.Fill(Data[0] & 3);
    const int32_t row = Data[1] % (table.RowCount() + 2);
    const int32_t col = Data[2] % (GridColCount + 1);
    table.Paste(row, col, AsText(Data + 3, Size - 3));
    std::string bad;
    FUZZ_CHECK(table.Commit(&bad));
    if (table.RowCount() == 0) return 0;
    const std::string copy = table.CopyText(1, 1, table.RowCount(), GridColCount - 1);
    table.Paste(1, 1, copy);
    FUZZ_CHECK(table.CopyText(1, 1, table.RowCount(), GridColCount - 1) == copy);
    return 0;
}
