/*
 * Performs one blocking libcurl request per HttpRequest call. Options come from THttpRequest, and
 * callbacks stream the body and headers into THttpReply. perform drives the transfer through a
 * multi handle, so cancel flags, the stall timeout and any THttpCallLimits deadline of the calling
 * thread are checked at least every 100 ms. After the transfer, failures are sorted into reasons,
 * and a partial 2xx body is kept only on request. The file also holds the shared CA file path and
 * helpers for range headers and percent encoding.
 */
#include "online/HttpClient.h"

#include "online/HttpFailure.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <string_view>

namespace irt {

namespace {

using Clock = std::chrono::steady_clock;

void globalInit() {
    static std::once_flag once;
    // call_once runs curl_global_init only once, even when the first requests start on several
    // threads, and always before any easy handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// This is the innermost THttpCallLimits alive on this thread. Each Transfer reads it when built,
// so limits reach only the requests made within their scope on the same thread.
thread_local THttpCallLimits* CallLimits = nullptr;

struct Transfer {
    const THttpRequest* Request;
    THttpReply* Reply;
    const THttpCallLimits* Limits = CallLimits;
    // The stall clock starts here, so a connect that moves no bytes also counts toward
    // StallTimeoutMs.
    Clock::time_point LastData = Clock::now();
    curl_off_t LastCount = 0;
    bool TooBig = false;
    bool Stalled = false;
    bool PastDeadline = false;
    bool cancelled() const {
        return (Request->Cancel && Request->Cancel->load()) || (Limits && Limits->Cancel && Limits->Cancel->load());
    }
    // The stall clock and the overall deadline.
    bool outOfTime(Clock::time_point Now) {
        // The deadline is checked first. Once it has passed, no stall is recorded, so the reported
        // reason prefers the deadline.
        if (Limits && Now > Limits->Deadline) PastDeadline = true;
        else if (Now - LastData > std::chrono::milliseconds(Request->StallTimeoutMs)) Stalled = true;
        return PastDeadline || Stalled;
    }
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // The cap counts the stored bytes plus this chunk. Returning 0 instead of n makes libcurl end
    // the transfer with a write error, and TooBig lets HttpRequest report the real cause.
    if (t->Reply->Body.size() + n > t->Request->MaxReplyBytes) {
        t->TooBig = true;
        return 0;
    }
    t->Reply->Body.insert(t->Reply->Body.end(), data, data + n);
    return n;
}

// One header line of an answer; a status line starts a new answer's headers
// (after a redirect or an interim answer).
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<THttpReply*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        // Clearing on each status line leaves only the final answer's headers.
        reply->Headers.clear();
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && reply->Headers.size() < 200) {
        // At most 200 headers are kept. Leading blanks of a value are dropped, and trailing ones
        // are kept.
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        reply->Headers.emplace_back(line.substr(0, colon), value);
    }
    return size * count;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t upNow) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled()) return 1;
    auto moment = Clock::now();
    // Any change in the count of bytes received plus sent restarts the stall clock.
    if (now + upNow != t->LastCount) {
        t->LastCount = now + upNow;
        t->LastData = moment;
    }
    // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
    if (t->outOfTime(moment)) return 1;
    if (t->Request->Progress) t->Request->Progress(now, total);
    return 0;
}

// Runs the transfer, looking at the cancel flag and the stall clock at least every
// 100 ms (libcurl's own progress calls can be a second apart while nothing moves).
CURLcode perform(CURL* c, Transfer& t) {
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, c);
    CURLcode rc = CURLE_OK;
    int running = 1;
    while (running) {
        // A multi-handle error has no per-transfer code, so it is reported as a receive error.
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            rc = CURLE_RECV_ERROR;
            break;
        }
        if (!running) break;
        // Both this check and onProgress stop with the same code, and HttpRequest tells them apart
        // by Transfer's flags.
        if (t.cancelled() || t.outOfTime(Clock::now())) {
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    if (!running) {
        int left = 0;
        // The transfer's own result code comes from its CURLMSG_DONE message.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) rc = msg->data.result;
    }
    curl_multi_remove_handle(multi, c);
    curl_multi_cleanup(multi);
    return rc;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

THttpCallLimits::THttpCallLimits(const std::atomic<bool>* Cancel, std::chrono::steady_clock::time_point Deadline)
    : Cancel(Cancel), Deadline(Deadline), outer_(CallLimits) {
    // The new limits hide the outer ones until destroyed. The destructor restores the saved
    // pointer, so limits must end in reverse order on the thread that made them.
    CallLimits = this;
}

THttpCallLimits::~THttpCallLimits() { CallLimits = outer_; }

std::string THttpReply::Header(std::string_view Name) const {
    for (const auto& [name, value] : Headers)
        if (EqualsNoCaseAscii(name, Name)) return value;
    return {};
}

std::optional<THttpContentRange> ParseContentRange(std::string_view Value) {
    // Digits only (from_chars takes no sign nor blank), up to End, within 64 bits.
    auto number = [&Value](char End, uint64_t& Out) {
        // An End of 0 means the number runs to the end of what remains.
        const size_t end = End ? Value.find(End) : Value.size();
        if (end == std::string_view::npos) return false;
        auto [at, error] = std::from_chars(Value.data(), Value.data() + end, Out);
        if (error != std::errc() || at != Value.data() + end) return false;
        // Skips the number and its separator. The min keeps the last number from stepping past the
        // end.
        Value.remove_prefix(std::min(Value.size(), end + 1));
        return true;
    };
    constexpr std::string_view unit = "bytes ";
    if (Value.substr(0, unit.size()) != unit) return std::nullopt;
    Value.remove_prefix(unit.size());
    THttpContentRange range;
    if (!number('-', range.First) || !number('/', range.Last) || !number(0, range.Total) || range.First > range.Last ||
        range.Last >= range.Total)
        return std::nullopt;
    return range;
}

std::string PercentEncode(std::string_view Value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : Value) {
        // Letters, digits and -._~ stay as they are. Every other byte, UTF-8 bytes included,
        // becomes %XX in upper-case hex, so "a b" gives "a%20b".
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {
std::mutex authorityMutex;
std::string authorityFile;
} // namespace

void SetHttpsAuthorityFile(std::string Path) {
    // The lock is needed because requests on other threads copy the path when they start. An empty
    // path leaves libcurl's default authorities in use.
    std::lock_guard lock(authorityMutex);
    authorityFile = std::move(Path);
}

// For example, status 200 with 4,000 bytes received and then a reset connection or a stall counts
// as cut.
bool IsCutAnswer(int CurlCode, long Status, size_t BodyBytes, THttpStop Why) {
    // How the connection ended says nothing of the bytes that came: a short
    // answer, a dropped socket, a reset HTTP/2 stream (a site whose server went
    // away mid-answer) and a TLS alert all leave a good start. The request of
    // the rest checks by name and range that it belongs to them.
    return CurlCode != CURLE_OK && Status >= 200 && Status < 300 && BodyBytes > 0 && Why != THttpStop::TooBig &&
           Why != THttpStop::PastDeadline && Why != THttpStop::Cancelled;
}

THttpReply HttpRequest(const THttpRequest& Request) {
    globalInit();
    THttpReply reply;
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        reply.Error = "HTTP client not available";
        return reply;
    }
    CURL* c = curl.get();
    // t lives until perform returns within this call. The callbacks reach the request and reply
    // through it.
    Transfer t{&Request, &reply};
    char errors[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, Request.Url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    std::string authority;
    {
        std::lock_guard lock(authorityMutex);
        // The path is copied under the lock, so a concurrent SetHttpsAuthorityFile cannot change
        // it while libcurl reads it.
        authority = authorityFile;
    }
    if (!authority.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, authority.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(Request.ConnectTimeoutMs));
    // The proxy is exactly the one asked for: "" also keeps the environment's out.
    curl_easy_setopt(c, CURLOPT_PROXY, Request.Proxy.Host.c_str());
    if (!Request.Proxy.Host.empty()) curl_easy_setopt(c, CURLOPT_PROXYPORT, long(Request.Proxy.Port));
    if (!Request.BasicUser.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, Request.BasicUser.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, Request.BasicPassword.c_str());
    }
    std::unique_ptr<curl_slist, SlistFree> headers;
    for (const std::string& h : Request.Headers) {
        curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
        if (!grown) break;
        // curl_slist_append returns the list head, or null on failure. Calling release before
        // reset keeps reset from freeing that same head. After a failure, the headers added so far
        // are still sent.
        headers.release();
        headers.reset(grown);
    }
    if (Request.Post) {
        // Raw content: no "Expect: 100-continue" round trip, no form encoding.
        curl_slist* grown = curl_slist_append(headers.get(), "Expect:");
        if (grown) {
            headers.release();
            headers.reset(grown);
        }
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS. Request.Body outlives the transfer because the whole
        // transfer runs within this call.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(Request.Body.data()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Request.Body.size()));
    }
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CURLcode rc = perform(c, t);
    // The status is read even after a failure, because IsCutAnswer needs it.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.Status);
    if (rc == CURLE_OK) {
        // A completed answer outside 2xx is a failure, but it keeps its body and headers.
        if (reply.Status >= 200 && reply.Status < 300) {
            reply.Ok = true;
        } else {
            reply.Error = HttpFailureText(HttpStatusFailure(reply.Status), "HTTP " + std::to_string(reply.Status));
        }
        return reply;
    }
    // When several flags hold, the reason is chosen in this order: size cap, then deadline, then
    // cancel, then stall.
    const THttpStop why = t.TooBig         ? THttpStop::TooBig
                          : t.PastDeadline ? THttpStop::PastDeadline
                          : t.cancelled()  ? THttpStop::Cancelled
                          : t.Stalled      ? THttpStop::Stalled
                                           : THttpStop::None;
    // Otherwise the partial body is dropped, so it cannot pass for a whole one.
    if (Request.KeepCut && IsCutAnswer(rc, reply.Status, reply.Body.size(), why)) reply.Cut = true;
    else reply.Body.clear();
    reply.TooBig = t.TooBig;
    if (t.TooBig) {
        reply.Error = HttpFailureText(THttpFailure::TooLong);
    } else if (t.Stalled || t.PastDeadline) {
        reply.Error = HttpFailureText(THttpFailure::TimedOut);
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        reply.Cancelled = true;
        reply.Error = HttpFailureText(THttpFailure::Cancelled);
    } else {
        // libcurl's error buffer is more specific, and the generic code text is the fallback.
        // Trailing newlines and blanks are trimmed.
        std::string detail = errors[0] ? std::string(errors) : std::string(curl_easy_strerror(rc));
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
        const bool unreachable = rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
                                 rc == CURLE_COULDNT_RESOLVE_PROXY;
        const bool late = rc == CURLE_OPERATION_TIMEDOUT;
        reply.Error = HttpFailureText(unreachable ? THttpFailure::Unreachable
                                                  : late ? THttpFailure::TimedOut : THttpFailure::Other,
                                      detail);
    }
    return reply;
}

} // namespace irt
