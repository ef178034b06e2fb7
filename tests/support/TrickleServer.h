#pragma once
// A stalled HTTP server for time-out and cancel tests: it accepts connections on
// 127.0.0.1 at a free port, reads the request, answers a status line and headers
// promising a long body, then sends one byte a second until it is stopped.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackListener.h"

namespace irt::test {

class TrickleServer {
public:
    TrickleServer() : fd_(ListenOnLoopback(port_)) {
        if (fd_ >= 0) thread_ = std::thread([this] { run(); });
    }
    ~TrickleServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int BytesSent() const { return sent_.load(); }

private:
    void run() {
        std::vector<std::thread> clients;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c >= 0) clients.emplace_back([this, c] { serve(c); });
        }
        for (auto& t : clients) t.join();
    }
    void serve(int c) {
        char buf[4096];
        pollfd p{c, POLLIN, 0};
        if (::poll(&p, 1, 1000) > 0) (void)::recv(c, buf, sizeof buf, 0);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nContent-Type: text/plain\r\n\r\n";
        (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
        auto next = std::chrono::steady_clock::now();
        while (!stop_) {
            if (std::chrono::steady_clock::now() >= next) {
                if (::send(c, "x", 1, MSG_NOSIGNAL) != 1) break;
                ++sent_;
                next += std::chrono::seconds(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(c);
    }
    int port_ = 0;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

} // namespace irt::test
