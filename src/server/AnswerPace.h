#pragma once
// The least pace at which a client must take its answer. In each window (the
// request deadline) the client must take at least the least rate times the
// time the answer waited on it (for room in the socket), less what it still
// had to read from before: the bytes it took ahead of the pace, up to the most
// it can hold unread (its receive window, or the most it took at once, no more
// than the least rate times a few windows and at least 64 KiB). A
// window in which it fell short ends the answer. Time the server itself spent
// elsewhere is not held against the client.
//
// What the server sees taken is what the client's side acknowledged, and that
// comes in jumps as its receive buffer drains: a client that reads steadily
// may acknowledge nothing for many deadlines while it reads what it holds.
// Counting what it holds keeps such a reader; one that takes a few bytes now
// and then still gives its worker and download place back within a window or
// two of running out, and one that read fast and then stopped within minutes.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace irt::server {

class AnswerPace {
public:
    using Clock = std::chrono::steady_clock;
    enum class TVerdict { Keep, Slow, Stalled };
    AnswerPace(Clock::duration Window, size_t MinBytesPerSecond);

    // Delivered: the answer's bytes the client has taken so far; Waited: how
    // long the answer has waited on the client so far (the first call starts
    // the first window); Room: the receive window the client last offered.
    // Slow or Stalled when the answer is to end: a window has passed in which
    // the client took less than the least rate asks and had nothing left to
    // read from before (Stalled: it took nothing at all). Without a least rate
    // a client that took nothing for a window is stalled.
    TVerdict Judge(Clock::time_point Now, uint64_t Delivered, Clock::duration Waited, uint64_t Room = 0);
    // Forgets all seen: the next answer on the connection starts afresh.
    void Restart();

    // What a client may count as held unread: the least rate times this many
    // windows, at least MinHeldCap.
    static constexpr double HeldWindows = 4;
    static constexpr uint64_t MinHeldCap = 64 << 10;

private:
    Clock::duration window_;
    double minBytesPerSecond_;
    uint64_t mostHeld_;             // the cap on held_
    bool started_ = false;
    Clock::time_point since_{};     // when the window began
    Clock::time_point lastTaken_{}; // when a byte was last taken
    uint64_t seen_ = 0;             // delivered, as last seen
    uint64_t delivered_ = 0;        // when the window began
    Clock::duration waited_{};      // when the window began
    uint64_t held_ = 0;             // the most the client may hold unread
    double ahead_ = 0;              // bytes taken ahead of the pace, up to held_
};

} // namespace irt::server
