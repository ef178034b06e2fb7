/*
 * Reads the binary model index into typed vectors and derives in-memory views from it: per-model
 * search keys and a model total. Parsing runs through one ByteReader in file order (header, then
 * every type, every brand, every model), and ParseRemoteDb leaves either a fully parsed file or an
 * empty one. BuildModelSearchKeys sizes its keys from Models, so it belongs after parsing.
 */
#include "codedata/RemoteDbFile.h"

#include "platform/AsciiCase.h"

namespace irt {

namespace {

constexpr int32_t ModelCountBase = 1161;

template <typename Item, typename ReadItem>
bool readItems(ByteReader& r, size_t count, std::vector<Item>& items, ReadItem readItem) {
    // Sized first and filled in place; on a failed read the remaining items stay default and the
    // caller discards the whole file.
    items.resize(count);
    for (Item& item : items)
        if (!readItem(r, item)) return false;
    return true;
}

bool readType(ByteReader& r, TMDFYDeviceType& t) { return t.Name.read(r); }

bool readBrand(ByteReader& r, TMDFYBrand& b) { return b.Name.read(r) && r.i32(b.FirstModel); }

bool readModel(ByteReader& r, TMDFYModel& m) {
    return r.i32(m.BrandIndex) && m.Name.read(r) && r.u16(m.DeviceTypeIndex) && r.u16(m.CodeId);
}

// Parses into Db; false on any damage.
bool parse(const Bytes& content, TMDFYFile& db) {
    ByteReader r(content);
    int32_t unused = 0, types = 0, brands = 0, models = 0, length = 0;
    // Header is five int32 fields: one not used, the three counts, then the total length.
    if (!r.i32(unused) || !r.i32(types) || !r.i32(brands) || !r.i32(models) || !r.i32(length)) return false;
    if (int64_t(length) != int64_t(content.size())) return false;
    if (types < 0 || brands < 0 || models < 0) return false;
    // Checked before any resize so a damaged count cannot make the vectors allocate far beyond the
    // data; 64-bit sums keep even 2^31 models times 57 bytes from overflowing.
    const uint64_t need = uint64_t(types) * RemoteDbTypeSize + uint64_t(brands) * RemoteDbBrandSize +
                          uint64_t(models) * RemoteDbModelSize;
    if (need > r.remaining()) return false;
    return readItems(r, size_t(types), db.DeviceTypes, readType) &&
           readItems(r, size_t(brands), db.Brands, readBrand) &&
           readItems(r, size_t(models), db.Models, readModel);
}

} // namespace

int32_t ParseRemoteDb(const Bytes& Content, TMDFYFile& Db) {
    Db = TMDFYFile{};
    if (parse(Content, Db)) return RemoteDbOk;
    // Cleared again because a failed parse may have filled some vectors.
    Db = TMDFYFile{};
    return RemoteDbWrongSize;
}

void BuildModelSearchKeys(std::string_view IgnoreChars, TMDFYFile& Db) {
    Db.SearchKeys.assign(Db.Models.size(), {});
    for (size_t i = 0; i < Db.Models.size(); ++i) {
        const std::string upper = ToUpperAscii(Db.Models[i].Name.view());
        std::string key;
        for (char c : upper) {
            // Stops at the key limit even when later characters would be ignored anyway.
            if (key.size() >= ModelSearchKeyLength) break;
            if (IgnoreChars.find(c) == std::string_view::npos) key += c;
        }
        Db.SearchKeys[i] = key;
    }
}

int32_t GetModelCount(const TMDFYFile& Db) {
    int32_t count = ModelCountBase;
    const auto& models = Db.Models;
    for (const TMDFYBrand& b : Db.Brands) {
        if (b.FirstModel < 0 || size_t(b.FirstModel) >= models.size()) continue;
        const int32_t brand = models[size_t(b.FirstModel)].BrandIndex;
        if (brand < 0) continue;
        // Counts the run sharing the first model's brand index, e.g. FirstModel 3 with models 3 to
        // 5 on brand 7 and model 6 on brand 8 adds 3.
        for (size_t m = size_t(b.FirstModel); m < models.size() && models[m].BrandIndex == brand; ++m) ++count;
    }
    return count;
}

} // namespace irt
