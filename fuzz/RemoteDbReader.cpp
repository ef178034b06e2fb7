// The factory index reader on arbitrary decompressed content, with a rewrite
// of what was read that must read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codedata/FactoryDatabase.h"
#include "lib/FactoryDbWriter.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFactoryDatabase db;
    if (db.LoadRemoteDbContent(Bytes(data, data + size)) != RemoteDbOk) return 0;
    db.BuildModelSearchKeys(" -.");
    db.GetModelCount();
    for (const TMDFYModel& m : db.RemoteDb().Models) {
        db.GetBrandName(m.BrandIndex);
        db.GetDeviceTypeName(m.DeviceTypeIndex);
    }
    TFactoryDatabase again;
    if (again.LoadRemoteDbContent(BuildRemoteDbContent(db.RemoteDb())) != RemoteDbOk) std::abort();
    TMDFYFile read = db.RemoteDb();
    read.SearchKeys.clear();
    if (again.RemoteDb() != read) std::abort();
    return 0;
}
