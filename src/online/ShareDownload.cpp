/*
 * Runs as an online task that fetches either service A's share list or one shared file. For a
 * single file, an edition whose EditionFlag is 0 first needs the web service's clearance through
 * clear(); the request then carries the percent-encoded share id, user name and password. The
 * reply comes through fetchShareReply. A list is kept whole as the result and saved as the cache,
 * while a file is cut out of the reply after its header. A failed clearance, a bad payload size or
 * a failed save sets the status text and ends the run.
 */
#include "online/ShareDownload.h"

#include <chrono>
#include <thread>

#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "online/OnlineSettings.h"
#include "online/ShareDatabase.h"
#include "online/ShareRecords.h"
#include "online/WebServiceSoap.h"
#include "platform/AppPaths.h"

namespace irt {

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
    Bytes whole;
    if (Aborted()) return false;
    auto h = fetchShareReply(baseUrl_ + command, whole);
    if (!h) return false;
    if (mode_ == Mode::OneFile) {
        // The payload must fit after the 293-byte header: a 1293-byte reply allows at most 1000
        // bytes, and a negative length is refused too.
        if (h->PayloadLength < 0 || size_t(h->PayloadLength) > whole.size() - TShareReplyHeader::Size) {
            status(ShareTransmissionError);
            return false;
        }
        ShareUserScore = h->CountOrScore;
        auto from = whole.begin() + TShareReplyHeader::Size;
        result_.assign(from, from + h->PayloadLength);
    } else {
        result_ = std::move(whole);
        // The list is only of use once it is kept: a list that was not stored
        // is a failure the user must see.
        if (!SaveShareIndex(result_)) {
            status("The share list could not be saved in " + UserDataPath);
            return false;
        }
    }
    status(GetLangText(72));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

} // namespace irt
