#pragma once
// The worker thread behind a download dialog: one run of Run() on its own thread,
// a cancel flag that every request of the run watches, and events the dialog
// receives. The events are called on the worker thread; a Qt form hands them on
// to its own thread by queued calls.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "online/HttpClient.h"
#include "online/ShareRecords.h"

namespace irt {

struct TTaskEvents {
    std::function<void(const std::string& Text)> Status;
    std::function<void(int64_t Now, int64_t Total)> Progress;
    // Called once at the end of every run: Done when it succeeded.
    std::function<void(bool Done)> Finished;
};

class OnlineTask {
public:
    explicit OnlineTask(TTaskEvents Events) : events_(std::move(Events)) {}
    virtual ~OnlineTask();
    OnlineTask(const OnlineTask&) = delete;
    OnlineTask& operator=(const OnlineTask&) = delete;

    // Stops a running run and starts a new one.
    void Start();
    // Cancels the run and waits for its thread; the requests watch the flag, so
    // this returns within a fraction of a second.
    void Stop();
    // Cancels without waiting (the dialog's Abort button).
    void Abort() { cancel_ = true; }
    bool Aborted() const { return cancel_.load(); }
    // Whether the last finished run succeeded.
    bool Done() const { return done_.load(); }
    // Waits for the run to end by itself (tests).
    void Wait();

protected:
    // The work; true on success.
    virtual bool Run() = 0;
    void status(const std::string& Text) const;
    const std::atomic<bool>* cancelFlag() const { return &cancel_; }
    // Fetches a share service's list or file reply and checks it (CheckShareReply):
    // its header, or nullopt with the status showing why. Received, when not
    // empty, is shown once the reply has arrived.
    std::optional<TShareReplyHeader> fetchShareReply(const std::string& Url, Bytes& Reply,
                                                     const std::string& Received = "") const;
    // A request whose progress reaches the events and which the cancel flag stops.
    THttpRequest request(std::string Url) const;

private:
    TTaskEvents events_;
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
};

} // namespace irt
