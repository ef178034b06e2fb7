#pragma once
// One file fetched by as many requests as it takes: a first answer that is cut
// short is gone on with by requests of the rest (a range, valid only for the
// same version of the file), and what was taken is kept over any failed
// request of the rest (no byte, a closed connection, a busy site) until the
// site names another version. The file is whole only at the length the first
// answer named. Pure bookkeeping: the caller makes the requests and waits.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "online/HttpClient.h"

namespace irt {

// Failed requests in a row, each after a wait, before a download is given up.
inline constexpr int MaxFruitlessTries = 6;
// The longest a busy site's Retry-After is waited for; longer gives up.
inline constexpr std::chrono::seconds MaxRetryWait{120};

class ResumableDownload {
public:
    enum class TStep {
        Done,   // the file is whole (Take the bytes)
        Again,  // ask again at once (NextHeaders)
        Wait,   // ask again after WaitTime
        Failed, // give up
    };
    explicit ResumableDownload(size_t MaxBytes) : maxBytes_(MaxBytes) {}

    // The headers of the next request: none for the whole file, else its rest.
    std::vector<std::string> NextHeaders() const;
    size_t Have() const { return have_.size(); }
    // What to do after Reply, the answer to the last NextHeaders.
    TStep Step(const THttpReply& Reply);
    std::chrono::milliseconds WaitTime() const { return wait_; }
    Bytes Take() { return std::move(have_); }

private:
    TStep whole(const THttpReply& Reply);
    TStep part(const THttpReply& Reply);
    TStep failed(const THttpReply& Reply);
    TStep again(std::chrono::milliseconds Wait);
    TStep progressed();
    void restart();

    size_t maxBytes_;
    Bytes have_;
    std::string version_; // the site's strong name for the file whose start is in have_
    uint64_t length_ = 0; // the file's length as first named; 0: not yet named
    size_t most_ = 0;     // the most bytes ever kept
    int fruitless_ = 0;   // requests since the last byte past most_ came
    std::chrono::milliseconds wait_{0};
};

// The seconds a 429 or 503 asks the client to wait ("Retry-After" as a number
// of seconds); -1 when it names none.
int64_t RetryAfterSeconds(const THttpReply& Reply);

// How long to wait, as a busy site asks, before asking again (at least a
// second); none when it names no wait or one longer than MaxRetryWait.
std::optional<std::chrono::seconds> RetryWait(const THttpReply& Reply);

} // namespace irt
