/*
 * Request helpers for share service B, all judged by one rule: a transport failure gives its
 * error, and otherwise the reply text is the message, with only an exact "ok" counting as success.
 * CheckTeleUser is the only writer of the administrator globals. DeleteTeleShare sends them as
 * basic authentication, so before any successful check it sends empty strings.
 */
#include "online/TeleShare.h"

#include <algorithm>

#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "online/OnlineSettings.h"
#include "online/ShareRecords.h"
#include "online/TextRules.h"
#include "platform/IntText.h"

namespace irt {

std::string TeleAdminName;
std::string TeleAdminPassword;

namespace {

constexpr int32_t UploadTimeoutMs = 8000;

// The reply text is the message; "ok" is success.
bool judge(const THttpReply& reply, std::string& message) {
    if (!reply.Ok) {
        message = reply.Error;
        return false;
    }
    message = reply.Text();
    return IsExactOk(message);
}

} // namespace

bool UploadTeleShareFile(const Bytes& CodeFile, const std::string& AccountName, const std::string& AccountPassword,
                         uint8_t KeyCount, const std::string& Description, const std::string& Model,
                         const std::string& Brand, const std::string& DeviceType, std::string& Message) {
    TShareUploadHeader h =
        MakeUploadHeader(AccountName, AccountPassword, DeviceType, Brand, Model, KeyCount, Description);
    h.GuestType = InstallInfo.GuestType;
    THttpRequest request = MakeRequest(ShareServiceBUrl() + "UploadIRData", THttpProxy{});
    // Caps the stall timeout at 8 seconds but keeps a shorter one.
    request.StallTimeoutMs = std::min(request.StallTimeoutMs, UploadTimeoutMs);
    request.Post = true;
    request.Body = BuildShareBUpload(h, CodeFile);
    if (!judge(HttpRequest(request), Message)) return false;
    // On success the server's "ok" is replaced by UI text 24; on failure Message keeps the reply
    // or the error.
    Message = GetLangText(24);
    return true;
}

bool DeleteTeleShare(uint32_t ShareId, std::string& Message) {
    THttpRequest request = MakeRequest(ShareServiceBUrl() + "delShare?aid=" + std::to_string(ShareId), THttpProxy{});
    request.BasicUser = TeleAdminName;
    request.BasicPassword = TeleAdminPassword;
    return judge(HttpRequest(request), Message);
}

bool CheckTeleUser(const std::string& User, const std::string& Password, std::string& Message) {
    // The whole query, password included, is hex-encoded into the single code parameter.
    std::string code =
        HexEncodeText("user=" + User + "&pswd=" + Password + "&gtype=" + std::to_string(InstallInfo.GuestType));
    if (!judge(HttpRequest(MakeRequest(ShareServiceBUrl() + "NewChkUser?code=" + code)), Message)) return false;
    TeleAdminName = User;
    TeleAdminPassword = Password;
    return true;
}

int32_t GetShareLastId(const std::atomic<bool>* Cancel) {
    THttpRequest request =
        MakeRequest(ShareServiceBUrl() + "GetShareLastID?guestType=" + std::to_string(InstallInfo.GuestType));
    request.Cancel = Cancel;
    THttpReply reply = HttpRequest(request);
    int32_t id = -1;
    // The reply is trimmed before conversion; a transport error and a non-integer reply both give
    // -1.
    if (!reply.Ok || !TryStrToInt(TrimBlanks(reply.Text()), id)) return -1;
    return id;
}

} // namespace irt
