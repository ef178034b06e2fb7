#include "online/ShareDownload.h"

#include <chrono>
#include <thread>

#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "online/OnlineSettings.h"
#include "online/ShareDatabase.h"
#include "online/ShareRecords.h"
#include "online/WebServiceSoap.h"
#include "platform/ZStream.h"

namespace irt {

namespace {
constexpr const char* TransmissionError = "Network transmission error!";
}

bool CheckShareReply(const Bytes& Compressed, Bytes& Reply, std::string& Error) {
    if (!InflateBytes(Compressed, Reply)) {
        Error = "The reply does not decompress";
        return false;
    }
    auto h = ReadShareReplyHeader(Reply.data(), Reply.size());
    if (!h) {
        Error = TransmissionError;
        return false;
    }
    if (h->Success == 0) {
        Error = h->Message.str();
        return false;
    }
    if (int64_t(h->TotalLength) != int64_t(Reply.size())) {
        Error = TransmissionError;
        return false;
    }
    return true;
}

ShareDownload::ShareDownload(Mode M, std::string ShareId, TTaskEvents Events)
    : OnlineTask(std::move(Events)), mode_(M), shareId_(std::move(ShareId)), baseUrl_(ShareServiceAUrl()) {}

bool ShareDownload::clear() {
    WebServiceSoap soap("", "");
    std::string answer, error;
    if (!GetWebServiceSoap(true, "", soap, error, cancelFlag()) ||
        !soap.DownFileKF(std::to_string(ShareUserId), shareId_, answer, error, cancelFlag())) {
        status(error);
        return false;
    }
    if (!IsClearance(answer)) {
        status(answer);
        return false;
    }
    return true;
}

bool ShareDownload::Run() {
    result_.clear();
    std::string command = "GetShareList";
    if (mode_ == Mode::OneFile) {
        if (InstallInfo.EditionFlag == 0 && !clear()) return false;
        command = "GetShareFile?aid=" + PercentEncode(shareId_) + "&user=" + PercentEncode(ShareUserName) +
                  "&pswd=" + PercentEncode(ShareUserPassword);
    }
    if (Aborted()) return false;
    THttpReply reply = HttpRequest(request(baseUrl_ + command));
    if (!reply.Ok) {
        status(reply.Error);
        return false;
    }
    Bytes whole;
    std::string error;
    if (!CheckShareReply(reply.Body, whole, error)) {
        status(error);
        return false;
    }
    if (Aborted()) return false;
    auto h = ReadShareReplyHeader(whole.data(), whole.size());
    if (mode_ == Mode::OneFile) {
        if (h->PayloadLength < 0 || size_t(h->PayloadLength) > whole.size() - TShareReplyHeader::Size) {
            status(TransmissionError);
            return false;
        }
        ShareUserScore = h->CountOrScore;
        auto from = whole.begin() + TShareReplyHeader::Size;
        result_.assign(from, from + h->PayloadLength);
    } else {
        result_ = std::move(whole);
        SaveShareIndex(result_);
    }
    status(GetLangText(72));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

} // namespace irt
