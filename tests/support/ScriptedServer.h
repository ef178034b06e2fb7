#pragma once
// An HTTP server that answers as a test scripts it: it accepts connections on
// 127.0.0.1 at a free port, one at a time, reads a request's head, sends what
// Answer makes of it and closes the connection (so that an answer shorter than
// its Content-Length ends there). An answer of Silence() sends nothing and
// holds the connection until the client gives up on it.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "support/LoopbackListener.h"

namespace irt::test {

class ScriptedServer {
public:
    using TAnswer = std::function<std::string(const std::string& Head)>;
    explicit ScriptedServer(TAnswer Answer) : answer_(std::move(Answer)), fd_(ListenOnLoopback(port_)) {
        if (fd_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~ScriptedServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    static const std::string& Silence() {
        static const std::string silence("\0silence", 8);
        return silence;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Requests() const { return requests_.load(); }

private:
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string head;
            char buf[4096];
            while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 50) <= 0) continue;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                head.append(buf, size_t(n));
            }
            ++requests_;
            const std::string reply = answer_(head);
            if (reply == Silence()) holdUntilClosed(c);
            for (size_t at = 0; at < reply.size();) {
                ssize_t n = ::send(c, reply.data() + at, reply.size() - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += size_t(n);
            }
            ::close(c);
        }
    }
    void holdUntilClosed(int C) const {
        char buf[256];
        while (!stop_) {
            pollfd q{C, POLLIN, 0};
            if (::poll(&q, 1, 50) > 0 && ::recv(C, buf, sizeof buf, 0) <= 0) return;
        }
    }
    TAnswer answer_;
    int port_ = 0;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

} // namespace irt::test
