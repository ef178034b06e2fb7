#pragma once
// A blocking write run on a thread of its own, so that its caller waits no
// longer than a deadline: hidapi's write has no time-out, and a device that does
// not take its output report would hold the transfer thread for as long as the
// kernel's own limit.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ByteIO.h"

namespace irt {

class TBoundedWriter {
public:
    using WriteFn = std::function<bool(const Bytes&)>;
    explicit TBoundedWriter(WriteFn Write);
    // Waits for a write still in progress: it ends on its own.
    ~TBoundedWriter();
    TBoundedWriter(const TBoundedWriter&) = delete;
    TBoundedWriter& operator=(const TBoundedWriter&) = delete;

    // False when the write failed or did not end within Deadline, and while a
    // write that missed its deadline has not ended yet.
    bool Write(const Bytes& Report, std::chrono::milliseconds Deadline);

private:
    void run();

    WriteFn write_;
    std::mutex m_;
    std::condition_variable cv_;
    Bytes job_;
    uint64_t posted_ = 0, done_ = 0;
    bool result_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace irt
