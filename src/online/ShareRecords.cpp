/*
 * Reads and writes the share services' fixed-layout records through ByteReader and ByteWriter,
 * each short string as a length byte and a full field. Reading is lenient about length bytes
 * (ReadShortStringCut) but requires every field to be present. The two upload builders share one
 * common part and differ only in their tail. CheckShareReply inflates and checks a list or file
 * reply before its header is used, and the hex helpers carry the account-check query.
 */
#include "online/ShareRecords.h"

#include <algorithm>

#include "codedata/SharedRoutines.h"
#include "platform/IntText.h"
#include "platform/ZStream.h"

namespace irt {

// The reader always moves 1 + Capacity bytes, whatever the length byte says. Example: capacity 8
// and a length byte of 12 give the field's 8 bytes.
bool ReadShortStringCut(ByteReader& R, std::string& Out, size_t Capacity) {
    uint8_t len = 0;
    if (!R.u8(len)) return false;
    Bytes field;
    if (!R.bytes(field, Capacity)) return false;
    Out.assign(field.begin(), field.begin() + std::min<size_t>(len, Capacity));
    return true;
}

std::optional<TShareReplyHeader> ReadShareReplyHeader(const uint8_t* Data, size_t Size) {
    if (Size < TShareReplyHeader::Size) return std::nullopt;
    // The reader is bounded to 293 bytes (24 + 4 + 4 + 4 + 1 + 256); the single failed() check
    // after all the reads covers each of them.
    ByteReader r(Data, TShareReplyHeader::Size);
    TShareReplyHeader h;
    r.bytes(h.Reserved.data(), h.Reserved.size());
    r.i32(h.PayloadLength);
    r.i32(h.CountOrScore);
    r.i32(h.TotalLength);
    r.u8(h.Success);
    h.Message.read(r);
    if (r.failed()) return std::nullopt;
    return h;
}

void WriteShareReplyHeader(ByteWriter& W, const TShareReplyHeader& H) {
    W.bytes(H.Reserved.data(), H.Reserved.size());
    W.i32(H.PayloadLength);
    W.i32(H.CountOrScore);
    W.i32(H.TotalLength);
    W.u8(H.Success);
    H.Message.write(W);
}

bool ReadShareDataItem(ByteReader& R, TShareDataItem& Item) {
    // 4 + 7 + 33 + 65 + 130 + 47 = 286 bytes, the record size the share list is checked against.
    return R.i32(Item.ShareId) && ReadShortStringCut(R, Item.DeviceType) && ReadShortStringCut(R, Item.Brand) &&
           ReadShortStringCut(R, Item.Model) && R.bytes(Item.Reserved.data(), Item.Reserved.size()) &&
           ReadShortStringCut(R, Item.Provider);
}

void WriteShareDataItem(ByteWriter& W, const TShareDataItem& Item) {
    W.i32(Item.ShareId);
    Item.DeviceType.write(W);
    Item.Brand.write(W);
    Item.Model.write(W);
    W.bytes(Item.Reserved.data(), Item.Reserved.size());
    Item.Provider.write(W);
}

namespace {

// The fields from offset 0 to 426 that both upload headers share.
void writeUploadCommon(ByteWriter& w, const TShareUploadHeader& h) {
    // Offsets 0–426 are flag 1, name 32, password 32, type 7, brand 33, model 65, key count 1 and
    // description 256, which makes 427 bytes. The flag is 0 for an empty name and is not kept when
    // read back.
    w.u8(h.AccountName.empty() ? 0 : 1);
    w.shortString(h.AccountName, 31);
    w.shortString(h.AccountPassword, 31);
    w.shortString(h.DeviceType, 6);
    w.shortString(h.Brand, 32);
    w.shortString(h.Model, 64);
    w.u8(h.KeyCount);
    w.shortString(h.Description, 255);
}

bool readUploadCommon(ByteReader& r, TShareUploadHeader& h) {
    uint8_t hasName = 0;
    return r.u8(hasName) && ReadShortStringCut(r, h.AccountName, 31) && ReadShortStringCut(r, h.AccountPassword, 31) &&
           ReadShortStringCut(r, h.DeviceType, 6) && ReadShortStringCut(r, h.Brand, 32) &&
           ReadShortStringCut(r, h.Model, 64) && r.u8(h.KeyCount) && ReadShortStringCut(r, h.Description, 255) &&
           r.u32(h.TotalLength);
}

} // namespace

TShareUploadHeader MakeUploadHeader(std::string AccountName, std::string AccountPassword, std::string DeviceType,
                                    std::string Brand, std::string Model, uint8_t KeyCount, std::string Description) {
    TShareUploadHeader h;
    h.AccountName = std::move(AccountName);
    h.AccountPassword = std::move(AccountPassword);
    h.DeviceType = std::move(DeviceType);
    h.Brand = std::move(Brand);
    h.Model = std::move(Model);
    h.KeyCount = KeyCount;
    h.Description = std::move(Description);
    return h;
}

Bytes BuildShareAUpload(const TShareUploadHeader& H, const Bytes& CodeFile) {
    Bytes out;
    ByteWriter w(out);
    writeUploadCommon(w, H);
    // The total length includes the 440-byte header (427 common + 4 length + 9 extra text): a
    // 1000-byte file gives 1440.
    w.u32(uint32_t(CodeFile.size() + ShareAUploadHeaderSize));
    w.shortString(H.ExtraText, 8);
    w.bytes(CodeFile);
    return out;
}

Bytes BuildShareBUpload(const TShareUploadHeader& H, const Bytes& CodeFile) {
    Bytes out;
    ByteWriter w(out);
    writeUploadCommon(w, H);
    // B's header is 427 + 4 + 4 = 435 bytes.
    w.u32(uint32_t(CodeFile.size() + ShareBUploadHeaderSize));
    w.u32(H.GuestType);
    w.bytes(CodeFile);
    return out;
}

std::optional<TShareUploadHeader> ReadShareAUpload(const Bytes& Body) {
    ByteReader r(Body);
    TShareUploadHeader h;
    // Only the header is read; its total length is not compared with the body's size.
    if (!readUploadCommon(r, h) || !ReadShortStringCut(r, h.ExtraText, 8)) return std::nullopt;
    return h;
}

std::optional<TShareUploadHeader> ReadShareBUpload(const Bytes& Body) {
    ByteReader r(Body);
    TShareUploadHeader h;
    if (!readUploadCommon(r, h) || !r.u32(h.GuestType)) return std::nullopt;
    return h;
}

TAccountReplyKind ReadShareAccountReply(const Bytes& Reply, TShareAccountReply& Out) {
    Out = TShareAccountReply{};
    // 156 bytes = 1 accepted + 3 skipped + score + an ignored number + 3 counts of 4 bytes each +
    // a 132-byte message.
    if (Reply.size() < TShareAccountReply::RecordSize) return TAccountReplyKind::Unusable;
    ByteReader r(Reply);
    int32_t unused = 0;
    r.u8(Out.Accepted);
    r.skip(3);
    r.i32(Out.Score);
    r.i32(unused);
    r.i32(Out.CountA);
    r.i32(Out.CountB);
    r.i32(Out.CountC);
    ReadShortStringCut(r, Out.Message);
    if (r.failed()) return TAccountReplyKind::Unusable;
    // A refusal is returned before the counts are checked, so its message is used whatever they
    // hold.
    if (Out.Accepted == 0) return TAccountReplyKind::Refused;
    if (Out.CountA < 0 || Out.CountB < 0 || Out.CountC < 0) return TAccountReplyKind::Unusable;
    // The sum is 64-bit, so large counts cannot wrap.
    uint64_t entries = 4 * uint64_t(Out.CountA) + 8 * uint64_t(Out.CountB) + 8 * uint64_t(Out.CountC);
    if (Reply.size() < TShareAccountReply::RecordSize + entries) return TAccountReplyKind::Unusable;
    // The id sits right after the record, at bytes 156–159, but is read only when the reply also
    // has room for all the entries. Example: CountA 1 needs 4 entry bytes, so 164 bytes give an id
    // and 160 bytes give 0.
    if (Reply.size() >= TShareAccountReply::RecordSize + 4 + entries) r.u32(Out.UserId);
    return TAccountReplyKind::Accepted;
}

Bytes WriteShareAccountReply(const TShareAccountReply& R) {
    Bytes out;
    ByteWriter w(out);
    w.u8(R.Accepted);
    w.zeros(3);
    w.i32(R.Score);
    w.i32(0);
    w.i32(R.CountA);
    w.i32(R.CountB);
    w.i32(R.CountC);
    R.Message.write(w);
    w.u32(R.UserId);
    // Negative counts write no entries.
    w.zeros(4 * size_t(std::max(R.CountA, 0)) + 8 * size_t(std::max(R.CountB, 0)) + 8 * size_t(std::max(R.CountC, 0)));
    return out;
}

std::optional<TShareReplyHeader> CheckShareReply(const Bytes& Compressed, Bytes& Reply, std::string& Error) {
    if (!InflateBytes(Compressed, Reply)) {
        Error = "The reply does not decompress";
        return std::nullopt;
    }
    auto h = ReadShareReplyHeader(Reply.data(), Reply.size());
    // A refusal is reported with the server's message before the total length is checked.
    if (h && h->Success == 0) {
        Error = h->Message.str();
        return std::nullopt;
    }
    if (!h || int64_t(h->TotalLength) != int64_t(Reply.size())) {
        Error = ShareTransmissionError;
        return std::nullopt;
    }
    return h;
}

std::string HexEncodeText(std::string_view Text) { return StrToHexText(Text); }

std::optional<std::string> HexDecodeText(std::string_view Hex) {
    if (Hex.size() % 2) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < Hex.size(); i += 2) {
        int hi = HexDigitValue(Hex[i]), lo = HexDigitValue(Hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Each pair makes one byte, high digit first: "7F" gives 127.
        out += char(hi * 16 + lo);
    }
    return out;
}

} // namespace irt
