/*
 * Converts the user database between its fixed-layout byte file and in-memory records, loads it,
 * and saves it whole unless the file on disk is damaged or the result would be too large. Records
 * are built from key lists, code-set pages or other records; each store changes the caller's list
 * in place, then saves all of it through store(). MyRecordToKeys turns a record back into keys,
 * keeping each key's rank among keys of its id and its text slot. BuildMyDbIndex turns the list
 * into the browser's type, brand and model tables.
 */
#include "codedata/UserDatabase.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>
#include <filesystem>

#include "codedata/DeviceText.h"
#include "codedata/HiddenCodes.h"
#include "codedata/KeyPlacement.h"
#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/IntText.h"
#include "protocol/DurationText.h"
#include "protocol/ProtocolLibrary.h"
#include "protocol/SignalSearch.h"

namespace irt {

TMyDbIndex MyDbIndex;

namespace {

// These must match the order WriteMyDatabaseBytes writes. The count follows the version,
// signature, a zero int and 8 zero bytes, and the size follows it; the date and 255 zero bytes
// close the header at MyDbHeaderSize.
constexpr size_t CountOffset = 81;
constexpr size_t SizeOffset = 85;
constexpr int32_t MaxRecordNumber = 99999;

bool readDate(ByteReader& r, double& v) {
    // The date is kept as the raw bits of the double, so it comes back exactly as written.
    uint64_t bits = 0;
    if (!r.u64(bits)) return false;
    v = std::bit_cast<double>(bits);
    return true;
}

void writeDate(ByteWriter& w, double v) { w.u64(std::bit_cast<uint64_t>(v)); }

bool readKey(ByteReader& r, TFileMyKey& k) {
    bool ok = r.i32(k.KeyId) && r.u8(k.Marker) && k.KeyName.read(r) && r.i32(k.ProtocolIndex) && k.PID.read(r) &&
              k.ProtocolName.read(r) && r.u8(k.TextSlot);
    // The && stops reading at the first parameter that fails.
    for (auto& p : k.Params) ok = ok && r.i64(p);
    return ok;
}

void writeKey(ByteWriter& w, const TFileMyKey& k) {
    w.i32(k.KeyId);
    w.u8(k.Marker);
    k.KeyName.write(w);
    w.i32(k.ProtocolIndex);
    k.PID.write(w);
    k.ProtocolName.write(w);
    w.u8(k.TextSlot);
    for (int64_t p : k.Params) w.i64(p);
}

bool readRecord(ByteReader& r, TFileMyData& d) {
    uint8_t keyCount = 0;
    // skip(64) passes over the reserved bytes that writeRecord fills with zeros.
    if (!(d.Number.read(r) && d.DeviceType.read(r) && d.Brand.read(r) && d.Model.read(r) && r.u8(keyCount) &&
          r.u8(d.Flag) && readDate(r, d.Saved) && r.skip(64)))
        return false;
    // Each key takes MyDbKeySize bytes, so a count the rest of the file cannot hold is refused
    // before resizing. For example, 255 keys need 32895 bytes.
    if (r.remaining() < size_t(keyCount) * MyDbKeySize) return false;
    d.Keys.resize(keyCount);
    for (auto& k : d.Keys)
        if (!readKey(r, k)) return false;
    return true;
}

void writeRecord(ByteWriter& w, const TFileMyData& d) {
    // The count is one byte: keys past 255 are dropped, and fileSize applies the same cap so its
    // estimate matches.
    const size_t keyCount = std::min(d.Keys.size(), size_t(255));
    d.Number.write(w);
    d.DeviceType.write(w);
    d.Brand.write(w);
    d.Model.write(w);
    w.u8(uint8_t(keyCount));
    w.u8(d.Flag);
    writeDate(w, d.Saved);
    w.zeros(64);
    for (size_t i = 0; i < keyCount; ++i) writeKey(w, d.Keys[i]);
}

// The size WriteMyDatabaseBytes gives, without building it.
size_t fileSize(const TFileMyDataItems& Items) {
    size_t n = MyDbHeaderSize;
    for (const auto& d : Items) n += MyDbRecordSize + std::min(d.Keys.size(), size_t(255)) * MyDbKeySize;
    return n;
}

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The file at the write path holds a database that does not load: it must stay.
bool writePathHoldsDamagedFile(const std::string& Path) {
    // A missing file is not damaged. The check loads with the default limit, so a file over
    // MaxMyDatabaseBytes also counts as damaged.
    if (!IsRegularFile(Path)) return false;
    TFileMyDataItems items;
    return LoadMyDatabase(Path, items) != MyDbOk;
}

TMyDbStore store(int32_t Index, TFileMyDataItems& Items) { return {Index, SaveMyDatabase(Items)}; }

// Puts Record at Index, keeping that record's number, or appends it with a new one.
int32_t placeRecord(int32_t Index, TFileMyData Record, TFileMyDataItems& Items) {
    // A replaced record keeps the old number; an appended one gets NextMyRecordNumber, which may
    // renumber invalid numbers in Items on the way.
    if (Index >= 0 && size_t(Index) < Items.size()) {
        Record.Number = Items[size_t(Index)].Number;
        Items[size_t(Index)] = std::move(Record);
        return Index;
    }
    Record.Number = NextMyRecordNumber(Items);
    Items.push_back(std::move(Record));
    return int32_t(Items.size() - 1);
}

TFileMyKey protocolKey(int32_t KeyId, std::string_view Name, int32_t ProtocolIndex, const TKeyParams& Params) {
    TFileMyKey k;
    k.KeyId = KeyId;
    k.KeyName = Name;
    k.ProtocolIndex = ProtocolIndex;
    // A slot without a protocol holds no values, whatever it once held.
    if (ProtocolIndex >= 0) k.Params = Params;
    // PID and protocol name stay empty when the index lies outside the library.
    const TProtocolRootRec* root = ProtocolIndex >= 0 && size_t(ProtocolIndex) < ProtocolLibrary.size()
                                       ? ProtocolLibrary[size_t(ProtocolIndex)].View->RootRec()
                                       : nullptr;
    if (root) {
        k.PID = root->PID.view();
        k.ProtocolName = root->Name.view();
    }
    return k;
}

} // namespace

std::string MyDatabaseReadPath() { return ResolveUserReadPath(MyDatabaseFile); }
std::string MyDatabaseWritePath() { return ResolveUserWritePath(MyDatabaseFile); }

int32_t ReadMyDatabaseBytes(const Bytes& File, TFileMyDataItems& Items) {
    Items.clear();
    ByteReader r(File);
    int32_t count = 0, size = 0;
    // The header must be whole, and its size field must equal the real byte count, so a truncated
    // or extended file is refused.
    if (File.size() < MyDbHeaderSize || !r.seek(CountOffset) || !r.i32(count) || !r.i32(size)) return MyDbDamaged;
    if (size < 0 || size_t(size) != File.size() || count < 0) return MyDbDamaged;
    r.seek(MyDbHeaderSize);
    // Checked before the list is allocated, so a count larger than the remaining records could
    // fill is refused without allocating. For example, a count of 10 with 1000 bytes left is
    // refused, since 10 records need at least 1630.
    if (size_t(count) > r.remaining() / MyDbRecordSize) return MyDbDamaged;
    TFileMyDataItems items(static_cast<size_t>(count));
    for (size_t i = 0; i < items.size(); ++i) {
        if (!readRecord(r, items[i])) return MyDbDamaged;
        const std::string number = TrimBlanks(items[i].Number.view());
        // A blank or non-digit number is replaced by the record's 0-based position: a third record
        // numbered "A1" becomes "2".
        if (!allDigits(number)) items[i].Number = std::to_string(i);
    }
    // Items is only filled on success; on every failure it stays cleared from the start.
    Items = std::move(items);
    return MyDbOk;
}

Bytes WriteMyDatabaseBytes(const TFileMyDataItems& Items, double SaveTime) {
    ByteWriter w;
    w.i32(1);
    w.shortString(MyDatabaseSignature, 64);
    w.i32(0);
    w.zeros(8);
    w.i32(int32_t(Items.size()));
    // This is a placeholder, patched at SizeOffset once all records are written.
    w.i32(0); // the size, once known
    writeDate(w, SaveTime);
    w.zeros(255);
    for (const auto& d : Items) writeRecord(w, d);
    w.patchU32(SizeOffset, uint32_t(w.size()));
    return w.take();
}

int32_t LoadMyDatabase(const std::string& FileName, TFileMyDataItems& Items, size_t MaxBytes) {
    Items.clear();
    std::error_code ec;
    // A missing file is an empty database. An error while checking also yields false here and
    // counts as missing.
    if (!std::filesystem::exists(FileName, ec)) return MyDbOk;
    Bytes file;
    if (!ReadWholeFile(FileName, file, MaxBytes)) return MyDbDamaged;
    return ReadMyDatabaseBytes(file, Items);
}

int32_t LoadMyDatabase(TFileMyDataItems& Items) { return LoadMyDatabase(MyDatabaseReadPath(), Items); }

TMyDbSave SaveMyDatabase(const TFileMyDataItems& Items, size_t MaxBytes) {
    const std::string path = MyDatabaseWritePath();
    if (path.empty()) return TMyDbSave::WriteFailed;
    // Checked before writing, so a file that does not load is never replaced until
    // SetAsideDamagedMyDatabase moves it.
    if (writePathHoldsDamagedFile(path)) return TMyDbSave::DamagedFileKept;
    // What the loader would refuse stays out of the file: the records in it stay reachable.
    if (fileSize(Items) > MaxBytes) return TMyDbSave::TooLarge;
    return WriteFileAtomic(path, WriteMyDatabaseBytes(Items, NowAsDateTime())) ? TMyDbSave::Saved
                                                                                : TMyDbSave::WriteFailed;
}

bool MyDatabaseWritePathDamaged() { return writePathHoldsDamagedFile(MyDatabaseWritePath()); }

namespace {
constexpr int MaxAsideCopies = 999;

// The first of "<file>.damaged", "<file>.damaged-2", ... that is not taken; empty
// when all are.
std::string freeAsideName(const std::string& Path) {
    std::error_code ec;
    for (int n = 1; n <= MaxAsideCopies; ++n) {
        std::string name = Path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        // symlink_status treats even a dangling link as taken. With ".damaged" and ".damaged-2"
        // present, ".damaged-3" is returned.
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec))) return name;
    }
    return {};
}
} // namespace

std::string DamagedMyDatabaseAsideName() { return freeAsideName(ResolvePathIn(UserDataPath, MyDatabaseFile)); }

bool SetAsideDamagedMyDatabase() {
    const std::string path = ResolvePathIn(UserDataPath, MyDatabaseFile);
    // Only a file that exists and fails to load is renamed; a loadable or missing one stays.
    if (!writePathHoldsDamagedFile(path)) return false;
    const std::string aside = freeAsideName(path);
    if (aside.empty()) return false;
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    return !ec;
}

std::string NextMyRecordNumber(TFileMyDataItems& Items) {
    int32_t greatest = 0;
    std::set<int32_t> used;
    for (auto& d : Items) {
        int32_t n = 0;
        // Example: numbers "3", "7" and "x" turn "x" into "1", and the greatest, 7, gives "8".
        // Once 99999 is in use, the search from 1 returns the first gap instead.
        if (!TryStrToInt(TrimBlanks(d.Number.view()), n)) {
            d.Number = "1";
            n = 1;
        }
        greatest = std::max(greatest, n);
        used.insert(n);
    }
    if (greatest < MaxRecordNumber) return std::to_string(greatest + 1);
    int32_t free = 1;
    while (used.count(free)) ++free;
    return std::to_string(free);
}

TMyDbStore AddKeysToMyDatabase(int32_t Index, const _TPX_Keys& Keys, std::string_view Brand, TFileMyDataItems& Items,
                               std::string_view DeviceType, std::string_view Model) {
    TFileMyData d;
    d.DeviceType = DeviceType;
    d.Brand = Brand;
    d.Model = Model;
    d.Saved = NowAsDateTime();
    std::set<int32_t> ids;
    // The outer condition stops at 255 keys. The empty-key test needs 254, so that the empty key
    // and the key it precedes both fit.
    for (size_t i = 0; i < Keys.size() && d.Keys.size() < 255; ++i) {
        // A key its text names by a second set's slot, without a key of its id
        // before it, keeps its rank behind an empty key of that id.
        if (Keys[i].Slot >= 0 && !ids.count(Keys[i].KeyId) && d.Keys.size() < 254)
            d.Keys.push_back(protocolKey(Keys[i].KeyId, {}, -1, {}));
        ids.insert(Keys[i].KeyId);
        d.Keys.push_back(protocolKey(Keys[i].KeyId, Keys[i].KeyName.view(), Keys[i].ProtocolIndex,
                                     Keys[i].Params));
        // The rank alone misses slots of the id that the text left empty: the
        // record keeps the slot itself where it has room for it.
        if (Keys[i].Slot >= 0 && Keys[i].Slot < 255) d.Keys.back().TextSlot = uint8_t(Keys[i].Slot + 1);
    }
    return store(placeRecord(Index, std::move(d), Items), Items);
}

TMyDbStore StorePageInMyDatabase(const TCurrCodeInfo& Info, int32_t Page, int32_t Index, TFileMyDataItems& Items) {
    // The default result (Index -1, WriteFailed) means nothing was stored or saved.
    if (Page < 0 || Page >= MaxCodePages || PageCodesHidden(Info, Page)) return {};
    TFileMyData d;
    d.DeviceType = Info.DeviceType[Page].view();
    d.Brand = Info.Brand[Page].view();
    d.Model = Info.Model[Page].view();
    d.Saved = NowAsDateTime();
    d.Flag = Info.Source[Page] != 0 ? 1 : 0;
    const TSrcKeyInfoItems& slots = Info.KeySlots[Page];
    for (size_t i = 0; i < slots.size() && i < 255; ++i) {
        // The net key at the same position supplies the fallback name and turns on the key-id map;
        // without it the slot index serves as the id.
        const TNetKeyInfo* def = i < Info.NetKeys.size() ? &Info.NetKeys[i] : nullptr;
        std::string_view name = slots[i].KeyName.empty() && def ? def->KeyName.view() : slots[i].KeyName.view();
        // The id the page's key-id map gives the slot: placed by that map, the key comes back here.
        TFileMyKey k = protocolKey(def ? Info.GetPageKeyId(Page, int32_t(i)) : int32_t(i), name, slots[i].ProtocolIndex,
                                   slots[i].Params);
        // A slot that shares its key id with an earlier slot is known by its place.
        if (def && FindSlotByKeyId(Info, Page, k.KeyId) != int32_t(i)) k.TextSlot = uint8_t(i + 1);
        // The slot's own protocol texts, as the page shows them.
        if (slots[i].ProtocolIndex >= 0) {
            // These override what protocolKey took from the library, so the stored texts are the
            // page's own.
            k.PID = slots[i].PID.view();
            k.ProtocolName = slots[i].ProtocolName.view();
        }
        d.Keys.push_back(k);
    }
    return store(placeRecord(Index, std::move(d), Items), Items);
}

TMyDbStore StorePageInMyDatabase(int32_t Page, int32_t Index, TFileMyDataItems& Items) {
    return StorePageInMyDatabase(CurrCodeInfo, Page, Index, Items);
}

TMyDbStore CopyMyRecord(int32_t Index, const TFileMyData& Record, TFileMyDataItems& Items) {
    TFileMyData d = Record;
    d.Saved = NowAsDateTime();
    // Flag 1 marks the record as a copy; its number is set by placeRecord, not taken from Record.
    d.Flag = 1;
    return store(placeRecord(Index, std::move(d), Items), Items);
}

TMyDbStore DeleteMyRecord(int32_t Index, TFileMyDataItems& Items) {
    // Out of range, nothing is removed or saved.
    if (Index < 0 || size_t(Index) >= Items.size()) return {};
    Items.erase(Items.begin() + Index);
    // After the erase, Index names the record that followed, or one past the end when the last was
    // removed.
    return store(Index, Items);
}

int32_t FindMyRecord(std::string_view Brand, std::string_view DeviceType, std::string_view Model,
                     const TFileMyDataItems& Items) {
    for (size_t i = 0; i < Items.size(); ++i) {
        const TFileMyData& d = Items[i];
        // All three texts are compared ignoring ASCII case; the first match wins.
        if (EqualsNoCaseAscii(d.DeviceType.view(), DeviceType) && EqualsNoCaseAscii(d.Brand.view(), Brand) &&
            EqualsNoCaseAscii(d.Model.view(), Model))
            return int32_t(i);
    }
    return -1;
}

int32_t FindMyRecordOfPage(const TCurrCodeInfo& Info, int32_t Page, const TFileMyDataItems& Items) {
    if (Page < 0 || Page >= MaxCodePages) return -1;
    return FindMyRecord(Info.Brand[Page].view(), Info.DeviceType[Page].view(), Info.Model[Page].view(), Items);
}

int32_t FindMyRecordByNumber(std::string_view Number) {
    TFileMyDataItems items;
    // The load result is ignored: a damaged file gives an empty list and so -1. The comparison is
    // exact, so " 12" does not match "12".
    LoadMyDatabase(items);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Number == Number) return int32_t(i);
    return -1;
}

void MyRecordToKeys(const TFileMyData& Record, _TPX_Keys& Keys) {
    Keys.clear();
    // A second key of one id (a second key set's) is known by the slot its text
    // named, where the record keeps it, else by its rank, the empty keys stored
    // for empty slots counted. Only a later key of its id keeps a slot: on the
    // first, other writers leave that byte to chance.
    std::map<int32_t, int32_t> seen;
    for (const TFileMyKey& k : Record.Keys) {
        // The rank is counted before the PID test, so a key dropped below still moves the ranks of
        // later keys of its id.
        const int32_t rank = seen[k.KeyId]++;
        const int32_t index = FindProtocolIndex(TrimBlanks(k.PID.view()));
        // Keys whose PID the library does not hold are left out, including the empty keys stored
        // for empty slots.
        if (index < 0) continue;
        _TPX_Key key;
        key.IdRank = rank;
        // A first key of an id never takes a slot, whatever its TextSlot byte holds.
        key.Slot = k.TextSlot > 0 && rank > 0 ? int32_t(k.TextSlot) - 1 : -1;
        key.ProtocolIndex = index;
        key.Params = k.Params;
        key.KeyId = k.KeyId;
        key.KeyName = k.KeyName.view();
        Keys.push_back(std::move(key));
    }
}

void LoadMyRecordKeys(int32_t Index, _TPX_Keys& Keys) {
    Keys.clear();
    TFileMyDataItems items;
    // The load result is ignored, so a damaged file gives an empty list.
    LoadMyDatabase(items);
    if (Index >= 0 && size_t(Index) < items.size()) MyRecordToKeys(items[size_t(Index)], Keys);
}

void MyRecordToDeviceText(const TFileMyData& Record, std::string& Out) {
    _TPX_Keys keys;
    MyRecordToKeys(Record, keys);
    WriteDeviceText(Out, keys, Record.DeviceType.view(), Record.Model.view(), Record.Brand.view());
}

void BuildMyDbIndex(const TFileMyDataItems& Items, TMyDbIndex& Index) {
    // Types and brands are listed in first-seen order, compared exactly, so names differing only
    // in case get separate entries.
    Index = {};
    for (const auto& d : Items) {
        auto& types = Index.DeviceTypes;
        if (std::none_of(types.begin(), types.end(), [&](const auto& t) { return t.Name == d.DeviceType.view(); }))
            types.push_back({d.DeviceType});
        auto& brands = Index.Brands;
        if (std::none_of(brands.begin(), brands.end(), [&](const auto& b) { return b.Name == d.Brand.view(); }))
            brands.push_back({d.Brand, -1});
    }
    // Models are grouped by brand in brand order, and by record order within a brand. A brand's
    // models are therefore contiguous, starting at FirstModel.
    for (size_t k = 0; k < Index.Brands.size(); ++k) {
        for (size_t i = 0; i < Items.size(); ++i) {
            const TFileMyData& d = Items[i];
            if (!(Index.Brands[k].Name == d.Brand.view())) continue;
            TMyDbIndex::TMyModelItem m;
            m.BrandIndex = int32_t(k);
            m.Name = d.Model.view();
            auto type = std::find_if(Index.DeviceTypes.begin(), Index.DeviceTypes.end(),
                                     [&](const auto& t) { return t.Name == d.DeviceType.view(); });
            // Every record's type was added in the first pass, so the fallback of 0 is not reached
            // for these items.
            m.DeviceTypeIndex = type == Index.DeviceTypes.end() ? 0 : uint16_t(type - Index.DeviceTypes.begin());
            int32_t number = 0;
            TryStrToInt(TrimBlanks(d.Number.view()), number);
            // Only the low 16 bits are kept: record number 70000 is stored as 4464.
            m.Number = uint16_t(number);
            m.RecordIndex = int32_t(i);
            if (Index.Brands[k].FirstModel < 0) Index.Brands[k].FirstModel = int32_t(Index.Models.size());
            Index.Models.push_back(std::move(m));
        }
    }
}

int32_t LoadMyDbIndex(TMyDbIndex& Index) {
    TFileMyDataItems items;
    const int32_t result = LoadMyDatabase(items);
    // The index is rebuilt even when loading fails, and is then empty.
    BuildMyDbIndex(items, Index);
    return result;
}

} // namespace irt
