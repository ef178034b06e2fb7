#include "server/GuardedServer.h"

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

namespace irt::server {

using Clock = std::chrono::steady_clock;

namespace {

// Waits are cut into slices so that a stopping server is noticed at once.
constexpr int SliceMs = 100;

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

thread_local Clock::time_point requestStarted;

int msUntil(Clock::time_point t) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, SliceMs));
}

} // namespace

void RequestMeter::Reset() {
    inHead_ = true;
    head_ = lines_ = lineLength_ = body_ = 0;
}

bool RequestMeter::Take(const char* Data, size_t Size) {
    size_t i = 0;
    for (; i < Size && inHead_; ++i) {
        if (++head_ > limits_.MaxHeadBytes) return false;
        char c = Data[i];
        if (c == '\r') continue;
        if (c != '\n') {
            ++lineLength_;
            continue;
        }
        if (++lines_ > limits_.MaxHeadLines) return false;
        // The blank line after the request line and headers ends the head.
        if (lineLength_ == 0 && lines_ > 1) inHead_ = false;
        lineLength_ = 0;
    }
    body_ += Size - i;
    return body_ <= limits_.MaxBodyBytes;
}

// One connection's socket as the HTTP layer sees it: buffered reads, every read
// and write within the running request's deadline, and the request's bytes
// metered.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(GuardedServer& Server, int Fd, std::string Ip, int Port)
        : server_(Server), fd_(Fd), ip_(std::move(Ip)), port_(Port), meter_(Server.limits_.Request) {}

    // Waits for the next request's first byte; false when the connection should close.
    bool WaitForRequest(bool First) {
        auto until = Clock::now() + server_.limits_.IdleTimeout;
        while (start_ == end_) {
            if (server_.stopping_ || Clock::now() >= until) return false;
            // A kept-alive connection gives its worker up to those waiting.
            if (!First && server_.othersWaiting()) return false;
            if (!fill(until)) return false;
        }
        meter_.Reset();
        requestStarted = Clock::now();
        deadline_ = requestStarted + server_.limits_.RequestDeadline;
        return true;
    }

    bool is_readable() const override { return start_ < end_ || poll(POLLIN) > 0; }
    bool is_writable() const override { return poll(POLLOUT) > 0; }

    ssize_t read(char* Ptr, size_t Size) override {
        if (start_ == end_ && !fill(deadline_)) return -1;
        size_t n = std::min(Size, end_ - start_);
        if (!meter_.Take(buffer_ + start_, n)) return -1;
        std::memcpy(Ptr, buffer_ + start_, n);
        start_ += n;
        return ssize_t(n);
    }

    ssize_t write(const char* Ptr, size_t Size) override {
        size_t done = 0;
        while (done < Size) {
            if (poll(POLLOUT) <= 0) {
                if (expired()) return -1;
                continue;
            }
            ssize_t n = ::send(fd_, Ptr + done, Size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return -1;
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
    bool expired() const { return server_.stopping_ || Clock::now() >= deadline_; }

    // One slice of waiting for Events; 0 when the slice passed, -1 when over.
    int poll(short Events) const {
        if (expired()) return -1;
        pollfd p{fd_, Events, 0};
        int r = ::poll(&p, 1, msUntil(deadline_));
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return -1;
        return r;
    }

    // Reads what has come, waiting up to Until; false on the peer's end, an
    // error, a stop or the time passing.
    bool fill(Clock::time_point Until) {
        start_ = end_ = 0;
        while (!server_.stopping_ && Clock::now() < Until) {
            pollfd p{fd_, POLLIN, 0};
            int r = ::poll(&p, 1, msUntil(Until));
            if (r < 0 && errno != EINTR) return false;
            if (r <= 0) continue;
            ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return false;
            end_ = size_t(n);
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
    char buffer_[4096];
    size_t start_ = 0, end_ = 0;
};

namespace {

// The bytes of a fuzz input as one connection; what the server writes is kept.
class MemoryStream : public httplib::Stream {
public:
    MemoryStream(std::string_view In, TRequestLimits Limits) : in_(In), meter_(Limits) {}
    void Next() { meter_.Reset(); }
    bool AtEnd() const { return in_.empty(); }
    bool is_readable() const override { return !in_.empty(); }
    bool is_writable() const override { return out_.size() < MaxOut; }
    ssize_t read(char* Ptr, size_t Size) override {
        size_t n = std::min(Size, in_.size());
        if (n == 0 || !meter_.Take(in_.data(), n)) return -1;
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
    RequestMeter meter_;
    std::string out_;
};

} // namespace

Clock::time_point GuardedServer::RequestStarted() { return requestStarted; }

GuardedServer::GuardedServer(TConnectionLimits Limits) : limits_(Limits) {
    set_payload_max_length(limits_.Request.MaxBodyBytes);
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
        if (::poll(&p, 1, SliceMs) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) admit(fd);
    }
    {
        std::lock_guard lock(mutex_);
        wake_.notify_all();
    }
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    for (const Pending& p : queue_) ::close(p.Fd);
    queue_.clear();
    svr_sock_ = INVALID_SOCKET;
    if (int fd = listenFd_.exchange(-1); fd >= 0) ::close(fd);
    return true;
}

// Only a flag, so that a signal handler may call it; the threads look at it
// between slices of their waits.
void GuardedServer::Shutdown() { stopping_ = true; }

void GuardedServer::admit(int Fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    int port = 0;
    std::string ip = ::getpeername(Fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? addressText(a, port) : "";
    int yes = 1;
    ::setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::lock_guard lock(mutex_);
    if (open_ >= limits_.MaxConnections || perAddress_[ip] >= limits_.PerAddress) {
        static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ::send(Fd, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(Fd);
        if (perAddress_[ip] == 0) perAddress_.erase(ip);
        return;
    }
    ++open_;
    ++perAddress_[ip];
    queue_.push_back({Fd, ip, port});
    wake_.notify_one();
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
        serveConnection(p.Fd, p.Ip, p.Port);
        ::close(p.Fd);
        std::lock_guard lock(mutex_);
        --open_;
        if (--perAddress_[p.Ip] == 0) perAddress_.erase(p.Ip);
    }
}

void GuardedServer::serveConnection(int Fd, const std::string& Ip, int Port) {
    ConnectionStream stream(*this, Fd, Ip, Port);
    for (size_t n = 0; n < limits_.RequestsPerConnection; ++n) {
        if (!stream.WaitForRequest(n == 0)) return;
        bool closed = false;
        bool last = n + 1 == limits_.RequestsPerConnection || stopping_;
        if (!process_request(stream, last, closed, nullptr) || closed) return;
    }
}

std::string GuardedServer::HandleRaw(std::string_view Bytes) {
    MemoryStream stream(Bytes, limits_.Request);
    // Not bound: stand in for the socket the HTTP layer looks for (see Bind).
    bool unbound = svr_sock_ == INVALID_SOCKET;
    if (unbound) svr_sock_ = std::numeric_limits<int>::max();
    for (size_t n = 0; n < limits_.RequestsPerConnection && !stream.AtEnd(); ++n) {
        stream.Next();
        requestStarted = Clock::now();
        bool closed = false;
        if (!process_request(stream, false, closed, nullptr) || closed) break;
    }
    if (unbound) svr_sock_ = INVALID_SOCKET;
    return stream.Out();
}

} // namespace irt::server
