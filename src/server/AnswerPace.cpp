#include "server/AnswerPace.h"

#include <algorithm>

namespace irt::server {

AnswerPace::AnswerPace(Clock::duration Window, size_t MinBytesPerSecond)
    : window_(std::max<Clock::duration>(Window, std::chrono::milliseconds(1))),
      minBytes_(uint64_t(std::chrono::duration<double>(window_).count() * double(MinBytesPerSecond))) {}

bool AnswerPace::Keep(Clock::time_point Now, uint64_t Delivered, bool Waiting) {
    if (!started_ || Now - since_ >= window_) {
        const uint64_t taken = Delivered > base_ ? Delivered - base_ : 0;
        if (started_ && Waiting && taken < minBytes_) return false;
        // A window that kept up, or one the client did not hold up: the next one.
        started_ = true;
        since_ = Now;
        base_ = Delivered;
    }
    return true;
}

} // namespace irt::server
