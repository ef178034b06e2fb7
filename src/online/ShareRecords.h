#pragma once
// The records the two share services exchange with the program, field by field and
// little-endian: the reply header before every list or file, a share-list record,
// the upload headers of both services, the account-check reply, and the
// hexadecimal text of the check requests. The server program writes and reads the
// same records through this unit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/ShortString.h"

namespace irt {

// Before every decompressed list or file reply of the share services.
struct TShareReplyHeader {
    static constexpr size_t Size = 293;
    std::array<uint8_t, 24> Reserved{};
    int32_t PayloadLength = 0; // single file: length of the file after the header
    int32_t CountOrScore = 0;  // list: record count; single file: the user's score
    int32_t TotalLength = 0;   // header included
    uint8_t Success = 0;       // 0 = refused
    ShortString<255> Message;  // the reason when refused
};
// Nullopt when fewer than Size bytes are there.
std::optional<TShareReplyHeader> ReadShareReplyHeader(const uint8_t* Data, size_t Size);
void WriteShareReplyHeader(ByteWriter& W, const TShareReplyHeader& H);

// One shared code file of the share list (an element of TShareDataItems).
struct TShareDataItem {
    static constexpr size_t Size = 286;
    int32_t ShareId = 0;
    ShortString<6> DeviceType;
    ShortString<32> Brand;
    ShortString<64> Model;
    std::array<uint8_t, 130> Reserved{};
    ShortString<46> Provider; // who shared it
};
using TShareDataItems = std::vector<TShareDataItem>;
// Reads one record; a length byte beyond its field is cut to the field.
bool ReadShareDataItem(ByteReader& R, TShareDataItem& Item);
void WriteShareDataItem(ByteWriter& W, const TShareDataItem& Item);

// The fields both upload headers share; service A adds an extra text, service B
// the guest type.
struct TShareUploadHeader {
    std::string AccountName;
    std::string AccountPassword;
    std::string DeviceType;
    std::string Brand;
    std::string Model;
    uint8_t KeyCount = 0;
    std::string Description;
    uint32_t TotalLength = 0; // code file + header
    std::string ExtraText;    // service A only
    uint32_t GuestType = 0;   // service B only
};
TShareUploadHeader MakeUploadHeader(std::string AccountName, std::string AccountPassword, std::string DeviceType,
                                    std::string Brand, std::string Model, uint8_t KeyCount, std::string Description);
inline constexpr size_t ShareAUploadHeaderSize = 440;
inline constexpr size_t ShareBUploadHeaderSize = 435;
// Header followed by the code file; strings are cut to their fields.
Bytes BuildShareAUpload(const TShareUploadHeader& H, const Bytes& CodeFile);
Bytes BuildShareBUpload(const TShareUploadHeader& H, const Bytes& CodeFile);
// The header of an upload body and where its code file starts; nullopt when the
// body is shorter than its header. Length bytes beyond a field are cut to it.
std::optional<TShareUploadHeader> ReadShareAUpload(const Bytes& Body);
std::optional<TShareUploadHeader> ReadShareBUpload(const Bytes& Body);

// The account check's answer: a 156-byte record, then perhaps the user id and
// entries that are not interpreted.
struct TShareAccountReply {
    static constexpr size_t RecordSize = 156;
    uint8_t Accepted = 0;
    int32_t Score = 0;
    int32_t CountA = 0; // entries of 4 bytes
    int32_t CountB = 0; // entries of 8 bytes
    int32_t CountC = 0; // entries of 8 bytes
    ShortString<131> Message;
    uint32_t UserId = 0;
};
enum class TAccountReplyKind { Unusable, Refused, Accepted };
// Unusable: shorter than the record, or (accepted) shorter than its counts promise
// or with a negative count. UserId is 0 unless the id follows the entries' room.
TAccountReplyKind ReadShareAccountReply(const Bytes& Reply, TShareAccountReply& Out);
// The record, the user id, then the counts' entries as zeros.
Bytes WriteShareAccountReply(const TShareAccountReply& R);

// What a list or file reply holds once inflated (capped) and checked: the header
// is whole, successful and its total length is the reply's. The header then;
// otherwise nullopt with the text to show (ShareTransmissionError, or the
// server's message).
inline constexpr const char* ShareTransmissionError = "Network transmission error!";
std::optional<TShareReplyHeader> CheckShareReply(const Bytes& Compressed, Bytes& Reply, std::string& Error);

// Every byte as two upper-case hexadecimal digits.
std::string HexEncodeText(std::string_view Text);
// Back to bytes; nullopt for an odd length or a character that is no hex digit.
std::optional<std::string> HexDecodeText(std::string_view Hex);

// A ShortString field read leniently: a length byte beyond the capacity is cut to
// the capacity, as the field cannot hold more.
bool ReadShortStringCut(ByteReader& R, std::string& Out, size_t Capacity);
template <size_t N>
bool ReadShortStringCut(ByteReader& R, ShortString<N>& Out) {
    std::string text;
    if (!ReadShortStringCut(R, text, N)) return false;
    Out.assign(text);
    return true;
}

} // namespace irt
