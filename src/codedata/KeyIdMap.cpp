#include "codedata/KeyIdMap.h"

#include <algorithm>

#include "platform/AtomicFile.h"
#include "platform/AppPaths.h"

namespace irt {

namespace {

constexpr size_t SelectionOffset = 2;
constexpr size_t KeyIdsOffset = 12;
constexpr size_t PageStride = KeyIdMapCount * KeyIdMapKeyRoom * 2;
constexpr size_t MapStride = KeyIdMapKeyRoom * 2;

std::string mapPath() { return ResolveAppPath("data\\keyid.map"); }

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

} // namespace

TKeyIdMapResult LoadKeyIdMap(TCurrCodeInfo& Info) {
    for (int32_t p = 0; p < usedPages(Info); ++p) {
        for (auto& def : Info.NetKeys) def.KeyIdMaps[p].fill(-1);
        Info.PageKeyIdMap[p] = NoKeyIdMap;
    }
    std::string path = mapPath();
    if (!IsRegularFile(path)) return TKeyIdMapResult::NoFile;
    Bytes file;
    if (!ReadWholeFile(path, file, size_t(1) << 26) || file.size() % KeyIdMapRecordSize != 0) return TKeyIdMapResult::WrongSize;
    ByteReader r(file);
    // Every record of the model is applied, so the last one wins. The stored id
    // holds 16 bits and is compared with the whole model id.
    for (size_t base = 0; base < file.size(); base += KeyIdMapRecordSize)
        if (recordModelId(file, base) == Info.ModelId) applyRecord(Info, r, base);
    return TKeyIdMapResult::Ok;
}

TKeyIdMapResult LoadKeyIdMap() { return LoadKeyIdMap(CurrCodeInfo); }

TKeyIdMapResult SaveKeyIdMap(const TCurrCodeInfo& Info) {
    std::string path = mapPath();
    Bytes file;
    if (IsRegularFile(path) && (!ReadWholeFile(path, file, size_t(1) << 26) || file.size() % KeyIdMapRecordSize != 0))
        return TKeyIdMapResult::WrongSize;
    Bytes record = buildRecord(Info);
    const uint16_t id = static_cast<uint16_t>(Info.ModelId);
    size_t base = 0;
    while (base < file.size() && recordModelId(file, base) != id) base += KeyIdMapRecordSize;
    if (base < file.size())
        std::copy(record.begin(), record.end(), file.begin() + static_cast<std::ptrdiff_t>(base));
    else
        file.insert(file.end(), record.begin(), record.end());
    return WriteFileAtomic(path, file) ? TKeyIdMapResult::Ok : TKeyIdMapResult::WriteFailed;
}

TKeyIdMapResult SaveKeyIdMap() { return SaveKeyIdMap(CurrCodeInfo); }

} // namespace irt
