#include "server/AnswerPace.h"

#include <algorithm>

namespace irt::server {

AnswerPace::AnswerPace(Clock::duration Window, size_t MinBytesPerSecond)
    : window_(std::max<Clock::duration>(Window, std::chrono::milliseconds(1))),
      minBytesPerSecond_(double(MinBytesPerSecond)) {}

AnswerPace::TVerdict AnswerPace::Judge(Clock::time_point Now, uint64_t Delivered, Clock::duration Waited,
                                       uint64_t Room) {
    const uint64_t jump = Delivered > seen_ ? Delivered - seen_ : 0;
    seen_ = std::max(seen_, Delivered);
    held_ = std::max({held_, jump, Room});
    if (!started_ || jump > 0) lastTaken_ = Now;
    if (!started_) {
        // What came before the first look may all still wait to be read.
        started_ = true;
        ahead_ = double(std::min(held_, Delivered));
    } else if (minBytesPerSecond_ <= 0) {
        return Now - lastTaken_ >= window_ ? TVerdict::Stalled : TVerdict::Keep;
    } else if (Now - since_ < window_) {
        return TVerdict::Keep;
    } else {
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
