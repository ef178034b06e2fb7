/*
 * Wraps the work in THttpCallLimits, so each request it makes on its thread sees the call's cancel
 * flag and deadline. The wrapped work then runs through the installed runner, or directly when
 * none is installed.
 */
#include "online/RemoteCall.h"

#include <mutex>

#include "online/HttpClient.h"

namespace irt {

namespace {

std::mutex runnerMutex;
TRemoteCallRunner runner;

} // namespace

void SetRemoteCallRunner(TRemoteCallRunner Runner) {
    std::lock_guard<std::mutex> lock(runnerMutex);
    runner = std::move(Runner);
}

TRemoteCallEnd RunRemoteCall(const std::string& WaitText, const std::function<void()>& Work, int32_t DeadlineMs) {
    std::atomic<bool> cancel{false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DeadlineMs);
    auto limited = [&] {
        THttpCallLimits limits(&cancel, deadline);
        Work();
    };
    TRemoteCallRunner run;
    {
        std::lock_guard<std::mutex> lock(runnerMutex);
        // Copied under the lock and called outside it, so a runner may be replaced while a call
        // waits.
        run = runner;
    }
    if (run)
        run(WaitText, limited, cancel);
    else
        limited();
    return cancel.load() ? TRemoteCallEnd::Cancelled : TRemoteCallEnd::Finished;
}

} // namespace irt
