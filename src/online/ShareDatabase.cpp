/*
 * Talks to share service A for an ordinary user and keeps this run's log-in state in globals.
 * CheckShareUser fills the name, password, id, flag and score on acceptance. UploadShareFile then
 * sends a code file under that name and password and takes the new score from the reply, and
 * ShareLogOut drops the password, flag and score. The share list is a reply header followed by
 * fixed-size records: checkIndex checks the sizes before readItems reads and tidies each record,
 * and SaveShareIndex keeps a reply as the cache file.
 */
#include "online/ShareDatabase.h"

#include <cstdio>

#include "codedata/UiTexts.h"
#include "online/OnlineSettings.h"
#include "online/TextRules.h"
#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/IntText.h"

namespace irt {

std::string ShareUserName;
std::string ShareUserPassword;
bool ShareLoggedIn = false;
uint32_t ShareUserId = 0;
std::atomic<int32_t> ShareUserScore{0};

namespace {

constexpr const char* ShareIndexName = "Data\\ShareIndex.dat";
constexpr size_t ShareIndexCap = size_t(64) << 20;

enum class IndexCheck { Ok, Bad, BadCount };

// Bad when the data is no longer than a header or its header's total length differs from its size;
// BadCount when the length agrees but the size is not a header plus count records. Example: a
// count of 2 needs 293 + 2 × 286 = 865 bytes. A zero or negative count can never match, since the
// data must be longer than the header.
IndexCheck checkIndex(const Bytes& data, int32_t& count) {
    auto h = data.size() > TShareReplyHeader::Size ? ReadShareReplyHeader(data.data(), data.size()) : std::nullopt;
    if (!h || int64_t(h->TotalLength) != int64_t(data.size())) return IndexCheck::Bad;
    count = h->CountOrScore;
    if (int64_t(data.size()) != int64_t(TShareReplyHeader::Size) + int64_t(TShareDataItem::Size) * count)
        return IndexCheck::BadCount;
    return IndexCheck::Ok;
}

template <size_t N>
void tidy(ShortString<N>& s, bool upper) {
    std::string t = TrimBlanks(s.view());
    s.assign(upper ? ToUpperAscii(t) : t);
}

// The size check before this guarantees count whole records after the header, so every read stays
// inside the data.
void readItems(const Bytes& data, int32_t count, bool upperModel, TShareDataItems& items) {
    ByteReader r(data);
    r.seek(TShareReplyHeader::Size);
    items.resize(size_t(count));
    for (TShareDataItem& item : items) {
        ReadShareDataItem(r, item);
        tidy(item.DeviceType, true);
        tidy(item.Brand, true);
        tidy(item.Model, upperModel);
    }
}

} // namespace

// ShareUserId is left as it was, as is the user name.
void ShareLogOut() {
    ShareUserPassword.clear();
    ShareLoggedIn = false;
    ShareUserScore = 0;
}

std::string ShareIndexWritePath() { return ResolveUserWritePath(ShareIndexName); }

bool SaveShareIndex(const Bytes& Reply) {
    std::string path = ShareIndexWritePath();
    return !path.empty() && WriteFileAtomic(path, Reply);
}

void LoadShareIndex(const Bytes& Reply, TShareDataItems& Items) {
    Items.clear();
    int32_t count = 0;
    if (checkIndex(Reply, count) == IndexCheck::Ok) readItems(Reply, count, true, Items);
}

void LoadShareIndex(TShareDataItems& Items) {
    Items.clear();
    std::string path = ResolveUserReadPath(ShareIndexName);
    Bytes data;
    // An unreadable file, or one over the 64 MiB cap, leaves the list empty and the file in place.
    if (!ReadWholeFile(path, data, ShareIndexCap)) return;
    int32_t count = 0;
    switch (checkIndex(data, count)) {
    case IndexCheck::Ok: readItems(data, count, false, Items); break;
    // Only a count mismatch deletes the cache; a file with a wrong header or total length is kept
    // but yields no records.
    case IndexCheck::BadCount: std::remove(path.c_str()); break;
    case IndexCheck::Bad: break;
    }
}

TCheckResult CheckShareUser(const std::string& User, const std::string& Password, std::string& Message) {
    // The whole query is sent as hex text, two digits per byte ("a" becomes "61"), so the name and
    // password need no percent-encoding.
    std::string code = HexEncodeText("user=" + User + "&pswd=" + Password);
    THttpReply reply = HttpRequest(MakeRequest(ShareServiceAUrl() + "NewChkUser?code=" + code));
    // A transport failure or a refusal leaves the previous log-in state untouched.
    if (!reply.Ok) {
        Message = reply.Error;
        return TCheckResult::TransportError;
    }
    TShareAccountReply record;
    switch (ReadShareAccountReply(reply.Body, record)) {
    case TAccountReplyKind::Unusable: Message = GetLangText(31); return TCheckResult::Refused;
    case TAccountReplyKind::Refused: Message = record.Message.str(); return TCheckResult::Refused;
    case TAccountReplyKind::Accepted: break;
    }
    ShareUserId = record.UserId;
    ShareUserName = User;
    ShareUserPassword = Password;
    ShareLoggedIn = true;
    ShareUserScore = record.Score;
    Message.clear();
    return TCheckResult::Accepted;
}

bool IsShareOkReply(std::string_view Reply, std::optional<int32_t>& Score) {
    Score.reset();
    // Example: "ok: 120" gives true and 120; "ok:" or "ok:x" gives true with no score; "OK:" gives
    // false.
    if (Reply.substr(0, 3) != "ok:") return false;
    int32_t v = 0;
    if (TryStrToInt(TrimBlanks(Reply.substr(3)), v)) Score = v;
    return true;
}

bool UploadShareFile(const Bytes& CodeFile, const std::string& DeviceType, const std::string& Brand,
                     const std::string& Model, uint8_t KeyCount, const std::string& Description,
                     const std::string& ExtraText, std::string& Message) {
    TShareUploadHeader h =
        MakeUploadHeader(ShareUserName, ShareUserPassword, DeviceType, Brand, Model, KeyCount, Description);
    h.ExtraText = ExtraText;
    THttpRequest request = MakeRequest(ShareServiceAUrl() + "UploadIRData");
    request.Post = true;
    request.Body = BuildShareAUpload(h, CodeFile);
    THttpReply reply = HttpRequest(request);
    if (!reply.Ok) {
        Message = reply.Error;
        return false;
    }
    std::optional<int32_t> score;
    if (!IsShareOkReply(reply.Text(), score)) {
        Message = reply.Text();
        return false;
    }
    if (score) ShareUserScore = *score;
    Message = GetLangText(24);
    return true;
}

} // namespace irt
