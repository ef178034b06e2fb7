/*
 * Finds the remote entry blobs in decompressed factory key data, then reads one blob's remote id
 * and key items. The walk checks the stored length, skips the header and the block after it, and
 * steps over each group's fixed head and sized block. When the flag byte is set, it then records
 * each entry's offset and size. Every count or length read from the content is checked against the
 * bytes left before it is used, so damaged content gives false.
 */
#include "codedata/KeysDataFile.h"

namespace irt {

namespace {

int32_t i32At(const Bytes& b, size_t pos) {
    ByteReader r(b);
    int32_t v = 0;
    r.seek(pos);
    r.i32(v);
    return v;
}

// A non-negative int32 count or length; false for a negative one or a read past the end.
bool readSize(ByteReader& r, size_t& n) {
    int32_t v = 0;
    if (!r.i32(v) || v < 0) return false;
    n = size_t(v);
    return true;
}

bool readEntries(ByteReader& r, std::vector<TRemoteBlobRef>& entries) {
    size_t count = 0;
    // Each entry takes at least its four length bytes.
    if (!readSize(r, count) || count > r.remaining() / 4) return false;
    entries.reserve(entries.size() + count);
    for (size_t i = 0; i < count; ++i) {
        size_t size = 0;
        if (!readSize(r, size)) return false;
        // The offset is taken before the skip, so it points at the blob's first byte.
        TRemoteBlobRef ref{r.pos(), size};
        if (!r.skip(size)) return false;
        entries.push_back(ref);
    }
    return true;
}

} // namespace

bool KeysDataLengthMatches(const Bytes& Content) {
    return Content.size() >= KeysDataHeaderSize &&
           int64_t(i32At(Content, KeysDataLengthOffset)) == int64_t(Content.size());
}

bool ListRemoteEntries(const Bytes& Content, std::vector<TRemoteBlobRef>& Entries) {
    Entries.clear();
    if (!KeysDataLengthMatches(Content)) return false;
    // With the flag clear, groups carry no entry lists and Entries stays empty.
    const bool lists = Content[KeysDataFlagOffset] != 0;
    ByteReader r(Content);
    size_t groups = 0, skipped = 0;
    r.seek(KeysDataGroupCountOffset);
    if (!readSize(r, groups) || !readSize(r, skipped)) return false;
    if (!r.seek(KeysDataHeaderSize) || !r.skip(skipped)) return false;
    // Each group takes at least its 801-byte head plus a four-byte block length: with 8050 bytes
    // left, at most 10 groups can be real.
    if (groups > r.remaining() / (KeysDataGroupHeadSize + 4)) return false;
    for (size_t g = 0; g < groups; ++g) {
        size_t block = 0;
        if (!r.skip(KeysDataGroupHeadSize) || !readSize(r, block) || !r.skip(block)) return false;
        if (lists && !readEntries(r, Entries)) return false;
    }
    return true;
}

bool ReadBlobRemoteId(const uint8_t* Blob, size_t Size, int32_t& Id) {
    if (Size < RemoteBlobHeadSize) return false;
    // The head starts with the id text's length byte, then up to five digit characters. Five
    // digits at most keep the id at or below 99999.
    const size_t len = Blob[0];
    if (len == 0 || len > RemoteIdCapacity) return false;
    int32_t v = 0;
    for (size_t i = 1; i <= len; ++i) {
        const uint8_t c = Blob[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0'); // five digits at most: no overflow
    }
    Id = v;
    return true;
}

bool BlobHoldsKeys(const uint8_t* Blob, size_t Size) {
    return Size >= RemoteBlobHeadSize &&
           (Size - RemoteBlobHeadSize) / RemoteKeyItemSize >= BlobKeyCount(Blob);
}

bool ReadBlobKeys(const uint8_t* Blob, size_t Size, TLFURmtorKeyDataItems& Items) {
    Items.clear();
    if (!BlobHoldsKeys(Blob, Size)) return false;
    const size_t count = BlobKeyCount(Blob);
    Items.resize(count);
    for (size_t i = 0; i < count; ++i) {
        TRemoteKeyData& item = Items[i];
        const uint8_t* at = Blob + RemoteBlobHeadSize + i * RemoteKeyItemSize;
        // The PID reader is bounded to the nine bytes before the key id, so an overlong length
        // byte cannot read into the id.
        ByteReader r(at, RemoteKeyIdOffset);
        std::string pid;
        if (r.shortString(pid, decltype(item.PID)::Capacity)) item.PID = pid;
        // The key id byte and eight four-byte values take 33 bytes, exactly the 42 − 9 left in the
        // item.
        ByteReader rest(at + RemoteKeyIdOffset, RemoteKeyItemSize - RemoteKeyIdOffset);
        rest.u8(item.KeyId);
        for (uint32_t& v : item.Values) rest.u32(v);
    }
    return true;
}

} // namespace irt
