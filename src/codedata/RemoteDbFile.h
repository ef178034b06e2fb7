#pragma once
// The factory index "remote.db": device types, brands and models, each model
// pointing at its remote in the key data; plus the model search keys built in
// memory.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/ShortString.h"

namespace irt {

constexpr size_t RemoteDbHeaderSize = 20;
constexpr size_t RemoteDbLengthOffset = 16;
constexpr size_t RemoteDbTypeSize = 9;
constexpr size_t RemoteDbBrandSize = 33;
constexpr size_t RemoteDbModelSize = 57;
constexpr size_t ModelSearchKeyLength = 48;

struct TMDFYDeviceType {
    ShortString<8> Name;
    bool operator==(const TMDFYDeviceType&) const = default;
};
struct TMDFYBrand {
    ShortString<28> Name;
    int32_t FirstModel = 0; // index in Models of the brand's first model
    bool operator==(const TMDFYBrand&) const = default;
};
struct TMDFYModel {
    int32_t BrandIndex = 0;
    ShortString<48> Name;
    uint16_t DeviceTypeIndex = 0;
    uint16_t CodeId = 0; // id of the model's remote in the key data
    bool operator==(const TMDFYModel&) const = default;
};

struct TMDFYFile {
    std::vector<TMDFYDeviceType> DeviceTypes;
    std::vector<TMDFYBrand> Brands;
    std::vector<TMDFYModel> Models;
    std::vector<ShortString<48>> SearchKeys; // one per model, built in memory
    bool operator==(const TMDFYFile&) const = default;
};

// Loader results.
enum : int32_t { RemoteDbOk = 0, RemoteDbMissing = 1, RemoteDbWrongSize = 2 };

// Parses the decompressed content into Db (emptied first). RemoteDbWrongSize,
// with Db left empty, when the stored length differs from the content's, when
// the counts need more bytes than there are, or a name's length byte exceeds
// its field.
int32_t ParseRemoteDb(const Bytes& Content, TMDFYFile& Db);

// One search key per model: the upper-cased name without the characters of
// IgnoreChars (compared as they stand), at most ModelSearchKeyLength long.
void BuildModelSearchKeys(std::string_view IgnoreChars, TMDFYFile& Db);

// The model count the About box reports: a fixed base plus, per brand, the run
// of models from its first model that share that model's brand index.
int32_t GetModelCount(const TMDFYFile& Db);

} // namespace irt
