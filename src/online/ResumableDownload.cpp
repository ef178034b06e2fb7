#include "online/ResumableDownload.h"

#include <algorithm>
#include <charconv>

namespace irt {

namespace {

// A decimal header value, nothing else; -1 when there is none.
int64_t decimal(const std::string& Text) {
    int64_t value = -1;
    auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    return ec == std::errc() && end == Text.data() + Text.size() && !Text.empty() && Text[0] != '-' ? value : -1;
}

bool strongName(const std::string& Tag) { return !Tag.empty() && Tag.rfind("W/", 0) != 0; }

} // namespace

int64_t RetryAfterSeconds(const THttpReply& Reply) {
    if (Reply.Status != 429 && Reply.Status != 503) return -1;
    return decimal(Reply.Header("Retry-After"));
}

std::optional<std::chrono::seconds> RetryWait(const THttpReply& Reply) {
    const int64_t after = RetryAfterSeconds(Reply);
    if (after < 0 || std::chrono::seconds(after) > MaxRetryWait) return std::nullopt;
    return std::chrono::seconds(std::max<int64_t>(after, 1));
}

std::vector<std::string> ResumableDownload::NextHeaders() const {
    if (have_.empty()) return {};
    return {"Range: bytes=" + std::to_string(have_.size()) + "-", "If-Range: " + version_};
}

ResumableDownload::TStep ResumableDownload::Step(const THttpReply& Reply) {
    wait_ = std::chrono::milliseconds(0);
    if (Reply.Cancelled) return TStep::Failed;
    if (Reply.Ok || Reply.Cut) return Reply.Status == 206 ? part(Reply) : whole(Reply);
    return failed(Reply);
}

ResumableDownload::TStep ResumableDownload::whole(const THttpReply& Reply) {
    // The whole file, from its start: the one asked for, or a newer version.
    restart();
    have_ = Reply.Body;
    const int64_t length = decimal(Reply.Header("Content-Length"));
    length_ = length > 0 ? uint64_t(length) : 0;
    if (Reply.Ok) return TStep::Done;
    // Cut short: the rest is asked for only of this version (a weak name may
    // stand for other bytes) from a site that takes ranges.
    version_ = Reply.Header("ETag");
    if (!strongName(version_) || Reply.Header("Accept-Ranges") != "bytes") return TStep::Failed;
    return progressed();
}

ResumableDownload::TStep ResumableDownload::part(const THttpReply& Reply) {
    // Only a part, as a proxy may send even of the rest asked for: it must be
    // of the same version at the same length (a site that changed the file
    // answers the whole of it), start where the bytes kept end, and bring the
    // bytes it names (fewer when cut short).
    const auto range = ParseContentRange(Reply.Header("Content-Range"));
    if (have_.empty() || !range || range->First != have_.size() || range->Total > maxBytes_ ||
        Reply.Header("ETag") != version_ || (length_ != 0 && length_ != range->Total))
        return TStep::Failed;
    const uint64_t length = range->Last - range->First + 1;
    if (Reply.Ok ? Reply.Body.size() != length : Reply.Body.size() > length) return TStep::Failed;
    length_ = range->Total;
    have_.insert(have_.end(), Reply.Body.begin(), Reply.Body.end());
    return have_.size() == length_ ? TStep::Done : progressed();
}

ResumableDownload::TStep ResumableDownload::failed(const THttpReply& Reply) {
    // A busy site says how long to wait; within bound it is taken at its word.
    if (auto wait = RetryWait(Reply)) return again(*wait);
    if (RetryAfterSeconds(Reply) >= 0) return TStep::Failed;
    // A file longer than may be taken stays so however often it is asked for.
    if (Reply.TooBig) return TStep::Failed;
    // What was taken is worth another try on any failure but an answer that
    // the file is not there as asked (gone, or the range past its end).
    const long s = Reply.Status;
    const bool worthIt = s == 0 || (s >= 200 && s < 300) || s == 408 || s == 429 || s >= 500;
    if (have_.empty() ? !(s == 429 || s == 503) : !worthIt) return TStep::Failed;
    return again(std::chrono::seconds(int64_t(1) << std::min(fruitless_, 5)));
}

ResumableDownload::TStep ResumableDownload::again(std::chrono::milliseconds Wait) {
    if (++fruitless_ > MaxFruitlessTries) return TStep::Failed;
    wait_ = Wait;
    return Wait.count() > 0 ? TStep::Wait : TStep::Again;
}

// Bytes came; only bytes past the most ever taken end a run of failures (a
// site whose every answer is cut at the same place gets nowhere).
ResumableDownload::TStep ResumableDownload::progressed() {
    if (have_.size() <= most_) return again(std::chrono::milliseconds(0));
    most_ = have_.size();
    fruitless_ = 0;
    return TStep::Again;
}

void ResumableDownload::restart() {
    have_.clear();
    version_.clear();
    length_ = 0;
}

} // namespace irt
