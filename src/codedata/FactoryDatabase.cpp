/*
 * Keeps one factory code database in memory: the decompressed key-data stream, the list of remote
 * blobs in it, maps from remote id to blob and to list position, and the parsed remote index file.
 * Loading key data replaces the stream and rebuilds every index, and key lookups pass through
 * streamReady, which is silent on an empty stream and reports a damaged one. The test functions
 * load into databases of their own, so FactoryDb is left as it is whatever a tested file holds.
 */
#include "codedata/FactoryDatabase.h"

#include "codedata/CodeNumbers.h"
#include "codedata/KeyNameSets.h"
#include "codedata/MessageBoxes.h"
#include "platform/AtomicFile.h"
#include "platform/ZStream.h"
#include "protocol/DurationText.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

TFactoryDatabase FactoryDb;

namespace {

constexpr size_t CodeTextLength = 5;

// The decompressed file; false when it is missing or does not decompress.
bool readZFile(const std::string& fileName, Bytes& content) {
    content.clear();
    Bytes raw;
    // The regular-file check comes first, so a directory or missing path fails without a read;
    // both the raw read and the inflated output are capped at FactoryFileCap.
    if (!IsRegularFile(fileName) || !ReadWholeFile(fileName, raw, FactoryFileCap)) return false;
    return InflateBytes(raw, content, FactoryFileCap);
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

int32_t TFactoryDatabase::LoadKeysData(const std::string& FileName) {
    Bytes content;
    // A file that does not decompress leaves an empty stream; a damaged one is kept for later lookups to report.
    const bool read = readZFile(FileName, content);
    const int32_t rc = LoadKeysDataContent(std::move(content));
    // When the read failed, the content is empty and the parse result is discarded; the stream is
    // left empty, so streamReady stays silent rather than reporting damage.
    return read ? rc : KeysDataFailed;
}

int32_t TFactoryDatabase::LoadKeysDataContent(Bytes Content) {
    stream_ = std::move(Content);
    remoteIds_.clear();
    entries_.clear();
    entryById_.clear();
    indexById_.clear();
    streamSound_ = ListRemoteEntries(stream_, entries_);
    // The stream bytes are kept while the entries go, so each later lookup shows the damage
    // message through streamReady.
    if (!streamSound_) {
        entries_.clear();
        return KeysDataFailed;
    }
    indexRemotes();
    return KeysDataOk;
}

void TFactoryDatabase::indexRemotes() {
    for (size_t e = 0; e < entries_.size(); ++e) {
        const uint8_t* blob = stream_.data() + entries_[e].Offset;
        const size_t size = entries_[e].Size;
        int32_t id = 0;
        if (!ReadBlobRemoteId(blob, size, id) || !BlobHoldsKeys(blob, size)) continue;
        auto [at, added] = entryById_.try_emplace(id, e);
        if (BlobKeyCount(blob) == 0) continue;
        // A listed remote must give its keys: an earlier blob of the same id
        // without keys gives way to the one that put the id into the list.
        if (!added && BlobKeyCount(stream_.data() + entries_[at->second].Offset) == 0) at->second = e;
        indexById_.try_emplace(id, int32_t(remoteIds_.size()));
        remoteIds_.push_back(id);
    }
}

int32_t TFactoryDatabase::LoadRemoteDb(const std::string& FileName) {
    // Reset first, so a missing or undecompressable file leaves an empty index rather than the
    // previous one.
    remoteDb_ = TMDFYFile{};
    Bytes content;
    if (!readZFile(FileName, content)) return RemoteDbMissing;
    return LoadRemoteDbContent(content);
}

int32_t TFactoryDatabase::LoadRemoteDbContent(const Bytes& Content) { return ParseRemoteDb(Content, remoteDb_); }

bool TFactoryDatabase::streamReady() const {
    if (stream_.empty()) return false;
    if (!streamSound_) {
        ShowMessageBox("sys file keysdb:error!", "Error", TMsgButtons::Ok);
        return false;
    }
    return true;
}

void TFactoryDatabase::LoadRemoteKeys(int32_t RemoteId, TLFURmtorKeyDataItems& Items) const {
    if (!streamReady()) return;
    auto it = entryById_.find(RemoteId);
    if (it == entryById_.end()) return;
    const TRemoteBlobRef& e = entries_[it->second];
    ReadBlobKeys(stream_.data() + e.Offset, e.Size, Items);
}

void TFactoryDatabase::LoadAllRemoteGroups(TLFURmtorKeyDataItemsGroupS& Groups) const {
    Groups.clear();
    if (!streamReady()) return;
    Groups.resize(entries_.size());
    for (size_t e = 0; e < entries_.size(); ++e) {
        const uint8_t* blob = stream_.data() + entries_[e].Offset;
        TLFURmtorKeyDataItemsGroup& g = Groups[e];
        if (ReadBlobRemoteId(blob, entries_[e].Size, g.RemoteId) && !ReadBlobKeys(blob, entries_[e].Size, g.Keys))
            g.RemoteId = -1;
    }
}

void TFactoryDatabase::LoadRemoteAsKeys(std::string_view DeviceTypeName, int32_t RemoteIndex, _TPX_Keys& Keys) const {
    Keys.clear();
    if (RemoteIndex < 0 || size_t(RemoteIndex) >= remoteIds_.size()) return;
    TLFURmtorKeyDataItems items;
    LoadRemoteKeys(remoteIds_[size_t(RemoteIndex)], items);
    // An unknown device type falls back to name set 0. Keys with a blank or unknown protocol are
    // skipped; the rest keep their id and the first RemoteKeyValueCount values, widened to 64
    // bits.
    int32_t set = FindKeyNameSet(DeviceTypeName);
    if (set < 0) set = 0;
    for (const TRemoteKeyData& item : items) {
        if (IsBlankText(item.PID.view())) continue;
        const int32_t protocol = FindProtocolIndex(item.PID.view());
        if (protocol < 0) continue;
        _TPX_Key key;
        key.ProtocolIndex = protocol;
        key.KeyId = item.KeyId;
        for (size_t i = 0; i < RemoteKeyValueCount; ++i) key.Params[i] = int64_t(item.Values[i]);
        key.KeyName = GetSetKeyName(set, item.KeyId);
        Keys.push_back(std::move(key));
    }
}

int32_t TFactoryDatabase::IndexOfRemoteId(int32_t Id) const {
    auto it = indexById_.find(Id);
    return it == indexById_.end() ? -1 : it->second;
}

int32_t TFactoryDatabase::FindRemoteByCodeText(std::string_view Text) const {
    // The text must be five characters whose trimmed form is all digits. The first character is
    // passed over, and the remaining four must be digits that form the number, so "21234" gives
    // 1234 before the conversion to a code id.
    if (Text.size() != CodeTextLength || !allDigits(TrimBlanks(Text))) return -1;
    int32_t number = 0;
    for (char c : Text.substr(1)) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return IndexOfRemoteId(DisplayNumberToCodeId(number));
}

std::string TFactoryDatabase::GetDeviceTypeName(int32_t i) const {
    const auto& types = remoteDb_.DeviceTypes;
    return i < 0 || size_t(i) >= types.size() ? std::string() : types[size_t(i)].Name.str();
}

std::string TFactoryDatabase::GetBrandName(int32_t i) const {
    const auto& brands = remoteDb_.Brands;
    return i < 0 || size_t(i) >= brands.size() ? std::string() : brands[size_t(i)].Name.str();
}

int32_t TestKeysDataFile(const std::string& FileName) {
    TFactoryDatabase test;
    return test.LoadKeysData(FileName);
}

int32_t TestRemoteDbFile(const std::string& FileName) {
    TFactoryDatabase test;
    return test.LoadRemoteDb(FileName);
}

} // namespace irt
