#pragma once
// The model file "data\model.RMF": the remote models the program can program.
// Six stored record layouts, chosen by the format code of the file header, are
// all converted to one in-memory record. The file is read once and kept; it is
// read again only when it changes on disk.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/ShortString.h"
#include "protocol/IrTypes.h"

namespace irt {

constexpr size_t ModelKeyCapacity = 111;
constexpr size_t ModelPageNameCount = 8;

struct TModelKey {
    ShortString<15> Name;
    uint8_t KeyCode = 0;
    int16_t KeyIndex = 0; // 1-based; the key id is KeyIndex - 1
    uint8_t Disabled = 0; // 1 = disabled
    uint8_t KeyType = 0;  // 254 = macro key
    uint8_t Extra = 0;    // carried as stored
    uint8_t ListFlag = 0; // set only by the $1237 layout's key list
    bool operator==(const TModelKey&) const = default;
};

struct TMyModelRecord {
    std::array<TModelKey, ModelKeyCapacity> Keys{};
    uint8_t ChipType = 0;
    ShortString<24> ModelName;
    bool Deleted = false;
    uint8_t KeyCount = 0; // at most ModelKeyCapacity after reading
    int32_t ModelId = 0;
    uint8_t PageCount = 0; // at most ModelPageNameCount after reading
    std::array<ShortString<15>, ModelPageNameCount> PageNames{};
    int32_t PictureSize = 0;
    uint8_t UsbFamily = 0; // 0 IR family, 1 USB family
    bool DoublePages = false;
    uint8_t KeySetOffset = 0;
    int32_t Reserved1 = 0; // always 0 after reading
    int32_t Reserved2 = 0;
    int32_t DataSize = 0; // equals Data.size() after reading
    TSSByteArray Data;    // picture of the remote
    bool operator==(const TMyModelRecord&) const = default;
};
using TMyModelRecords = std::vector<TMyModelRecord>;

// Format codes of the header (offset 260).
enum : uint16_t {
    ModelFormatF001 = 0xF001,
    ModelFormatF000 = 0xF000,
    ModelFormat1237 = 0x1237,
    ModelFormat1235 = 0x1235,
    ModelFormat1234 = 0x1234,
    ModelFormatOldest = 0x0000, // any other code
};

constexpr size_t ModelFileHeaderSize = 512;
constexpr size_t ModelFileCountOffset = 0;
constexpr size_t ModelFileFormatOffset = 260;

// Stored record sizes (without the picture bytes that follow, except the oldest).
constexpr size_t ModelRecSizeF001 = 2733;
constexpr size_t ModelRecSizeF000 = 2728;
constexpr size_t ModelRecSize1237 = 3198;
constexpr size_t ModelRecSize1235 = 2838;
constexpr size_t ModelRecSize1234 = 2505;
constexpr size_t ModelRecSizeOldest = 103860;
constexpr size_t ModelOldestPictureRoom = 102401;
// The oldest layout's keys start at 40 and its page fields at 1320: 55 whole keys fit.
constexpr size_t ModelOldestKeyRoom = (1320 - 40) / 23;
constexpr size_t ModelKeyListRoom1237 = (3197 - 2856) / 17;

// Where a stored key layout places a key's fields: a name of 15 characters at
// 0 and the key code at 16 in all of them, then the key index (one or two
// bytes), the disabled flag, the key type, the extra byte and, in the
// in-memory layout alone, the list flag.
struct ModelKeyLayout {
    size_t Size;
    size_t IndexAt;
    bool WideIndex;
    size_t DisabledAt; // the key type and the extra byte follow it
    bool HasListFlag;  // right after the extra byte
};
constexpr ModelKeyLayout ModelKeyMemory{23, 17, true, 19, true};   // $F001, $F000, oldest
constexpr ModelKeyLayout ModelKey1235{24, 18, true, 20, false};    // $1237, $1235
constexpr ModelKeyLayout ModelKey1234{21, 17, false, 18, false};   // $1234

// Parses a whole model file: every record in file order, deleted ones included.
// Reading stops at the first record that the file does not hold completely.
// False only when the header itself is missing.
bool ParseModelFile(const Bytes& File, TMyModelRecords& Records);

// False, with an empty list, when the file does not exist.
bool LoadModelRecords(TMyModelRecords& Records, bool SkipDeleted);
// Position in the whole file (deleted records counted) or -1.
int32_t FindModelRecord(TMyModelRecord& Rec, int32_t ModelId, bool UseFallback, bool UsbFamily);
bool ReadModelRecordById(TMyModelRecord& Rec, int32_t ModelId);
int32_t CountModelsById(int32_t ModelId, bool CheckFamily, uint8_t Family);
std::string GetModelName(int32_t ModelId, bool CheckFamily, uint8_t Family);
// Index in the list without deleted records, or -1.
int32_t GetModelRecord(TMyModelRecord& Rec, int32_t Index, bool UseFallback, bool UsbFamily);

// Drops the kept copy of the model file (tests; after a data update).
void ForgetModelFile();

} // namespace irt
