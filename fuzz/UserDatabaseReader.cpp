// The user code database from outside bytes: a damaged file gives the failure
// result; what loads writes back to bytes that load to the same bytes again.

#include <cstddef>
#include <cstdint>

#include "codedata/UserDatabase.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const Bytes file(Data, Data + Size);
    TFileMyDataItems items;
    if (ReadMyDatabaseBytes(file, items) != MyDbOk) {
        if (!items.empty()) __builtin_trap();
        return 0;
    }
    TMyDbIndex index;
    BuildMyDbIndex(items, index);
    const Bytes written = WriteMyDatabaseBytes(items, 1.5);
    TFileMyDataItems back;
    if (ReadMyDatabaseBytes(written, back) != MyDbOk) __builtin_trap();
    if (WriteMyDatabaseBytes(back, 1.5) != written) __builtin_trap();
    return 0;
}
