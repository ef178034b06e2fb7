#pragma once
// The owner database "data\sharefile.dat" (in the user's data folder): the whole
// code database of share service B's owner, one zlib stream holding a 22-byte
// header (owner name, item count, content length, browse flag) and the items, each
// a 113-byte item header followed by a code file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/ShortString.h"

namespace irt {

struct TShareFileCtrlItem {
    static constexpr size_t Size = 113;
    int32_t ShareId = 0;
    ShortString<6> DeviceType;
    ShortString<32> Brand;
    ShortString<64> Model;
    uint32_t PayloadLength = 0;
};
using TShareFileCtrlListArr = std::vector<TShareFileCtrlItem>;

// The decompressed content, walked with every length checked.
struct TTeleShareContent {
    static constexpr size_t HeaderSize = 22;
    std::string OwnerName;
    int32_t ItemCount = 0;
    int64_t Length = 0;
    uint8_t BrowseFlag = 0; // 'X': every item may be listed
    TShareFileCtrlListArr Items;
    std::vector<size_t> PayloadOffsets; // where each item's code file starts
};
// The content as the service sends it: header (owner name, count, length, browse
// flag) and the items with their code files.
struct TShareFileCtrlEntry {
    TShareFileCtrlItem Item; // PayloadLength is taken from Payload
    Bytes Payload;
};
Bytes BuildTeleShareContent(const std::string& OwnerName, bool Browse, const std::vector<TShareFileCtrlEntry>& Entries);

// False when the content is shorter than its header, its length field disagrees,
// or an item reaches beyond the end.
bool ParseTeleShareContent(const Bytes& Content, TTeleShareContent& Out);

// The file as written and as read (the user's copy first).
std::string TeleShareWritePath();
std::string TeleShareReadPath();

// Stores the list reply from Offset on as the owner database, with the owner name
// (cut to 8), the content length and the browse flag ('X' or 0) written into its
// header; compressed at level 1 and written atomically. False when the content is
// shorter than its header or the file cannot be written (the old file stays).
bool SaveTeleShareFile(const Bytes& Reply, size_t Offset, const std::string& OwnerName, bool Browse);
// The item headers when the file is whole and belongs to the owner (ASCII case
// ignored), else an empty list. True when the browse flag is 'X'.
bool ListTeleShareFile(const std::string& OwnerName, TShareFileCtrlListArr& List);
// The code file of the first item with the share id, of whatever owner; empty when
// there is none.
void ExtractTeleShare(Bytes& Target, int32_t ShareId);

} // namespace irt
