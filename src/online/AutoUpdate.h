#pragma once
// The background check after start-up: whether the update site offers anything
// new, and the newest share id of the owner database. It waits a while first,
// holds its report back while the main window is inactive, and stops within a
// fraction of a second when its owner goes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace irt {

struct TAutoUpdateResult {
    bool UpdateAvailable = false;
    std::string Msg;
    int32_t LastShareId = -1;
    // The offer is a new program (not data files).
    bool ProgramUpdate = false;
};

class TIRAutoUpdate {
public:
    struct TTimes {
        std::chrono::milliseconds FirstWait{10000};
        std::chrono::milliseconds InactivePoll{2000};
    };
    // OnResult runs on the check's thread unless the check was stopped;
    // MainWindowInactive is asked while an update waits to be reported.
    TIRAutoUpdate(std::function<void(const TAutoUpdateResult&)> OnResult, std::function<bool()> MainWindowInactive,
                  TTimes Times);
    TIRAutoUpdate(std::function<void(const TAutoUpdateResult&)> OnResult, std::function<bool()> MainWindowInactive)
        : TIRAutoUpdate(std::move(OnResult), std::move(MainWindowInactive), TTimes{}) {}
    ~TIRAutoUpdate() { Stop(); }
    TIRAutoUpdate(const TIRAutoUpdate&) = delete;
    TIRAutoUpdate& operator=(const TIRAutoUpdate&) = delete;

    void Start();
    void Stop();

private:
    void run();
    // False when stopped during the wait.
    bool sleep(std::chrono::milliseconds Time);
    std::function<void(const TAutoUpdateResult&)> onResult_;
    std::function<bool()> inactive_;
    TTimes times_;
    std::string updateUrl_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

} // namespace irt
