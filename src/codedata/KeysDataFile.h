#pragma once
// The layout of the factory key data "keysData.rif" once decompressed: a
// header, a skipped block, then group records that list remote entries; each
// entry is a blob with the remote id and its key items (protocol PID, key id,
// eight parameter values).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/ShortString.h"

namespace irt {

constexpr size_t KeysDataHeaderSize = 236;
constexpr size_t KeysDataLengthOffset = 98;     // int32: length of the whole content
constexpr size_t KeysDataFlagOffset = 102;      // byte: non-zero when groups list remotes
constexpr size_t KeysDataGroupCountOffset = 103; // int32: group records
constexpr size_t KeysDataSkipOffset = 107;      // int32: bytes skipped after the header
constexpr size_t KeysDataGroupHeadSize = 801;

constexpr size_t RemoteIdCapacity = 5;
constexpr size_t RemoteKeyCountOffset = 6;
constexpr size_t RemoteBlobHeadSize = 7;
constexpr size_t RemoteKeyItemSize = 42;
constexpr size_t RemoteKeyIdOffset = 9; // within a key item, after the PID
constexpr size_t RemoteKeyValueCount = 8;

struct TRemoteKeyData {
    ShortString<8> PID;
    uint8_t KeyId = 0;
    std::array<uint32_t, RemoteKeyValueCount> Values{};
    bool operator==(const TRemoteKeyData&) const = default;
};
using TLFURmtorKeyDataItems = std::vector<TRemoteKeyData>;

struct TLFURmtorKeyDataItemsGroup {
    int32_t RemoteId = -1;
    TLFURmtorKeyDataItems Keys;
    bool operator==(const TLFURmtorKeyDataItemsGroup&) const = default;
};
using TLFURmtorKeyDataItemsGroupS = std::vector<TLFURmtorKeyDataItemsGroup>;

// Where one remote entry's blob lies in the content (Size 0 for an empty entry).
struct TRemoteBlobRef {
    size_t Offset = 0;
    size_t Size = 0;
};

// True when the header's stored length equals the content's length.
bool KeysDataLengthMatches(const Bytes& Content);

// Every remote entry of every group record, in file order. False when the
// content is damaged: the stored length differs, or a count or length reaches
// past the bytes present.
bool ListRemoteEntries(const Bytes& Content, std::vector<TRemoteBlobRef>& Entries);

// The remote id of a blob: false when the blob is shorter than its 7-byte head
// or its id text is not decimal digits.
bool ReadBlobRemoteId(const uint8_t* Blob, size_t Size, int32_t& Id);
// The key count stored in a blob's head (the blob holds at least the head).
inline uint8_t BlobKeyCount(const uint8_t* Blob) { return Blob[RemoteKeyCountOffset]; }
// False when the blob does not hold its key items. A PID whose length byte
// exceeds its field reads as empty, so no protocol takes that key.
bool ReadBlobKeys(const uint8_t* Blob, size_t Size, TLFURmtorKeyDataItems& Items);
// Head and key items are within the blob.
bool BlobHoldsKeys(const uint8_t* Blob, size_t Size);

} // namespace irt
