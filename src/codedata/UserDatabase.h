#pragma once
// The user's own code database "data\MyDatabase.dat": code sets the user stored,
// one record per device with the protocol data of each key, kept whole in memory
// and rewritten whole (atomically) on every change; and its three-level index
// (device types, brands, models per brand) for the code-database browser.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/CodeSet.h"
#include "codedata/KeyRecords.h"
#include "platform/ByteIO.h"
#include "platform/ShortString.h"

namespace irt {

inline constexpr std::string_view MyDatabaseFile = "data\\MyDatabase.dat";
inline constexpr std::string_view MyDatabaseSignature = "Vantor Electronic";
inline constexpr size_t MyDbHeaderSize = 352;
inline constexpr size_t MyDbRecordSize = 163;
inline constexpr size_t MyDbKeySize = 129;
// A user database larger than this is not read, and so never written.
inline constexpr size_t MaxMyDatabaseBytes = size_t(256) << 20;
// UI text that tells the user the database file is damaged and kept as it is (%s: the file).
inline constexpr int32_t MyDatabaseDamagedText = 131;

struct TFileMyKey {
    int32_t KeyId = 0;
    uint8_t Marker = 1;
    ShortString<12> KeyName;
    int32_t ProtocolIndex = -1; // at the time of storing; not used on reading
    ShortString<8> PID;         // empty when the key had no protocol
    ShortString<32> ProtocolName;
    // The byte after the protocol name, which older writers leave 0: for a key
    // that shares its key id with an earlier slot of its page, that slot + 1 as
    // its text or page named it; 0 for any other key.
    uint8_t TextSlot = 0;
    TKeyParams Params{};
    bool operator==(const TFileMyKey&) const = default;
};
using TFileMyKeys = std::vector<TFileMyKey>;

struct TFileMyData {
    ShortString<5> Number; // decimal digits
    ShortString<16> DeviceType;
    ShortString<32> Brand;
    ShortString<32> Model;
    uint8_t Flag = 0;  // 1: copied from another record or stored from a non-factory page
    double Saved = 0;  // days since 30 December 1899
    TFileMyKeys Keys;  // KeyCount is their number (at most 255)
    bool operator==(const TFileMyData&) const = default;
};
using TFileMyDataItems = std::vector<TFileMyData>;

// Loader results.
enum : int32_t {
    MyDbOk = 0,      // also a missing file: an empty database
    MyDbDamaged = 1, // wrong stored size, or counts and lengths beyond the bytes: the list is empty
};

// Saving results. A damaged file is never written over: the user first decides
// (SetAsideDamagedMyDatabase). A database the loader would refuse as too large
// is not written either.
enum class TMyDbSave : uint8_t { Saved, DamagedFileKept, WriteFailed, TooLarge };

// Where the database is read from (the user's copy, else the shipped one) and written to.
std::string MyDatabaseReadPath();
std::string MyDatabaseWritePath();

// The file's bytes into records; MyDbDamaged (Items emptied) for a file that does
// not hold what its header says.
int32_t ReadMyDatabaseBytes(const Bytes& File, TFileMyDataItems& Items);
Bytes WriteMyDatabaseBytes(const TFileMyDataItems& Items, double SaveTime);

// MaxBytes: the largest file read or written (tests use a small one).
int32_t LoadMyDatabase(const std::string& FileName, TFileMyDataItems& Items, size_t MaxBytes = MaxMyDatabaseBytes);
int32_t LoadMyDatabase(TFileMyDataItems& Items);
TMyDbSave SaveMyDatabase(const TFileMyDataItems& Items, size_t MaxBytes = MaxMyDatabaseBytes);
// Renames a damaged user copy to the name DamagedMyDatabaseAsideName gives, so that
// the next save starts a new file and every copy set aside earlier stays. False
// when there is nothing to set aside or the rename fails.
bool SetAsideDamagedMyDatabase();
// The first free name of "MyDatabase.dat.damaged", "MyDatabase.dat.damaged-2", ...
std::string DamagedMyDatabaseAsideName();
// Whether the user's own copy (at the write path) exists and does not load.
bool MyDatabaseWritePathDamaged();

// The greatest record number + 1 (1 for an empty list); a record whose number is
// not an integer is renumbered 1 on the way. Past the 5 digits a number holds, the
// lowest number not in use.
std::string NextMyRecordNumber(TFileMyDataItems& Items);

// What a store reports: the record index (-1 when nothing was stored in memory)
// and how the file was saved.
struct TMyDbStore {
    int32_t Index = -1;
    TMyDbSave Save = TMyDbSave::WriteFailed;
    bool ok() const { return Index >= 0 && Save == TMyDbSave::Saved; }
};

// Stores a key list as record Index (its number kept) or appends a new record
// (Index below 0 or beyond the list), then saves the file.
TMyDbStore AddKeysToMyDatabase(int32_t Index, const _TPX_Keys& Keys, std::string_view Brand, TFileMyDataItems& Items,
                               std::string_view DeviceType, std::string_view Model);
// The same from a page of the code set: one key record per slot, assigned or not.
// A page of hidden codes is refused.
TMyDbStore StorePageInMyDatabase(const TCurrCodeInfo& Info, int32_t Page, int32_t Index, TFileMyDataItems& Items);
TMyDbStore StorePageInMyDatabase(int32_t Page, int32_t Index, TFileMyDataItems& Items);
// A copy of Record (device type, brand, model, keys) as record Index or appended.
TMyDbStore CopyMyRecord(int32_t Index, const TFileMyData& Record, TFileMyDataItems& Items);
// Removes record Index and saves; Index must name a record (else nothing happens
// and the result is WriteFailed with Index -1).
TMyDbStore DeleteMyRecord(int32_t Index, TFileMyDataItems& Items);

int32_t FindMyRecord(std::string_view Brand, std::string_view DeviceType, std::string_view Model,
                     const TFileMyDataItems& Items);
int32_t FindMyRecordOfPage(const TCurrCodeInfo& Info, int32_t Page, const TFileMyDataItems& Items);
// Reads the file again: the first record whose number equals Number exactly; -1 when none.
int32_t FindMyRecordByNumber(std::string_view Number);

// The record's keys whose PID the protocol library holds.
void MyRecordToKeys(const TFileMyData& Record, _TPX_Keys& Keys);
// Reads the file again; an empty list when Index names no record.
void LoadMyRecordKeys(int32_t Index, _TPX_Keys& Keys);
// The record as one device text, appended to Out.
void MyRecordToDeviceText(const TFileMyData& Record, std::string& Out);

// The index of the browser. Types and brands keep the record's whole text, so
// that every record finds its own entries again.
struct TMyDbIndex {
    struct TMyDeviceTypeItem {
        ShortString<16> Name;
    };
    struct TMyBrandItem {
        ShortString<32> Name;
        int32_t FirstModel = -1;
    };
    struct TMyModelItem {
        int32_t BrandIndex = 0;
        ShortString<48> Name;
        uint16_t DeviceTypeIndex = 0;
        uint16_t Number = 0; // the record's number, 16 bits of it
        int32_t RecordIndex = 0;
    };
    using TMyDeviceTypeItems = std::vector<TMyDeviceTypeItem>;
    using TMyBrandItems = std::vector<TMyBrandItem>;
    using TMyModelItems = std::vector<TMyModelItem>;
    TMyDeviceTypeItems DeviceTypes;
    TMyBrandItems Brands;
    TMyModelItems Models;
};

extern TMyDbIndex MyDbIndex;

void BuildMyDbIndex(const TFileMyDataItems& Items, TMyDbIndex& Index);
// LoadMyDatabase then BuildMyDbIndex; the loader's result.
int32_t LoadMyDbIndex(TMyDbIndex& Index);

} // namespace irt
