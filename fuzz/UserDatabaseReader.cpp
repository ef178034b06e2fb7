// The user code database from outside bytes: a damaged file gives the failure
// result; what loads writes back to bytes that load to the same bytes again, and
// each record's keys are taken as a fill and a device text takes them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzProtocols.h"
#include "codedata/UserDatabase.h"

using namespace irt;

namespace {

// NEC ("PID0001") in the library: records that name it give keys.
void loadLibrary() {
    static const bool loaded = [] {
        ProtocolLibrary.Append(fuzz::SampleEntry([](TMyTeeView& v) { test::buildNec(v); }));
        return true;
    }();
    (void)loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    loadLibrary();
    const Bytes file(Data, Data + Size);
    TFileMyDataItems items;
    if (ReadMyDatabaseBytes(file, items) != MyDbOk) {
        if (!items.empty()) __builtin_trap();
        return 0;
    }
    TMyDbIndex index;
    BuildMyDbIndex(items, index);
    for (const TFileMyData& record : items) {
        _TPX_Keys keys;
        MyRecordToKeys(record, keys);
        // Only a later key of its id is known by a slot of its own: the first one's
        // byte is another writer's and means nothing.
        for (const _TPX_Key& k : keys)
            if (k.Slot >= 0 && (k.IdRank <= 0 || k.Slot > 254)) __builtin_trap();
        std::string text;
        MyRecordToDeviceText(record, text);
    }
    const Bytes written = WriteMyDatabaseBytes(items, 1.5);
    TFileMyDataItems back;
    if (ReadMyDatabaseBytes(written, back) != MyDbOk) __builtin_trap();
    if (WriteMyDatabaseBytes(back, 1.5) != written) __builtin_trap();
    return 0;
}
