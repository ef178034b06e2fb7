#pragma once
// Stands for the GUI thread's event queue in tests: work posted from any thread
// runs when the test pumps it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "support/WaitUntil.h"

namespace irt::sim {

class MainQueue {
public:
    std::function<void(std::function<void()>)> Poster() {
        return [this](std::function<void()> w) {
            std::lock_guard<std::mutex> lock(m_);
            q_.push_back(std::move(w));
            cv_.notify_all();
        };
    }
    // Runs posted work until Done holds or the time is up; true when it holds.
    bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = test::GenerousWait) {
        auto end = std::chrono::steady_clock::now() + Limit;
        while (!Done()) {
            std::function<void()> w;
            {
                std::unique_lock<std::mutex> lock(m_);
                if (!cv_.wait_until(lock, end, [&] { return !q_.empty(); })) return Done();
                w = std::move(q_.front());
                q_.pop_front();
            }
            w();
        }
        return true;
    }
    // Work posted and not yet run.
    size_t Pending() {
        std::lock_guard<std::mutex> lock(m_);
        return q_.size();
    }
    void PumpAll() {
        for (;;) {
            std::function<void()> w;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (q_.empty()) return;
                w = std::move(q_.front());
                q_.pop_front();
            }
            w();
        }
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> q_;
};

} // namespace irt::sim
