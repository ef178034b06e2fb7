/*
 * Runs one update check on a worker thread. Start joins any earlier check and launches run, which
 * sleeps FirstWait, fetches up.txt with brief retries, and asks for the newest share id. It then
 * waits out an inactive main window before reporting. Stop sets stopped_ under the mutex to end
 * any sleep and sets cancel_ to abort requests in flight, then joins the thread.
 */
#include "online/AutoUpdate.h"

#include <algorithm>

#include "codedata/ProgramGlobals.h"
#include "online/OnlineSettings.h"
#include "online/ResumableDownload.h"
#include "online/TeleShare.h"
#include "online/UpdateList.h"

namespace irt {

TIRAutoUpdate::TIRAutoUpdate(std::function<void(const TAutoUpdateResult&)> OnResult,
                             std::function<bool()> MainWindowInactive, TTimes Times)
    : onResult_(std::move(OnResult)), inactive_(std::move(MainWindowInactive)), times_(Times),
      updateUrl_(UpdateBaseURL) {}

void TIRAutoUpdate::Start() {
    Stop();
    {
        std::lock_guard lock(mutex_);
        stopped_ = false;
    }
    cancel_ = false;
    thread_ = std::thread([this] { run(); });
}

void TIRAutoUpdate::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Setting this under the lock keeps a waiter that is between its predicate check and its
        // wait from missing the notify.
        stopped_ = true;
    }
    cancel_ = true;
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool TIRAutoUpdate::sleep(std::chrono::milliseconds Time) {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate, which is true when stopped. A full timeout therefore yields
    // true.
    return !wake_.wait_for(lock, Time, [this] { return stopped_; });
}

void TIRAutoUpdate::run() {
    if (!sleep(times_.FirstWait)) return;
    TAutoUpdateResult result;
    THttpRequest request = MakeRequest(updateUrl_ + "/up.txt");
    request.Cancel = &cancel_;
    request.MaxReplyBytes = size_t(1) << 20;
    THttpReply reply = HttpRequest(request);
    // A busy site names when to come back: within bound, once or twice more.
    for (int tries = 0; tries < 2 && !cancel_; ++tries) {
        const auto wait = RetryWait(reply);
        if (!wait) break;
        if (!sleep(*wait)) return;
        reply = HttpRequest(request);
    }
    if (cancel_) return;
    if (reply.Ok) {
        TUpdateOffer offer = CheckUpdateOffer(reply.Text(), RecordedUpdateDate);
        result.UpdateAvailable = offer.Available;
        result.ProgramUpdate = offer.ProgramUpdate;
        result.Msg = std::move(offer.Msg);
    }
    // The share id is fetched even when the update request failed; in that case the update fields
    // keep their defaults.
    result.LastShareId = GetShareLastId(&cancel_);
    if (cancel_) return;
    // The report waits only when an update is offered. Stopping during the poll drops the report.
    while (result.UpdateAvailable && inactive_ && inactive_())
        if (!sleep(times_.InactivePoll)) return;
    if (!cancel_ && onResult_) onResult_(result);
}

} // namespace irt
