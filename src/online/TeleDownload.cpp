/*
 * Fetches the whole owner database from share service B for this installation's guest type and
 * stores it as the owner database file. Without a reply header, Run fails and nothing is stored. A
 * header message equal to BrowseAllMessage marks the stored file as listable in full.
 */
#include "online/TeleDownload.h"

#include <chrono>
#include <thread>

#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "online/OnlineSettings.h"
#include "online/ShareFileCtrl.h"
#include "online/ShareRecords.h"

namespace irt {

TeleDownload::TeleDownload(TTaskEvents Events) : OnlineTask(std::move(Events)), baseUrl_(ShareServiceBUrl()) {}

bool TeleDownload::Run() {
    Bytes whole;
    auto header = fetchShareReply(baseUrl_ + "GetShareFiles?guestType=" + std::to_string(InstallInfo.GuestType),
                                  whole, GetLangText(15));
    if (!header) return false;
    bool browse = header->Message == BrowseAllMessage;
    // Success shows only once the file is stored.
    if (!SaveTeleShareFile(whole, TShareReplyHeader::Size, InstallInfo.OwnerName, browse)) {
        status("The owner database could not be saved");
        return false;
    }
    status(GetLangText(72));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

} // namespace irt
