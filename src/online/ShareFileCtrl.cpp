/*
 * Builds, stores, reads and searches the owner database, a deflated content of a 22-byte header
 * followed by length-prefixed items. BuildTeleShareContent and SaveTeleShareFile both finish
 * through stampHeader, which writes the owner, the length and the browse flag over the content's
 * header. The file is written deflated and atomically. ListTeleShareFile and ExtractTeleShare go
 * through loadContent, which inflates the file, and then ParseTeleShareContent, which records each
 * item header and where its code file starts.
 */
#include "online/ShareFileCtrl.h"

#include <cstdio>

#include "online/ShareRecords.h"
#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/ZStream.h"

namespace irt {

namespace {

constexpr const char* TeleShareName = "data\\sharefile.dat";
constexpr size_t TeleShareCap = size_t(64) << 20;

// 4 + 7 + 33 + 65 + 4 = 113 bytes, each short string read as its length byte and its full field.
bool readItemHeader(ByteReader& r, TShareFileCtrlItem& item) {
    return r.i32(item.ShareId) && ReadShortStringCut(r, item.DeviceType) && ReadShortStringCut(r, item.Brand) &&
           ReadShortStringCut(r, item.Model) && r.u32(item.PayloadLength);
}

// Reads and inflates the file; an old run's temporary file beside it goes too.
// Nothing outside the user's data folder is touched: a folder that cannot be
// made is an error.
bool loadContent(Bytes& content) {
    std::string own = TeleShareWritePath();
    if (own.empty()) return false;
    std::remove((own + "tmp").c_str());
    std::string path = TeleShareReadPath();
    Bytes packed;
    return ReadWholeFile(path, packed, TeleShareCap) && InflateBytes(packed, content, TeleShareCap);
}

// Owner name, content length and browse flag into a content's first 22 bytes.
void stampHeader(Bytes& content, const std::string& owner, bool browse) {
    // Only bytes 0–8 (owner) and 13–20 (length) are copied from the head, and byte 21 is set
    // after; bytes 9–12, the item count, keep the content's own value. The content must already
    // hold 22 bytes.
    Bytes head;
    ByteWriter w(head);
    w.shortString(owner, 8);
    w.i32(0);
    w.u64(uint64_t(content.size()));
    std::copy(head.begin(), head.begin() + 9, content.begin());
    std::copy(head.begin() + 13, head.end(), content.begin() + 13);
    content[21] = browse ? 'X' : 0;
}

} // namespace

Bytes BuildTeleShareContent(const std::string& OwnerName, bool Browse, const std::vector<TShareFileCtrlEntry>& Entries) {
    Bytes out;
    ByteWriter w(out);
    w.shortString(OwnerName, 8);
    w.i32(int32_t(Entries.size()));
    // The length is a placeholder until stampHeader writes the real size at the end.
    w.i64(0);
    w.u8(Browse ? 'X' : 0);
    for (const TShareFileCtrlEntry& e : Entries) {
        w.i32(e.Item.ShareId);
        e.Item.DeviceType.write(w);
        e.Item.Brand.write(w);
        e.Item.Model.write(w);
        w.u32(uint32_t(e.Payload.size()));
        w.bytes(e.Payload);
    }
    stampHeader(out, OwnerName, Browse);
    return out;
}

bool ParseTeleShareContent(const Bytes& Content, TTeleShareContent& Out) {
    Out = TTeleShareContent{};
    ByteReader r(Content);
    if (!ReadShortStringCut(r, Out.OwnerName, 8) || !r.i32(Out.ItemCount) || !r.i64(Out.Length) ||
        !r.u8(Out.BrowseFlag))
        return false;
    // An item count that is zero or negative leaves the list empty and still passes.
    if (Out.Length != int64_t(Content.size())) return false;
    for (int32_t i = 0; i < Out.ItemCount; ++i) {
        TShareFileCtrlItem item;
        // On a failure, Items and PayloadOffsets still hold every item read before it, paired by
        // index.
        if (!readItemHeader(r, item)) return false;
        size_t at = r.pos();
        if (!r.skip(item.PayloadLength)) return false;
        Out.Items.push_back(item);
        Out.PayloadOffsets.push_back(at);
    }
    return true;
}

std::string TeleShareWritePath() { return ResolveUserWritePath(TeleShareName); }
std::string TeleShareReadPath() { return ResolveUserReadPath(TeleShareName); }

bool SaveTeleShareFile(const Bytes& Reply, size_t Offset, const std::string& OwnerName, bool Browse) {
    // An offset past the end, or fewer than 22 bytes after it, fails before anything is written,
    // so the old file stays.
    if (Offset > Reply.size() || Reply.size() - Offset < TTeleShareContent::HeaderSize) return false;
    Bytes content(Reply.begin() + ptrdiff_t(Offset), Reply.end());
    stampHeader(content, OwnerName, Browse);
    Bytes packed = DeflateBytes(content, 1);
    std::string path = TeleShareWritePath();
    return !packed.empty() && !path.empty() && WriteFileAtomic(path, packed);
}

bool ListTeleShareFile(const std::string& OwnerName, TShareFileCtrlListArr& List) {
    List.clear();
    Bytes content;
    TTeleShareContent parsed;
    if (!loadContent(content) || !ParseTeleShareContent(content, parsed)) return false;
    // The stored owner name is compared ignoring ASCII case; a mismatch leaves the list empty.
    if (!EqualsNoCaseAscii(parsed.OwnerName, OwnerName)) return false;
    List = std::move(parsed.Items);
    return parsed.BrowseFlag == 'X';
}

void ExtractTeleShare(Bytes& Target, int32_t ShareId) {
    Target.clear();
    Bytes content;
    TTeleShareContent parsed;
    if (!loadContent(content)) return;
    // Items before a damaged one still count: walk as far as the content holds.
    ParseTeleShareContent(content, parsed);
    // Only a content whose length field matches its size is searched.
    if (parsed.Length != int64_t(content.size())) return;
    for (size_t i = 0; i < parsed.Items.size(); ++i) {
        if (parsed.Items[i].ShareId != ShareId) continue;
        size_t at = parsed.PayloadOffsets[i];
        // The offset and the length were checked by the parse, so this copy stays inside the
        // content.
        Target.assign(content.begin() + ptrdiff_t(at), content.begin() + ptrdiff_t(at + parsed.Items[i].PayloadLength));
        return;
    }
}

} // namespace irt
