#include "server/GuardedServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <utility>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/AnswerPace.h"
#include "server/ChunkedBody.h"
#include "server/RequestHead.h"
#include "server/SocketQueue.h"

namespace irt::server {

using Clock = std::chrono::steady_clock;

class ConnectionStream;

namespace {

// Waits are cut into slices so that a stopping server is noticed at once.
constexpr int SliceMs = 100;
// After a refusal the client's unread bytes are drained for this long, so that
// closing does not reset the connection before the refusal is read.
constexpr auto LingerTime = std::chrono::milliseconds(500);
constexpr size_t LingerBytes = 64 * 1024;

std::string addressText(const sockaddr_storage& a, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (a.ss_family == AF_INET6) {
        auto* in = reinterpret_cast<const sockaddr_in6*>(&a);
        inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
        port = ntohs(in->sin6_port);
    }
    return text;
}

int msUntil(Clock::time_point t) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, SliceMs));
}

// The client hung up or the connection failed. A client that only ended its
// sending side (allowed after its request) still reads the answer.
bool peerGone(int fd) {
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

enum class Peek { Bytes, None, Gone };

// What waits on a connection between requests: bytes, nothing yet, or its
// end (nothing more will come, so there is nothing to answer).
Peek peek(int fd) {
    char byte;
    ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return Peek::Bytes;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Peek::None;
    return Peek::Gone;
}

bool hasBytes(int fd) { return peek(fd) == Peek::Bytes; }

// The client will send nothing more on this connection (it may still read).
bool doneSending(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

std::string refusalText(int status) {
    const char* name = status == 503   ? "Service Unavailable"
                       : status == 414 ? "URI Too Long"
                       : status == 413 ? "Payload Too Large"
                       : status == 501 ? "Not Implemented"
                                       : "Bad Request";
    return "HTTP/1.1 " + std::to_string(status) + " " + name +
           "\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// Ends the sending side and reads what the client still sends for a moment.
void closeGently(int fd) {
    ::shutdown(fd, SHUT_WR);
    auto until = Clock::now() + LingerTime;
    size_t drained = 0;
    char sink[4096];
    while (drained < LingerBytes && Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, msUntil(until)) <= 0) continue;
        ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n <= 0) break;
        drained += size_t(n);
    }
}

// A request whose head was rewritten with a plain length (for a body read out
// of its chunks, or for none), as the HTTP layer reads it.
class HandedRequest {
public:
    void Set(std::string_view Head, std::string_view Body, RequestMeter& Meter) {
        bytes_ = HeadWithLength(Head, Body.size());
        Meter.Reset(bytes_.size());
        bytes_ += Body;
        at_ = 0;
    }
    std::string_view Left() const { return std::string_view(bytes_).substr(at_); }
    void Took(size_t Size) { at_ += Size; }

private:
    std::string bytes_;
    size_t at_ = 0;
};

struct RequestState {
    Clock::time_point Started;
    int Fd = -1;
    const ConnectionStream* Stream = nullptr;
    Clock::time_point Deadline = Clock::time_point::max();
    Clock::duration Margin{};
    bool WriteFailed = false;
    bool CloseAfter = false; // an error answer or a broken request: no next request
    TRefusal Seen;           // address, method and path as the head showed them
    const char* EndedBy = ""; // why an answer was cut (see TAnswerEnd)
};
thread_local RequestState current;

} // namespace

void RequestMeter::Reset(size_t HeadBytes) {
    headLeft_ = HeadBytes;
    body_ = 0;
}

bool RequestMeter::Take(size_t Size) {
    size_t head = std::min(Size, headLeft_);
    headLeft_ -= head;
    body_ += Size - head;
    return body_ <= maxBody_;
}

// One connection's socket as the HTTP layer sees it: buffered reads, every read
// and write within the running request's deadline, the request's head read and
// checked whole before the HTTP layer takes it, and its body metered.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(GuardedServer& Server, int Fd, std::string Ip, int Port, std::string_view Leftover)
        : server_(Server), fd_(Fd), ip_(std::move(Ip)), port_(Port), meter_(Server.limits_.Request.MaxBodyBytes),
          pace_(Server.limits_.RequestDeadline, Server.limits_.MinAnswerBytesPerSecond),
          buffer_(std::max(Server.limits_.Request.MaxHeadBytes + 4096, Leftover.size())) {
        std::memcpy(buffer_.data(), Leftover.data(), Leftover.size());
        end_ = Leftover.size();
    }

    // The bytes read past the request served.
    std::string Leftover() const { return std::string(buffered()); }

    // Waits for the next request and reads its head (and a chunked body);
    // false when the connection should close (Refusal set when the request was
    // refused).
    bool NextRequest(Clock::time_point IdleUntil, TRefusal& Refusal) {
        while (start_ == end_) {
            if (server_.stopping_) return false;
            // Past its idle time only a connection whose bytes have come is served.
            if (Clock::now() >= IdleUntil) {
                if (!hasBytes(fd_)) return false;
                IdleUntil = Clock::now() + std::chrono::milliseconds(SliceMs);
            }
            if (!more(IdleUntil)) return false;
        }
        current = RequestState{};
        current.Started = Clock::now();
        current.Fd = fd_;
        current.Stream = this;
        requestSent_ = sent_;
        head_ = 0;
        pace_.Restart();
        waited_ = {};
        deadline_ = current.Started + server_.limits_.RequestDeadline;
        answerUntil_ = current.Started + server_.limits_.MaxAnswerTime;
        current.Deadline = deadline_;
        current.Margin = std::min<Clock::duration>(std::chrono::seconds(1), server_.limits_.RequestDeadline / 4);
        const TRequestLimits& limits = server_.limits_.Request;
        // A head comes whole within the idle time: a client that trickles one
        // holds a worker no longer than an idle one would.
        auto headUntil = std::min(deadline_, current.Started + server_.limits_.IdleTimeout);
        size_t head = 0;
        while ((head = HeadLength(buffered().substr(0, limits.MaxHeadBytes))) == 0) {
            if (end_ - start_ >= limits.MaxHeadBytes) {
                Refusal = refusal(CheckRequestHead(buffered(), limits), "head too large");
                return false;
            }
            if (!more(headUntil)) return false;
        }
        TRequestHead checked = CheckRequestHead(buffered().substr(0, head), limits);
        current.Seen = TRefusal{ip_, checked.RealIp, 0, checked.Path, "", checked.Method};
        if (!checked.Ok) {
            Refusal = refusal(checked, checked.Reason);
            return false;
        }
        meter_.Reset(head);
        if (checked.Chunked && !readChunked(head, checked, Refusal)) return false;
        if (checked.Unframed) {
            std::string_view raw = buffered().substr(0, head);
            start_ += head;
            handed_.Set(raw, {}, meter_);
        }
        ++server_.taken_;
        return true;
    }

    bool is_readable() const override { return !handed_.Left().empty() || start_ < end_ || poll(POLLIN) > 0; }
    // Waits until the socket takes bytes (see waitWritable).
    bool is_writable() const override {
        int ready = 0;
        while ((ready = waitWritable()) == 0) {}
        if (ready < 0) current.WriteFailed = true; // the answer stops here
        return ready > 0;
    }

    ssize_t read(char* Ptr, size_t Size) override {
        if (std::string_view left = handed_.Left(); !left.empty()) {
            size_t n = std::min(Size, left.size());
            if (!meter_.Take(n)) return fail();
            std::memcpy(Ptr, left.data(), n);
            handed_.Took(n);
            return ssize_t(n);
        }
        if (broken_ || (start_ == end_ && !more(deadline_))) return fail();
        size_t n = std::min(Size, end_ - start_);
        if (!meter_.Take(n)) return fail();
        std::memcpy(Ptr, buffer_.data() + start_, n);
        start_ += n;
        return ssize_t(n);
    }

    ssize_t write(const char* Ptr, size_t Size) override {
        size_t done = 0;
        while (done < Size) {
            int ready = waitWritable();
            if (ready < 0) return writeFailed();
            if (ready == 0) continue;
            ssize_t n = ::send(fd_, Ptr + done, Size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return writeFailed();
            done += size_t(n);
            sent_ += uint64_t(n);
        }
        // The HTTP layer writes an answer's head in one piece, before its body.
        if (head_ == 0) head_ = sent_ - requestSent_;
        return ssize_t(done);
    }

    // The running answer's body bytes: those written, or those its client took.
    uint64_t BodyWritten() const { return sent_ - requestSent_ > head_ ? sent_ - requestSent_ - head_ : 0; }
    uint64_t BodyTaken() const {
        uint64_t taken = delivered() - std::min(delivered(), requestSent_);
        return taken > head_ ? taken - head_ : 0;
    }

    void get_remote_ip_and_port(std::string& Ip, int& Port) const override {
        Ip = ip_;
        Port = port_;
    }
    void get_local_ip_and_port(std::string& Ip, int& Port) const override {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) Ip = addressText(a, Port);
    }
    socket_t socket() const override { return fd_; }

private:
    std::string_view buffered() const { return std::string_view(buffer_.data() + start_, end_ - start_); }
    bool expired() const { return server_.stopping_ || Clock::now() >= deadline_; }

    TRefusal refusal(const TRequestHead& h, const std::string& why, int status = 400) const {
        return TRefusal{ip_, h.RealIp, h.Ok ? status : h.Status, h.Path, why, h.Method};
    }
    ssize_t fail() {
        broken_ = true;
        current.CloseAfter = true;
        return -1;
    }
    ssize_t writeFailed() {
        current.WriteFailed = true;
        if (!*current.EndedBy) current.EndedBy = AnswerEnd::Client;
        return fail();
    }
    int end(const char* Why) const {
        current.EndedBy = Why;
        return -1;
    }

    // Reads the chunked body after the head (Head bytes) within the deadline,
    // and hands the HTTP layer the head with a plain length and the body.
    bool readChunked(size_t Head, const TRequestHead& Checked, TRefusal& Refusal) {
        std::string head(buffered().substr(0, Head));
        start_ += Head;
        ChunkedBody body(server_.limits_.Request.MaxBodyBytes);
        for (;;) {
            start_ += body.Feed(buffered());
            if (body.Done()) break;
            if (body.Failed()) {
                Refusal = refusal(Checked, body.Why(), body.TooLarge() ? 413 : 400);
                return false;
            }
            if (!more(deadline_)) return false;
        }
        handed_.Set(head, body.Body(), meter_);
        return true;
    }

    // One slice of waiting until the socket takes bytes: 1 when it does, 0 when
    // the slice passed, -1 when the connection failed or hung up, the server
    // stops, the client fell below the least pace with nothing left to read
    // (AnswerPace) or the answer's overall time is over (the reason kept for
    // the log). Progress is what the client takes, not room in the socket: a
    // socket reports room only once a third of its buffer (megabytes) has
    // drained, which a slow client that keeps reading may need minutes for.
    int waitWritable() const {
        auto now = Clock::now();
        if (server_.stopping_) return end(AnswerEnd::Stopping);
        if (now >= answerUntil_) return end(AnswerEnd::TimeLimit);
        if (int r = judge(now); r < 0) return r;
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, msUntil(answerUntil_));
        auto after = Clock::now();
        waited_ += after - now;
        if (r < 0) return errno == EINTR ? 0 : end(AnswerEnd::Client);
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return end(AnswerEnd::Client);
        return judge(after) < 0 ? -1 : r;
    }

    // 0, or -1 when the client fell below the least pace.
    int judge(Clock::time_point Now) const {
        switch (pace_.Judge(Now, delivered(), waited_, PeerWindow(fd_))) {
        case AnswerPace::TVerdict::Keep: return 0;
        case AnswerPace::TVerdict::Slow: return end(AnswerEnd::Pace);
        case AnswerPace::TVerdict::Stalled: return end(AnswerEnd::Stalled);
        }
        return 0;
    }

    // The bytes written that the client has taken (those no longer in the
    // socket's send queue).
    uint64_t delivered() const {
        uint64_t queued = UnacknowledgedBytes(fd_);
        return sent_ > queued ? sent_ - queued : 0;
    }

    // One slice of waiting for Events; 0 when the slice passed, -1 when the
    // connection failed or hung up, or the time is over.
    int poll(short Events) const {
        if (expired()) return -1;
        pollfd p{fd_, Events, 0};
        int r = ::poll(&p, 1, msUntil(deadline_));
        if (r < 0) return errno == EINTR ? 0 : -1;
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLIN & Events)) return -1;
        return r;
    }

    // Reads what has come after the buffered bytes, waiting up to Until; false
    // on the peer's end, an error, a stop, the time passing or a full buffer.
    bool more(Clock::time_point Until) {
        if (start_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        if (end_ == buffer_.size()) return false;
        while (!server_.stopping_ && Clock::now() < Until) {
            pollfd p{fd_, POLLIN, 0};
            int r = ::poll(&p, 1, msUntil(Until));
            if (r < 0 && errno != EINTR) return false;
            if (r <= 0) continue;
            ssize_t n = ::recv(fd_, buffer_.data() + end_, buffer_.size() - end_, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return false;
            end_ += size_t(n);
            return true;
        }
        return false;
    }

    GuardedServer& server_;
    int fd_;
    std::string ip_;
    int port_;
    RequestMeter meter_;
    Clock::time_point deadline_ = Clock::now();
    Clock::time_point answerUntil_ = Clock::now();
    mutable AnswerPace pace_;
    mutable Clock::duration waited_{}; // on the client, for room in the socket
    uint64_t sent_ = 0;                // bytes the socket took on this connection
    uint64_t requestSent_ = 0;         // sent_ when the running request began
    uint64_t head_ = 0;                // the running answer's head
    std::vector<char> buffer_;
    size_t start_ = 0, end_ = 0;
    HandedRequest handed_;
    bool broken_ = false;
};

namespace {

// The bytes of a fuzz input as one connection; what the server writes is kept.
class MemoryStream : public httplib::Stream {
public:
    MemoryStream(std::string_view In, const TRequestLimits& Limits) : in_(In), limits_(Limits), meter_(Limits.MaxBodyBytes) {}
    // Checks the next request's head (and reads a chunked body) as a connection
    // does; false when it is refused (and the refusal written) or there is none.
    bool Next() {
        if (in_.empty()) return false;
        size_t head = HeadLength(in_.substr(0, limits_.MaxHeadBytes));
        TRequestHead checked;
        if (head > 0) checked = CheckRequestHead(in_.substr(0, head), limits_);
        if (!checked.Ok) return refused(checked.Status);
        meter_.Reset(head);
        if (checked.Unframed) {
            handed_.Set(in_.substr(0, head), {}, meter_);
            in_.remove_prefix(head);
        }
        if (!checked.Chunked) return true;
        ChunkedBody body(limits_.MaxBodyBytes);
        size_t used = body.Feed(in_.substr(head));
        if (!body.Done()) return refused(body.TooLarge() ? 413 : 400);
        handed_.Set(in_.substr(0, head), body.Body(), meter_);
        in_.remove_prefix(head + used);
        return true;
    }
    bool is_readable() const override { return !handed_.Left().empty() || !in_.empty(); }
    bool is_writable() const override { return out_.size() < MaxOut; }
    ssize_t read(char* Ptr, size_t Size) override {
        bool handed = !handed_.Left().empty();
        std::string_view from = handed ? handed_.Left() : in_;
        size_t n = std::min(Size, from.size());
        if (n == 0 || !meter_.Take(n)) {
            current.CloseAfter = true;
            return -1;
        }
        std::memcpy(Ptr, from.data(), n);
        if (handed) handed_.Took(n);
        else in_.remove_prefix(n);
        return ssize_t(n);
    }
    ssize_t write(const char* Ptr, size_t Size) override {
        if (out_.size() + Size > MaxOut) return -1;
        out_.append(Ptr, Size);
        return ssize_t(Size);
    }
    void get_remote_ip_and_port(std::string& Ip, int& Port) const override {
        Ip = "127.0.0.1";
        Port = 40000;
    }
    void get_local_ip_and_port(std::string& Ip, int& Port) const override {
        Ip = "127.0.0.1";
        Port = 8080;
    }
    socket_t socket() const override { return INVALID_SOCKET; }
    std::string Out() const { return out_; }

private:
    bool refused(int Status) {
        out_ += refusalText(Status);
        return false;
    }
    static constexpr size_t MaxOut = size_t(64) << 20;
    std::string_view in_;
    TRequestLimits limits_;
    RequestMeter meter_;
    HandedRequest handed_;
    std::string out_;
};

} // namespace

Clock::time_point GuardedServer::RequestStarted() { return current.Started; }

bool GuardedServer::AnswerCanBeSent() {
    if (current.Fd < 0) return true;
    return Clock::now() + current.Margin < current.Deadline && !peerGone(current.Fd);
}

Clock::time_point GuardedServer::AnswerDeadline() {
    return current.Fd < 0 ? Clock::time_point::max() : current.Deadline - current.Margin;
}

bool GuardedServer::AnswerDelivered() { return !current.WriteFailed; }

const char* GuardedServer::AnswerEndedBy() { return current.WriteFailed ? current.EndedBy : ""; }

std::optional<uint64_t> GuardedServer::AnswerBodyBytes() {
    if (!current.Stream) return std::nullopt;
    return current.WriteFailed ? current.Stream->BodyTaken() : current.Stream->BodyWritten();
}

const TRefusal& GuardedServer::RequestSeen() { return current.Seen; }

GuardedServer::GuardedServer(TConnectionLimits Limits) : limits_(Limits) {
    set_payload_max_length(limits_.Request.MaxBodyBytes);
    // An error answer, or a request whose bytes could not all be read, ends
    // the connection: what follows cannot be trusted to start a request.
    set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status >= 400) current.CloseAfter = true;
        if (!current.CloseAfter) return;
        res.headers.erase("Keep-Alive");
        res.headers.erase("Connection");
        res.set_header("Connection", "close");
    });
}

GuardedServer::~GuardedServer() {
    Shutdown();
    if (int fd = listenFd_.exchange(-1); fd >= 0) ::close(fd);
    if (epollFd_ >= 0) ::close(epollFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

int GuardedServer::Bind(const std::string& Host, int Port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, limits_.Backlog) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    int port = -1;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    addressText(a, port);
    if (!watchIdle()) {
        ::close(fd);
        return -1;
    }
    stopping_ = false;
    listenFd_ = fd;
    // The HTTP layer takes a missing socket of its own for a server shutting down
    // and would stop every streamed answer.
    svr_sock_ = fd;
    return port;
}

bool GuardedServer::Serve() {
    if (listenFd_ < 0) return false;
    for (size_t i = 0; i < limits_.Workers; ++i) workers_.emplace_back([this] { worker(); });
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, SliceMs) > 0) acceptAll();
        reapIdle();
    }
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    closeAll();
    svr_sock_ = INVALID_SOCKET;
    if (int fd = listenFd_.exchange(-1); fd >= 0) ::close(fd);
    return true;
}

// Only a flag, so that a signal handler may call it; the threads look at it
// between slices of their waits.
void GuardedServer::Shutdown() { stopping_ = true; }

void GuardedServer::refuse(const TRefusal& R) {
    if (refusalLog_) refusalLog_(R);
}

void GuardedServer::forget(int Fd) {
    auto it = open_.find(Fd);
    if (it == open_.end()) return;
    if (--perAddress_[it->second] == 0) perAddress_.erase(it->second);
    open_.erase(it);
    ::close(Fd);
}

bool GuardedServer::watchIdle() {
    if (epollFd_ >= 0) return true;
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    epoll_event e{};
    e.events = EPOLLIN; // as long as a handed-back connection waits
    e.data.u64 = WakeKey;
    if (epollFd_ >= 0 && wakeFd_ >= 0 && ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &e) == 0) return true;
    // Nothing half made: a later call starts again whole.
    for (int* fd : {&epollFd_, &wakeFd_})
        if (*fd >= 0) ::close(std::exchange(*fd, -1));
    return false;
}

void GuardedServer::watch(Pending& P) {
    // One worker is woken by its bytes, and the event is not seen again until
    // the connection is idle once more; the serial tells a late event from one
    // of a newer connection on the same socket number.
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    P.Serial = ++serial_;
    e.data.u64 = uint64_t(P.Serial) << 32 | uint32_t(P.Fd);
    ::epoll_ctl(epollFd_, P.Watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, P.Fd, &e);
    P.Watched = true;
}

void GuardedServer::makeIdle(Pending P) {
    int fd = P.Fd;
    watch(P);
    idle_.push_back(std::move(P));
    idleIndex_[fd] = std::prev(idle_.end());
}

void GuardedServer::dropIdle(IdleList::iterator It) {
    int fd = It->Fd;
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    idleIndex_.erase(fd);
    idle_.erase(It);
    forget(fd);
}

void GuardedServer::closeAll() {
    std::lock_guard lock(mutex_);
    while (!idle_.empty()) dropIdle(idle_.begin());
    while (!queue_.empty()) {
        int fd = queue_.front().Fd;
        queue_.pop_front();
        forget(fd);
    }
}

bool GuardedServer::takeIdle(uint64_t Key, uint32_t Events, Pending& P) {
    int fd = int(uint32_t(Key));
    auto found = idleIndex_.find(fd);
    if (found == idleIndex_.end() || found->second->Serial != uint32_t(Key >> 32)) return false; // dropped since
    Peek p = peek(fd);
    if (p == Peek::Bytes) {
        P = std::move(*found->second);
        idle_.erase(found->second);
        idleIndex_.erase(found);
        return true;
    }
    if (p == Peek::Gone || (Events & (EPOLLHUP | EPOLLERR))) {
        dropIdle(found->second);
        return false;
    }
    watch(*found->second); // nothing after all
    return false;
}

bool GuardedServer::nextConnection(Pending& P) {
    while (!stopping_) {
        epoll_event e{};
        if (::epoll_wait(epollFd_, &e, 1, SliceMs) != 1) continue;
        std::lock_guard lock(mutex_);
        if (e.data.u64 != WakeKey) {
            if (takeIdle(e.data.u64, e.events, P)) return true;
            continue;
        }
        // One token for each handed-back connection; another worker may have
        // taken this one.
        uint64_t token = 0;
        if (::read(wakeFd_, &token, sizeof token) != sizeof token || queue_.empty()) continue;
        P = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }
    return false;
}

size_t GuardedServer::sweepGone(const std::string& Ip) {
    for (auto it = idle_.begin(); it != idle_.end();) {
        auto next = std::next(it);
        if (it->Ip == Ip && peek(it->Fd) == Peek::Gone) dropIdle(it);
        it = next;
    }
    // One whose client has sent all it will send waits only for its answer: it
    // brings no further request.
    size_t live = 0;
    for (const auto& [fd, ip] : open_)
        if (ip == Ip && !doneSending(fd)) ++live;
    return live;
}

bool GuardedServer::queueIfReady(IdleList::iterator It) {
    if (peek(It->Fd) != Peek::Bytes) return false;
    // Its watch may still fire once: the event finds it gone from the idle set.
    Pending p = std::move(*It);
    idleIndex_.erase(p.Fd);
    idle_.erase(It);
    enqueue(std::move(p));
    return true;
}

void GuardedServer::enqueue(Pending P) {
    queue_.push_back(std::move(P));
    uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) == sizeof one) return;
    forget(queue_.back().Fd);
    queue_.pop_back();
}

bool GuardedServer::dropOldestIdle() {
    while (!idle_.empty()) {
        if (queueIfReady(idle_.begin())) continue;
        dropIdle(idle_.begin());
        return true;
    }
    return false;
}

void GuardedServer::reapIdle() {
    std::lock_guard lock(mutex_);
    auto idleSince = Clock::now() - limits_.IdleTimeout;
    // In the order they went idle: only the expired ones are looked at.
    while (!idle_.empty() && idle_.front().Since <= idleSince)
        if (!queueIfReady(idle_.begin())) dropIdle(idle_.begin());
}

void GuardedServer::acceptAll() {
    // A bounded batch, so that idle connections' events are not starved.
    for (int i = 0; i < 64 && !stopping_; ++i) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        admit(fd);
    }
}

void GuardedServer::admit(int Fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    int port = 0;
    std::string ip = ::getpeername(Fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? addressText(a, port) : "";
    int yes = 1;
    ::setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    const char* refused = nullptr;
    {
        std::lock_guard lock(mutex_);
        // When all places are taken the oldest idle connection makes room before
        // a new client is refused; only a client at its address's cap costs a
        // look at that address's idle connections.
        if (open_.size() >= limits_.MaxConnections && !dropOldestIdle()) refused = "too many connections";
        else if (perAddress_.count(ip) && perAddress_[ip] >= limits_.PerAddress && sweepGone(ip) >= limits_.PerAddress)
            refused = "too many connections from this address";
        if (!refused) {
            open_[Fd] = ip;
            ++perAddress_[ip];
            makeIdle(Pending{Fd, ip, port, Clock::now(), 0, {}});
        }
    }
    if (!refused) return;
    std::string busy = refusalText(503);
    ::send(Fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(Fd);
    refuse(TRefusal{ip, "", 503, "", refused, ""});
}

void GuardedServer::handBack(Pending P) {
    Peek next = P.Leftover.empty() ? peek(P.Fd) : Peek::Bytes;
    std::lock_guard lock(mutex_);
    if (stopping_ || next == Peek::Gone) return forget(P.Fd);
    P.Since = Clock::now();
    // Bytes in the socket wake a worker at once, behind those already waiting:
    // a busy connection takes its turn.
    if (P.Leftover.empty()) return makeIdle(std::move(P));
    enqueue(std::move(P));
}

void GuardedServer::worker() {
    for (Pending p; nextConnection(p); p = Pending{}) {
        if (serveConnection(p)) {
            handBack(std::move(p));
        } else {
            std::lock_guard lock(mutex_);
            forget(p.Fd);
        }
    }
}

bool GuardedServer::serveConnection(Pending& P) {
    ConnectionStream stream(*this, P.Fd, P.Ip, P.Port, P.Leftover);
    // The idle time counts from accept or from the last answer, time spent
    // waiting for a worker included.
    TRefusal refusal;
    if (!stream.NextRequest(P.Since + limits_.IdleTimeout, refusal)) {
        if (refusal.Status == 0) return false;
        std::string text = refusalText(refusal.Status);
        stream.write(text.data(), text.size());
        closeGently(P.Fd);
        refuse(refusal);
        return false;
    }
    bool closed = false;
    bool last = ++P.Served >= limits_.RequestsPerConnection || stopping_;
    bool written = process_request(stream, last, closed, nullptr);
    if (current.CloseAfter && written) closeGently(P.Fd);
    if (!written || closed || current.CloseAfter || last) return false;
    P.Leftover = stream.Leftover();
    return true;
}

std::string GuardedServer::HandleRaw(std::string_view Bytes) {
    MemoryStream stream(Bytes, limits_.Request);
    // Not bound: stand in for the socket the HTTP layer looks for (see Bind).
    bool unbound = svr_sock_ == INVALID_SOCKET;
    if (unbound) svr_sock_ = std::numeric_limits<int>::max();
    for (size_t n = 0; n < limits_.RequestsPerConnection && stream.Next(); ++n) {
        current = RequestState{};
        current.Started = Clock::now();
        bool closed = false;
        if (!process_request(stream, false, closed, nullptr) || closed || current.CloseAfter) break;
    }
    if (unbound) svr_sock_ = INVALID_SOCKET;
    return stream.Out();
}

} // namespace irt::server
