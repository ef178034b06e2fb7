#pragma once
// Network work the user waits for (the log-ins, both uploads, the administrator's
// delete): run under one overall deadline with a cancel flag, through the runner
// the user interface installs (a worker thread behind a wait window with Cancel,
// the window painting meanwhile), or on the calling thread where none is
// installed. The work must touch no widget; it hands its results back through
// what it captured, read by the caller after the call returns.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace irt {

inline constexpr int32_t RemoteCallDeadlineMs = 30000;

enum class TRemoteCallEnd { Finished, Cancelled };

// Runs Work (which already carries its limits) until it ends; sets Cancel when the
// user cancels and returns once Work has ended.
using TRemoteCallRunner = std::function<void(const std::string& WaitText, const std::function<void()>& Work,
                                             std::atomic<bool>& Cancel)>;
void SetRemoteCallRunner(TRemoteCallRunner Runner);

// Every HTTP request Work makes stops at the deadline or on cancel.
TRemoteCallEnd RunRemoteCall(const std::string& WaitText, const std::function<void()>& Work,
                             int32_t DeadlineMs = RemoteCallDeadlineMs);

} // namespace irt
