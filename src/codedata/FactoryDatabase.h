#pragma once
// The factory code database: the remotes and their keys from "keysData.rif"
// and the index of device types, brands and models from "remote.db".
//
// A database is an object: the program-wide one is loaded at start-up and kept;
// a downloaded file is tested by loading it into a database of its own, so the
// live data stay until the new files are accepted (then moved in).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codedata/KeyRecords.h"
#include "codedata/KeysDataFile.h"
#include "codedata/RemoteDbFile.h"
#include "protocol/IrTypes.h"

namespace irt {

// LoadKeysData results.
enum : int32_t { KeysDataOk = 0, KeysDataFailed = 1 };

// Larger files are damage, not data to hold in memory.
constexpr size_t FactoryFileCap = size_t(64) << 20;

class TFactoryDatabase {
public:
    // Reads the key data and lists the usable remotes. KeysDataFailed when the
    // file does not exist, does not decompress, its stored length differs or its
    // structure reaches past its bytes; RemoteIds is then empty.
    int32_t LoadKeysData(const std::string& FileName);
    // The same from the decompressed content.
    int32_t LoadKeysDataContent(Bytes Content);
    // RemoteDbMissing when the file does not exist or does not decompress,
    // RemoteDbWrongSize when its content does not match its header (RemoteDbFile.h).
    int32_t LoadRemoteDb(const std::string& FileName);
    int32_t LoadRemoteDbContent(const Bytes& Content);
    void BuildModelSearchKeys(std::string_view IgnoreChars) { irt::BuildModelSearchKeys(IgnoreChars, remoteDb_); }

    const Bytes& KeysDataStream() const { return stream_; }
    const TIRIntegerArr& RemoteIds() const { return remoteIds_; }
    const TMDFYFile& RemoteDb() const { return remoteDb_; }

    // The key items of the first blob with this id; Items is left as it is when
    // there is none.
    void LoadRemoteKeys(int32_t RemoteId, TLFURmtorKeyDataItems& Items) const;
    // Every remote entry in file order; one without a readable id gets -1 and no keys.
    void LoadAllRemoteGroups(TLFURmtorKeyDataItemsGroupS& Groups) const;
    // The keys of remote RemoteIds()[RemoteIndex] as key records of the code set,
    // named from the key-name set of the device type; keys of protocols the
    // library lacks are dropped. Keys is empty for an index outside the list.
    void LoadRemoteAsKeys(std::string_view DeviceTypeName, int32_t RemoteIndex, _TPX_Keys& Keys) const;

    // Position of Id in RemoteIds(), -1 when absent.
    int32_t IndexOfRemoteId(int32_t Id) const;
    int32_t FindRemoteIdIndex(int32_t Id) const { return IndexOfRemoteId(Id); }
    // Remote index of a typed five-character code (type digit, four-digit number); -1 when none.
    int32_t FindRemoteByCodeText(std::string_view Text) const;

    std::string GetDeviceTypeName(int32_t i) const;
    std::string GetBrandName(int32_t i) const;
    int32_t GetModelCount() const { return irt::GetModelCount(remoteDb_); }

private:
    // False (after the error message) when the stream is damaged; false silently when empty.
    bool streamReady() const;
    void indexRemotes();

    Bytes stream_;
    bool streamSound_ = false;
    std::vector<TRemoteBlobRef> entries_;
    TIRIntegerArr remoteIds_;
    std::unordered_map<int32_t, size_t> entryById_;   // first blob with the id, for key lookups
    std::unordered_map<int32_t, int32_t> indexById_;  // first position in remoteIds_
    TMDFYFile remoteDb_;
};

// The program-wide factory database.
extern TFactoryDatabase FactoryDb;

// The update's checks of downloaded files: each loads into a database of its
// own that is dropped at once; the result is the loader's.
int32_t TestKeysDataFile(const std::string& FileName);
int32_t TestRemoteDbFile(const std::string& FileName);

} // namespace irt
