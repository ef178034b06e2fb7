#pragma once
// A client that downloads a path and counts the bytes, keeping none, as fast or
// as slowly as a test needs.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/WaitUntil.h"

namespace irt::test {

// Downloads Path from the server and counts the bytes, keeping none; a slow
// client (Pause > 0) has a small receive buffer and takes at most Piece bytes
// after each Pause, for SlowFor (then all it can at once). The bytes it got
// before the server closed (also told in Got as they come).
inline size_t download(int port, const std::string& path, size_t piece = 64 * 1024,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(0),
                       std::atomic<size_t>* got = nullptr,
                       std::chrono::steady_clock::duration slowFor = std::chrono::steady_clock::duration::max()) {
    using Clock = std::chrono::steady_clock;
    const auto slowUntil = slowFor == Clock::duration::max() ? Clock::time_point::max() : Clock::now() + slowFor;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (pause.count() > 0) {
        int small = 64 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size_t total = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::vector<char> buffer(piece);
        // Only a server that neither sends nor closes meets this bound.
        auto until = Clock::now() + 10 * GenerousWait;
        for (ssize_t n = 1; n > 0 && Clock::now() < until;) {
            if (Clock::now() >= slowUntil) {
                pause = std::chrono::milliseconds(0);
                buffer.resize(1 << 20);
            }
            std::this_thread::sleep_for(pause);
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n > 0) total += size_t(n);
            if (got) *got = total;
        }
    }
    ::close(fd);
    return total;
}

} // namespace irt::test
