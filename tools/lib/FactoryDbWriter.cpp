/*
 * Serializes the factory key data and the remote index into byte buffers with ByteWriter, then
 * deflates them and writes them atomically. The key data is a fixed header, an optional skip block
 * and one record per group; each group holds length-prefixed remote blobs made by WriteRemoteBlob.
 * Header fields are written as zeros first and patched once the total size is known. The index is
 * five 32-bit fields, then the device types, brands and models in that order.
 */
#include "lib/FactoryDbWriter.h"

#include <algorithm>

#include "platform/AtomicFile.h"

namespace irt {

namespace {

constexpr size_t GroupNameCapacity = 255;

void writeKeyItem(ByteWriter& w, const TRemoteKeyData& k) {
    k.PID.write(w);
    w.u8(k.KeyId);
    for (uint32_t v : k.Values) w.u32(v);
}

void writeGroup(ByteWriter& w, const TKeysDataGroup& g, bool listRemotes) {
    const size_t head = w.size();
    w.shortString(g.Name, GroupNameCapacity);
    // Pads the name to the fixed head size, counted from where this record starts.
    w.zeros(KeysDataGroupHeadSize - (w.size() - head));
    w.i32(0); // no extra block
    if (!listRemotes) return;
    w.i32(int32_t(g.Entries.size()));
    for (const Bytes& blob : g.Entries) {
        w.i32(int32_t(blob.size()));
        w.bytes(blob);
    }
}

} // namespace

Bytes WriteRemoteBlob(std::string_view IdText, const TLFURmtorKeyDataItems& Keys) {
    ByteWriter w;
    w.shortString(IdText, RemoteIdCapacity);
    // The count is one byte: a longer list keeps its first 255 keys.
    const size_t count = std::min(Keys.size(), size_t(UINT8_MAX));
    w.u8(uint8_t(count));
    for (size_t i = 0; i < count; ++i) writeKeyItem(w, Keys[i]);
    return w.take();
}

Bytes BuildKeysDataContent(const TKeysDataGroups& Groups, bool ListRemotes, size_t SkipBytes) {
    ByteWriter w;
    w.zeros(KeysDataHeaderSize);
    w.zeros(SkipBytes);
    for (const TKeysDataGroup& g : Groups) writeGroup(w, g, ListRemotes);
    Bytes out = w.take();
    ByteWriter header(out);
    // The length covers the whole buffer, header and skip block included, so it can only be
    // patched after every group is written.
    header.patchU32(KeysDataLengthOffset, uint32_t(out.size()));
    out[KeysDataFlagOffset] = ListRemotes ? 1 : 0;
    header.patchU32(KeysDataGroupCountOffset, uint32_t(Groups.size()));
    header.patchU32(KeysDataSkipOffset, uint32_t(SkipBytes));
    return out;
}

Bytes BuildRemoteDbContent(const TMDFYFile& Db) {
    ByteWriter w;
    w.i32(0);
    w.i32(int32_t(Db.DeviceTypes.size()));
    w.i32(int32_t(Db.Brands.size()));
    w.i32(int32_t(Db.Models.size()));
    // Written as zero here and patched after all records, with the final buffer size.
    w.i32(0); // length, below
    for (const TMDFYDeviceType& t : Db.DeviceTypes) t.Name.write(w);
    for (const TMDFYBrand& b : Db.Brands) {
        b.Name.write(w);
        w.i32(b.FirstModel);
    }
    for (const TMDFYModel& m : Db.Models) {
        w.i32(m.BrandIndex);
        m.Name.write(w);
        w.u16(m.DeviceTypeIndex);
        w.u16(m.CodeId);
    }
    w.patchU32(RemoteDbLengthOffset, uint32_t(w.size()));
    return w.take();
}

bool SaveKeysDataFile(const std::string& Path, const TKeysDataGroups& Groups) {
    const Bytes file = WriteKeysDataFile(Groups);
    // An empty deflated result counts as failure, so no empty file is written.
    return !file.empty() && WriteFileAtomic(Path, file);
}

bool SaveRemoteDbFile(const std::string& Path, const TMDFYFile& Db) {
    const Bytes file = WriteRemoteDbFile(Db);
    return !file.empty() && WriteFileAtomic(Path, file);
}

} // namespace irt
