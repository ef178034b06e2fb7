#include "server/AnswerPace.h"

#include <algorithm>

namespace irt::server {

AnswerPace::AnswerPace(Clock::duration Window, size_t MinBytesPerSecond)
    : window_(std::max<Clock::duration>(Window, std::chrono::milliseconds(1))),
      minBytesPerSecond_(double(MinBytesPerSecond)) {
    const double windows = HeldWindows * std::chrono::duration<double>(window_).count();
    mostHeld_ = std::max(MinHeldCap, uint64_t(minBytesPerSecond_ * windows));
}

void AnswerPace::Restart() { *this = AnswerPace(window_, size_t(minBytesPerSecond_)); }

AnswerPace::TVerdict AnswerPace::Judge(Clock::time_point Now, uint64_t Delivered, Clock::duration Waited,
                                       uint64_t Room) {
    const bool first = !started_;
    if (first) {
        // What came before the first look is where this answer starts from (it
        // may be a former answer's); only what the client has room for may
        // still wait to be read (all that came, when its room is not known).
        started_ = true;
        seen_ = Delivered;
        held_ = std::min(mostHeld_, Room > 0 ? Room : Delivered);
        ahead_ = double(held_);
        lastTaken_ = Now;
    }
    const uint64_t jump = Delivered > seen_ ? Delivered - seen_ : 0;
    seen_ = std::max(seen_, Delivered);
    held_ = std::min(mostHeld_, std::max({held_, jump, Room}));
    if (jump > 0) lastTaken_ = Now;
    if (!first) {
        if (minBytesPerSecond_ <= 0) return Now - lastTaken_ >= window_ ? TVerdict::Stalled : TVerdict::Keep;
        if (Now - since_ < window_) return TVerdict::Keep;
        const double taken = double(Delivered - std::min(Delivered, delivered_));
        const double owed = minBytesPerSecond_ * std::chrono::duration<double>(Waited - waited_).count();
        const double left = ahead_ + taken - owed;
        if (left < 0) return taken > 0 ? TVerdict::Slow : TVerdict::Stalled;
        ahead_ = std::min(double(held_), left);
    }
    since_ = Now;
    delivered_ = Delivered;
    waited_ = Waited;
    return TVerdict::Keep;
}

} // namespace irt::server
