#pragma once
// Writes the factory database files: the key data "keysData.rif" and the index
// "remote.db", for the shipped data and for test fixtures.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/KeysDataFile.h"
#include "codedata/RemoteDbFile.h"
#include "platform/ZStream.h"

namespace irt {

// One group record of the key data: a name (kept in the record's unread head)
// and its remote entries, each a blob as stored (empty entries allowed).
struct TKeysDataGroup {
    std::string Name;
    std::vector<Bytes> Entries;
};
using TKeysDataGroups = std::vector<TKeysDataGroup>;

// A remote blob: the id text, the key count and the key items (at most 255).
Bytes WriteRemoteBlob(std::string_view IdText, const TLFURmtorKeyDataItems& Keys);
inline Bytes WriteRemoteBlob(int32_t RemoteId, const TLFURmtorKeyDataItems& Keys) {
    return WriteRemoteBlob(std::to_string(RemoteId), Keys);
}

// The decompressed key data. Without ListRemotes the header flag is 0 and the
// groups carry no remote lists; SkipBytes puts a block of that many bytes after
// the header.
Bytes BuildKeysDataContent(const TKeysDataGroups& Groups, bool ListRemotes = true, size_t SkipBytes = 0);
Bytes BuildRemoteDbContent(const TMDFYFile& Db);

// Compressed, as the files hold them.
inline Bytes WriteKeysDataFile(const TKeysDataGroups& Groups) { return DeflateBytes(BuildKeysDataContent(Groups)); }
inline Bytes WriteRemoteDbFile(const TMDFYFile& Db) { return DeflateBytes(BuildRemoteDbContent(Db)); }

// Atomic rewrites of the files.
bool SaveKeysDataFile(const std::string& Path, const TKeysDataGroups& Groups);
bool SaveRemoteDbFile(const std::string& Path, const TMDFYFile& Db);

} // namespace irt
