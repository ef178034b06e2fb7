// The factory key data reader on arbitrary decompressed content: loading,
// every lookup, and a rewrite of what was read that must read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codedata/FactoryDatabase.h"
#include "lib/FactoryDbWriter.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFactoryDatabase db;
    if (db.LoadKeysDataContent(Bytes(data, data + size)) != KeysDataOk) return 0;
    TLFURmtorKeyDataItemsGroupS groups;
    db.LoadAllRemoteGroups(groups);
    for (int32_t id : db.RemoteIds()) {
        TLFURmtorKeyDataItems items;
        db.LoadRemoteKeys(id, items);
        if (items.empty() || db.IndexOfRemoteId(id) < 0) std::abort();
    }
    db.FindRemoteByCodeText("10000");

    // Rewritten as one group of the remotes read, it reads back the same.
    TKeysDataGroup all;
    for (const auto& g : groups)
        all.Entries.push_back(g.RemoteId < 0 ? Bytes{} : WriteRemoteBlob(g.RemoteId, g.Keys));
    TFactoryDatabase again;
    if (again.LoadKeysDataContent(BuildKeysDataContent({all})) != KeysDataOk) std::abort();
    TLFURmtorKeyDataItemsGroupS back;
    again.LoadAllRemoteGroups(back);
    if (back != groups || again.RemoteIds() != db.RemoteIds()) std::abort();
    return 0;
}
