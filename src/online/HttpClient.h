#pragma once
// One HTTP request on one libcurl easy handle: a proxy or none, a connect time-out,
// a stall time-out (no byte for that long ends the request), a cap on the reply,
// basic authentication, and a cancel flag that the progress callback watches, so
// that a waiting caller can stop a request within a fraction of a second. Safe to
// call from any thread. Error texts never carry the address (its query may hold a
// password).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ByteIO.h"

namespace irt {

struct THttpProxy {
    std::string Host; // empty: no proxy at all (also none from the environment)
    int32_t Port = 0;
};

struct THttpRequest {
    std::string Url;
    bool Post = false;
    Bytes Body;                       // POST content
    std::vector<std::string> Headers; // "Name: value"
    std::string BasicUser;            // basic authentication when not empty
    std::string BasicPassword;
    THttpProxy Proxy;
    int32_t ConnectTimeoutMs = 30000;
    int32_t StallTimeoutMs = 30000;
    size_t MaxReplyBytes = size_t(64) << 20;
    const std::atomic<bool>* Cancel = nullptr;
    // A 2xx answer whose transfer failed after some of its body (but for being
    // too big, late or cancelled) keeps the bytes that came (THttpReply::Cut),
    // so that the caller can ask for the rest.
    bool KeepCut = false;
    // Bytes received so far and the expected total (0 when unknown).
    std::function<void(int64_t Now, int64_t Total)> Progress;
};

struct THttpReply {
    bool Ok = false;     // a 2xx reply arrived whole
    long Status = 0;     // HTTP status, 0 when none arrived
    bool Cancelled = false;
    bool Cut = false;    // a 2xx answer ended short; Body holds what came (KeepCut)
    bool TooBig = false; // the answer was longer than MaxReplyBytes
    Bytes Body;
    std::string Error;   // why it failed, fit to show the user
    std::vector<std::pair<std::string, std::string>> Headers; // of the last answer
    std::string Text() const { return std::string(Body.begin(), Body.end()); }
    // The value of the answer's header Name (any letter case); "" when absent.
    std::string Header(std::string_view Name) const;
};

THttpReply HttpRequest(const THttpRequest& Request);

// Why the client itself ended a transfer, if it did.
enum class THttpStop { None, Stalled, TooBig, PastDeadline, Cancelled };

// Whether a transfer that failed with libcurl's CurlCode, after an answer of
// Status that brought BodyBytes of its body, was cut short: its bytes are worth
// keeping for a request of the rest (THttpRequest::KeepCut).
bool IsCutAnswer(int CurlCode, long Status, size_t BodyBytes, THttpStop Why);

// The certificate authorities https servers are checked against: a PEM file (a
// private authority of one's own server), or empty for the system's store.
void SetHttpsAuthorityFile(std::string Path);

// Limits for every request the current thread makes while the scope lives: a
// cancel flag besides the request's own, and an overall deadline for the whole
// exchange (a server that trickles bytes keeps a stall time-out from ever firing).
class THttpCallLimits {
public:
    THttpCallLimits(const std::atomic<bool>* Cancel, std::chrono::steady_clock::time_point Deadline);
    ~THttpCallLimits();
    THttpCallLimits(const THttpCallLimits&) = delete;
    THttpCallLimits& operator=(const THttpCallLimits&) = delete;
    const std::atomic<bool>* Cancel;
    std::chrono::steady_clock::time_point Deadline;

private:
    THttpCallLimits* outer_;
};

// What a partial answer's Content-Range says: "bytes First-Last/Total".
struct THttpContentRange {
    uint64_t First = 0, Last = 0, Total = 0;
};
// Nothing for any other form, an unknown total ("*"), or a range that is not
// within its total.
std::optional<THttpContentRange> ParseContentRange(std::string_view Value);

// A query value with every byte but letters, digits and "-._~" as %XX.
std::string PercentEncode(std::string_view Value);

} // namespace irt
