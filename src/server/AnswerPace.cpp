#include "server/AnswerPace.h"

#include <algorithm>

namespace irt::server {

AnswerPace::AnswerPace(Clock::duration Window, size_t MinBytesPerSecond)
    : window_(std::max<Clock::duration>(Window, std::chrono::milliseconds(1))),
      minBytesPerSecond_(double(MinBytesPerSecond)) {}

bool AnswerPace::Keep(Clock::time_point Now, uint64_t Delivered, Clock::duration Waited) {
    if (started_ && Now - since_ < window_) return true;
    if (started_) {
        const double taken = Delivered > delivered_ ? double(Delivered - delivered_) : 0;
        const double waited = std::chrono::duration<double>(Waited - waited_).count();
        if (taken < minBytesPerSecond_ * waited) return false;
    }
    started_ = true;
    since_ = Now;
    delivered_ = Delivered;
    waited_ = Waited;
    return true;
}

} // namespace irt::server
