#pragma once
// Waiting in a test without depending on the machine's speed: the wait ends as
// soon as the condition holds and gives up only after a generous bound, so a
// loaded machine makes a test slower, never red.

#include <chrono>
#include <functional>
#include <thread>

namespace irt::test {

inline constexpr std::chrono::milliseconds GenerousWait{30000};
// The same bound for Qt's qWaitFor and the like.
inline constexpr int GenerousWaitMs = int(GenerousWait.count());
// A stop, cancel or abort that works returns within a second on an idle machine;
// this bound leaves a loaded one room. Whatever the stop must not wait out (a
// pause, a time-out, a stalled server) is made to last WaitedOut or longer, so a
// stop that waits is still told apart from a slow machine.
inline constexpr std::chrono::milliseconds PromptBound{10000};
inline constexpr std::chrono::milliseconds WaitedOut{3 * PromptBound};

inline bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Bound = GenerousWait) {
    const auto until = std::chrono::steady_clock::now() + Bound;
    while (!Done()) {
        if (std::chrono::steady_clock::now() >= until) return Done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace irt::test
