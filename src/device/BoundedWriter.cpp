/*
 * Runs each report's write on a worker thread and lets the caller wait for it on a condition
 * variable, up to a deadline. posted_ and done_ are ticket counters guarded by m_. Write
 * increments posted_, and the worker sets done_ to that ticket when it finishes. A caller that
 * timed out leaves done_ behind, so later writes are refused until the late write ends.
 */
#include "device/BoundedWriter.h"

namespace irt {

TBoundedWriter::TBoundedWriter(WriteFn Write) : write_(std::move(Write)) {
    thread_ = std::thread([this] { run(); });
}

TBoundedWriter::~TBoundedWriter() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

bool TBoundedWriter::Write(const Bytes& Report, std::chrono::milliseconds Deadline) {
    std::unique_lock<std::mutex> lock(m_);
    if (done_ != posted_) return false; // an earlier write is still held
    job_ = Report;
    const uint64_t ticket = ++posted_;
    cv_.notify_all();
    // Waits for its own ticket only, so the result_ read under the lock belongs to this report.
    if (!cv_.wait_for(lock, Deadline, [&] { return done_ == ticket; })) return false;
    return result_;
}

void TBoundedWriter::run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || done_ != posted_; });
        // A job posted before the stop is still written, and the loop exits only once nothing is
        // pending. This is why the destructor waits for a late write.
        if (done_ == posted_) return; // stopped with nothing to write
        const Bytes job = job_;
        const uint64_t ticket = posted_;
        // The lock is released during the write so that Write's timed wait can give up and return.
        lock.unlock();
        const bool ok = write_(job);
        lock.lock();
        result_ = ok;
        done_ = ticket;
        cv_.notify_all();
    }
}

} // namespace irt
