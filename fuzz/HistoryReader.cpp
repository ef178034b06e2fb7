// History files from outside bytes: the header checks and entry reads must neither
// crash nor over-read; the readable entries write out and read back equal.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codedata/History.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const Bytes file(Data, Data + Size);
    const int32_t count = HistoryEntryCount(file);
    std::vector<THistoryEntry> entries;
    for (int32_t i = 0; i < count + 2; ++i) {
        THistoryEntry e;
        if (ReadHistoryEntryBytes(file, i, e)) entries.push_back(std::move(e));
    }
    if (count < 0 && !entries.empty()) __builtin_trap();
    const Bytes written = WriteHistoryBytes(entries);
    if (HistoryEntryCount(written) != int32_t(entries.size())) __builtin_trap();
    for (size_t i = 0; i < entries.size(); ++i) {
        THistoryEntry e;
        if (!ReadHistoryEntryBytes(written, int32_t(i), e) || e.Text != entries[i].Text || e.Title != entries[i].Title ||
            e.Flags != entries[i].Flags)
            __builtin_trap();
    }
    return 0;
}
