#pragma once
// The least pace at which a client must take its answer. Each window (the
// request deadline) must see at least the window's share of the least rate
// reach the client; a window that saw less ends the answer, but only while the
// answer waits on the client (the socket takes nothing), so that the server's
// own pauses never count against it. Without this a client that takes a few
// bytes now and then keeps its answer, and the worker and any download place
// it holds, up to the answer's overall bound.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace irt::server {

class AnswerPace {
public:
    using Clock = std::chrono::steady_clock;
    AnswerPace(Clock::duration Window, size_t MinBytesPerSecond);

    // Delivered: the answer's bytes the client has taken so far (the first
    // call starts the first window). False when the answer is to end: a window
    // has passed with fewer bytes taken than the least rate asks, and Waiting
    // (the answer waits on the client).
    bool Keep(Clock::time_point Now, uint64_t Delivered, bool Waiting);

private:
    Clock::duration window_;
    uint64_t minBytes_; // in each window
    bool started_ = false;
    Clock::time_point since_{};
    uint64_t base_ = 0; // delivered when the window began
};

} // namespace irt::server
