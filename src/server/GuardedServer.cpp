#include "server/GuardedServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/RequestHead.h"

namespace irt::server {

using Clock = std::chrono::steady_clock;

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

// The peer closed or reset the connection.
bool peerGone(int fd) {
    pollfd p{fd, short(POLLIN | POLLRDHUP), 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

bool hasBytes(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

std::string refusalText(int status) {
    const char* name = status == 503 ? "Service Unavailable" : "Bad Request";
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

struct RequestState {
    Clock::time_point Started;
    int Fd = -1;
    Clock::time_point Deadline = Clock::time_point::max();
    Clock::duration Margin{};
    bool WriteFailed = false;
    bool CloseAfter = false; // an error answer or a broken request: no next request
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
    ConnectionStream(GuardedServer& Server, int Fd, std::string Ip, int Port)
        : server_(Server), fd_(Fd), ip_(std::move(Ip)), port_(Port), meter_(Server.limits_.Request.MaxBodyBytes),
          buffer_(Server.limits_.Request.MaxHeadBytes + 4096) {}

    // Waits for the next request and reads its head; false when the connection
    // should close (Refusal set when the head was refused).
    bool NextRequest(Clock::time_point IdleUntil, bool First, TRefusal& Refusal) {
        while (start_ == end_) {
            if (server_.stopping_) return false;
            // Past its idle time only a connection whose bytes have come is served.
            if (Clock::now() >= IdleUntil) {
                if (!hasBytes(fd_)) return false;
                IdleUntil = Clock::now() + std::chrono::milliseconds(SliceMs);
            }
            // A kept-alive connection gives its worker up to those waiting.
            if (!First && server_.othersWaiting()) return false;
            if (!more(IdleUntil)) return false;
        }
        current = RequestState{};
        current.Started = Clock::now();
        current.Fd = fd_;
        deadline_ = current.Started + server_.limits_.RequestDeadline;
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
        if (!checked.Ok) {
            Refusal = refusal(checked, checked.Reason);
            return false;
        }
        meter_.Reset(head);
        ++server_.taken_;
        return true;
    }

    bool is_readable() const override { return start_ < end_ || poll(POLLIN) > 0; }
    bool is_writable() const override { return poll(POLLOUT) > 0; }

    ssize_t read(char* Ptr, size_t Size) override {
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
            // A reset or hung-up connection, or the deadline, ends the write.
            int ready = poll(POLLOUT);
            if (ready < 0) return writeFailed();
            if (ready == 0) continue;
            ssize_t n = ::send(fd_, Ptr + done, Size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return writeFailed();
            done += size_t(n);
        }
        return ssize_t(done);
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

    TRefusal refusal(const TRequestHead& h, const std::string& why) const {
        return TRefusal{ip_, h.RealIp, 400, h.Path, why};
    }
    ssize_t fail() {
        broken_ = true;
        current.CloseAfter = true;
        return -1;
    }
    ssize_t writeFailed() {
        current.WriteFailed = true;
        return fail();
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
    std::vector<char> buffer_;
    size_t start_ = 0, end_ = 0;
    bool broken_ = false;
};

namespace {

// The bytes of a fuzz input as one connection; what the server writes is kept.
class MemoryStream : public httplib::Stream {
public:
    MemoryStream(std::string_view In, const TRequestLimits& Limits) : in_(In), limits_(Limits), meter_(Limits.MaxBodyBytes) {}
    // Checks the next request's head as a connection does; false when it is
    // refused (and the refusal written) or there is none.
    bool Next() {
        if (in_.empty()) return false;
        size_t head = HeadLength(in_.substr(0, limits_.MaxHeadBytes));
        TRequestHead checked;
        if (head > 0) checked = CheckRequestHead(in_.substr(0, head), limits_);
        if (!checked.Ok) {
            out_ += refusalText(400);
            return false;
        }
        meter_.Reset(head);
        return true;
    }
    bool is_readable() const override { return !in_.empty(); }
    bool is_writable() const override { return out_.size() < MaxOut; }
    ssize_t read(char* Ptr, size_t Size) override {
        size_t n = std::min(Size, in_.size());
        if (n == 0 || !meter_.Take(n)) {
            current.CloseAfter = true;
            return -1;
        }
        std::memcpy(Ptr, in_.data(), n);
        in_.remove_prefix(n);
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
    static constexpr size_t MaxOut = size_t(64) << 20;
    std::string_view in_;
    TRequestLimits limits_;
    RequestMeter meter_;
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
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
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
        int ready = ::poll(&p, 1, SliceMs);
        reapIdle();
        if (ready <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) admit(fd);
    }
    {
        std::lock_guard lock(mutex_);
        wake_.notify_all();
    }
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    {
        std::lock_guard lock(mutex_);
        while (!queue_.empty()) dropWaiting(queue_.begin());
    }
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
    if (--perAddress_[it->second.Ip] == 0) perAddress_.erase(it->second.Ip);
    open_.erase(it);
    ::close(Fd);
}

void GuardedServer::dropWaiting(std::deque<Pending>::iterator It) {
    int fd = It->Fd;
    queue_.erase(It);
    forget(fd);
}

size_t GuardedServer::pruneAndCount(const std::string* Ip) {
    for (auto it = queue_.begin(); it != queue_.end();) {
        bool mine = !Ip || it->Ip == *Ip;
        if (mine && peerGone(it->Fd)) {
            int fd = it->Fd;
            it = queue_.erase(it);
            forget(fd);
        } else {
            ++it;
        }
    }
    size_t live = 0;
    for (const auto& [fd, c] : open_)
        if ((!Ip || c.Ip == *Ip) && !peerGone(fd)) ++live;
    return live;
}

bool GuardedServer::dropOldestIdle() {
    // The queue is in order of accept: the first idle one is the oldest.
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
        if (!hasBytes(it->Fd)) {
            dropWaiting(it);
            return true;
        }
    return false;
}

void GuardedServer::reapIdle() {
    std::lock_guard lock(mutex_);
    auto idleSince = Clock::now() - limits_.IdleTimeout;
    for (auto it = queue_.begin(); it != queue_.end() && it->Accepted < idleSince;) {
        if (!hasBytes(it->Fd) || peerGone(it->Fd)) {
            int fd = it->Fd;
            it = queue_.erase(it);
            forget(fd);
        } else {
            ++it;
        }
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
        // Only live connections count; when all places are taken the oldest
        // idle connection makes room before a new client is refused.
        if (open_.size() >= limits_.MaxConnections && pruneAndCount(nullptr) >= limits_.MaxConnections &&
            !dropOldestIdle())
            refused = "too many connections";
        else if (perAddress_[ip] >= limits_.PerAddress && pruneAndCount(&ip) >= limits_.PerAddress)
            refused = "too many connections from this address";
        if (!refused) {
            auto now = Clock::now();
            open_[Fd] = Connection{ip, now};
            ++perAddress_[ip];
            queue_.push_back({Fd, ip, port, now});
            wake_.notify_one();
        } else if (perAddress_[ip] == 0) {
            perAddress_.erase(ip);
        }
    }
    if (!refused) return;
    std::string busy = refusalText(503);
    ::send(Fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(Fd);
    refuse(TRefusal{ip, "", 503, "", refused});
}

bool GuardedServer::othersWaiting() {
    std::lock_guard lock(mutex_);
    return !queue_.empty();
}

void GuardedServer::worker() {
    for (;;) {
        Pending p;
        {
            std::unique_lock lock(mutex_);
            while (!stopping_ && queue_.empty()) wake_.wait_for(lock, std::chrono::milliseconds(SliceMs));
            if (stopping_) return;
            p = queue_.front();
            queue_.pop_front();
        }
        serveConnection(p);
        std::lock_guard lock(mutex_);
        forget(p.Fd);
    }
}

void GuardedServer::serveConnection(const Pending& P) {
    ConnectionStream stream(*this, P.Fd, P.Ip, P.Port);
    for (size_t n = 0; n < limits_.RequestsPerConnection; ++n) {
        // The first request's idle time counts from accept, time spent waiting
        // for a worker included.
        auto idleUntil = (n == 0 ? P.Accepted : Clock::now()) + limits_.IdleTimeout;
        TRefusal refusal;
        if (!stream.NextRequest(idleUntil, n == 0, refusal)) {
            if (refusal.Status == 0) return;
            std::string text = refusalText(refusal.Status);
            stream.write(text.data(), text.size());
            closeGently(P.Fd);
            refuse(refusal);
            return;
        }
        bool closed = false;
        bool last = n + 1 == limits_.RequestsPerConnection || stopping_;
        bool written = process_request(stream, last, closed, nullptr);
        if (current.CloseAfter && written) closeGently(P.Fd);
        if (!written || closed || current.CloseAfter) return;
    }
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
