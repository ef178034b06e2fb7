#pragma once
// The least pace at which a client must take its answer. In each window (the
// request deadline) the client must take at least the least rate times the
// time the answer waited on it (for room in the socket): a window in which it
// took less ends the answer. Time the server itself spent elsewhere is not
// held against the client. Without this a client that takes a few bytes now
// and then keeps its answer, and the worker and any download place it holds,
// up to the answer's overall bound.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace irt::server {

class AnswerPace {
public:
    using Clock = std::chrono::steady_clock;
    AnswerPace(Clock::duration Window, size_t MinBytesPerSecond);

    // Delivered: the answer's bytes the client has taken so far; Waited: how
    // long the answer has waited on the client so far (the first call starts
    // the first window). False when the answer is to end: a window has passed
    // in which the client took less than the least rate asks.
    bool Keep(Clock::time_point Now, uint64_t Delivered, Clock::duration Waited);

private:
    Clock::duration window_;
    double minBytesPerSecond_;
    bool started_ = false;
    Clock::time_point since_{};
    uint64_t delivered_ = 0;   // when the window began
    Clock::duration waited_{}; // when the window began
};

} // namespace irt::server
