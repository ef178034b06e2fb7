/*
 * Runs one Run() per Start on a worker thread. Every request it builds shares the atomic cancel
 * flag, and it reports through the dialog's events from that thread.
 */
#include "online/OnlineTask.h"

#include "online/OnlineSettings.h"

namespace irt {

OnlineTask::~OnlineTask() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

void OnlineTask::Start() {
    // Joins any earlier run first, so a thread_ that is still joinable is never overwritten;
    // overwriting it would terminate the program.
    Stop();
    cancel_ = false;
    done_ = false;
    thread_ = std::thread([this] {
        // A cancel set during Run makes the run count as failed even when Run returned true;
        // Finished fires for every run.
        bool ok = !cancel_ && Run() && !cancel_;
        done_ = ok;
        if (events_.Finished) events_.Finished(ok);
    });
}

void OnlineTask::Stop() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

void OnlineTask::Wait() {
    if (thread_.joinable()) thread_.join();
}

void OnlineTask::status(const std::string& Text) const {
    if (events_.Status) events_.Status(Text);
}

std::optional<TShareReplyHeader> OnlineTask::fetchShareReply(const std::string& Url, Bytes& Reply,
                                                             const std::string& Received) const {
    THttpReply reply = HttpRequest(request(Url));
    if (!reply.Ok) {
        status(reply.Error);
        return std::nullopt;
    }
    if (!Received.empty()) status(Received);
    std::string error;
    auto header = CheckShareReply(reply.Body, Reply, error);
    if (!header) status(error);
    if (cancel_) return std::nullopt;
    return header;
}

THttpRequest OnlineTask::request(std::string Url) const {
    THttpRequest r = MakeRequest(std::move(Url));
    r.Cancel = &cancel_;
    if (events_.Progress) r.Progress = events_.Progress;
    return r;
}

} // namespace irt
