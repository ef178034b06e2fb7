#include "codedata/KeyIdMap.h"

#include <algorithm>
#include <cstdint>

#include "platform/AtomicFile.h"
#include "platform/AppPaths.h"

namespace irt {

namespace {

constexpr size_t SelectionOffset = 2;
constexpr size_t KeyIdsOffset = 12;
constexpr size_t PageStride = KeyIdMapCount * KeyIdMapKeyRoom * 2;
constexpr size_t MapStride = KeyIdMapKeyRoom * 2;

constexpr const char* MapFile = "data\\keyid.map";
constexpr size_t MaxMapBytes = size_t(1) << 26;

size_t keyIdOffset(size_t page, size_t map, size_t key) {
    return KeyIdsOffset + PageStride * page + MapStride * map + 2 * key;
}

int32_t usedPages(const TCurrCodeInfo& Info) { return std::min<int32_t>(Info.PageCount, MaxCodePages); }
size_t usedKeys(const TCurrCodeInfo& Info) { return std::min(Info.NetKeys.size(), KeyIdMapKeyRoom); }

void applyRecord(TCurrCodeInfo& Info, ByteReader& r, size_t base) {
    for (int32_t p = 0; p < usedPages(Info); ++p) {
        uint8_t selection = NoKeyIdMap;
        if (r.seek(base + SelectionOffset + p)) r.u8(selection);
        Info.PageKeyIdMap[p] = selection;
        for (size_t k = 0; k < usedKeys(Info); ++k)
            for (size_t m = 0; m < KeyIdMapCount; ++m) {
                int16_t id = -1;
                if (r.seek(base + keyIdOffset(p, m, k))) r.i16(id);
                Info.NetKeys[k].KeyIdMaps[p][m] = id;
            }
    }
}

Bytes buildRecord(const TCurrCodeInfo& Info) {
    ByteWriter w;
    w.u16(static_cast<uint16_t>(Info.ModelId));
    for (int32_t p = 0; p < MaxCodePages; ++p) w.u8(p < usedPages(Info) ? Info.PageKeyIdMap[p] : NoKeyIdMap);
    for (int32_t p = 0; p < MaxCodePages; ++p)
        for (size_t m = 0; m < KeyIdMapCount; ++m)
            for (size_t k = 0; k < KeyIdMapKeyRoom; ++k)
                w.i16(p < usedPages(Info) && k < usedKeys(Info) ? Info.NetKeys[k].KeyIdMaps[p][m] : int16_t(-1));
    return w.take();
}

uint16_t recordModelId(const Bytes& file, size_t base) { return uint16_t(file[base] | (file[base + 1] << 8)); }

// The records of a map file, none when it is missing; false when it cannot be
// read or is not a whole number of records.
bool readMapFile(const std::string& path, Bytes& file) {
    file.clear();
    if (!IsRegularFile(path)) return true;
    return ReadWholeFile(path, file, MaxMapBytes) && file.size() % KeyIdMapRecordSize == 0;
}

} // namespace

TKeyIdMapResult LoadKeyIdMap(TCurrCodeInfo& Info) {
    for (int32_t p = 0; p < usedPages(Info); ++p) {
        for (auto& def : Info.NetKeys) def.KeyIdMaps[p].fill(-1);
        Info.PageKeyIdMap[p] = NoKeyIdMap;
    }
    std::string path = ResolveUserReadPath(MapFile);
    if (!IsRegularFile(path)) return TKeyIdMapResult::NoFile;
    Bytes file;
    if (!readMapFile(path, file)) return TKeyIdMapResult::WrongSize;
    ByteReader r(file);
    // Every record of the model is applied, so the last one wins. The stored id
    // holds 16 bits and is compared with the whole model id.
    for (size_t base = 0; base < file.size(); base += KeyIdMapRecordSize)
        if (recordModelId(file, base) == Info.ModelId) applyRecord(Info, r, base);
    return TKeyIdMapResult::Ok;
}

TKeyIdMapResult LoadKeyIdMap() { return LoadKeyIdMap(CurrCodeInfo); }

TKeyIdMapResult SaveKeyIdMap(const TCurrCodeInfo& Info) {
    // The record holds 16 bits of the id: a larger one would take the place of
    // another model's maps and never load again.
    if (Info.ModelId < 0 || Info.ModelId > UINT16_MAX) return TKeyIdMapResult::ModelIdOutOfRange;
    Bytes file;
    if (!readMapFile(ResolveUserReadPath(MapFile), file)) return TKeyIdMapResult::WrongSize;
    Bytes record = buildRecord(Info);
    const auto id = static_cast<uint16_t>(Info.ModelId);
    // The new record takes the place of the model's first one and later ones go,
    // so the file again holds one record per model and loading finds this one.
    Bytes out;
    out.reserve(file.size() + record.size());
    bool placed = false;
    for (size_t base = 0; base < file.size(); base += KeyIdMapRecordSize) {
        if (recordModelId(file, base) != id) {
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(base),
                       file.begin() + static_cast<std::ptrdiff_t>(base + KeyIdMapRecordSize));
        } else if (!placed) {
            out.insert(out.end(), record.begin(), record.end());
            placed = true;
        }
    }
    if (!placed) out.insert(out.end(), record.begin(), record.end());
    std::string path = ResolveUserWritePath(MapFile);
    return !path.empty() && WriteFileAtomic(path, out) ? TKeyIdMapResult::Ok : TKeyIdMapResult::WriteFailed;
}

TKeyIdMapResult SaveKeyIdMap() { return SaveKeyIdMap(CurrCodeInfo); }

} // namespace irt
