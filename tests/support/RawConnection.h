#pragma once
// A raw TCP connection to a server on loopback, from a chosen loopback address:
// sends any bytes, reads what comes back, and can end with a reset.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace irt::test {

class RawConnection {
public:
    using Clock = std::chrono::steady_clock;
    explicit RawConnection(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &a.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_port = htons(uint16_t(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool ok() const { return ok_; }
    // False once the server no longer takes bytes.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }
    // What arrives until the server closes or Wait passes.
    std::string receive(std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) {
        return receiveUntil(wait, [](const std::string&) { return false; });
    }
    // What arrives until the server closes, Enough has arrived or Wait passes.
    std::string receive(std::chrono::milliseconds wait, std::string_view Enough) {
        return receiveUntil(wait, [Enough](const std::string& got) { return got.find(Enough) != std::string::npos; });
    }
    // What arrives until Enough says so, the server closes or Wait passes.
    template <class Enough>
    std::string receiveUntil(std::chrono::milliseconds wait, Enough enough) {
        std::string got;
        auto until = Clock::now() + wait;
        while (Clock::now() < until && !enough(got)) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            got.append(buf, size_t(n));
        }
        return got;
    }
    // Whether the server closed the connection within Wait.
    bool closedWithin(std::chrono::milliseconds wait) {
        auto until = Clock::now() + wait;
        while (!closed_ && Clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[4096];
            if (::recv(fd_, buf, sizeof buf, 0) <= 0) closed_ = true;
        }
        return closed_;
    }
    // Ends the sending side only: the answer may still be read.
    void shutdownSending() { ::shutdown(fd_, SHUT_WR); }
    // Ends the connection with a reset rather than a close.
    void reset() {
        linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
    bool closed_ = false;
};

} // namespace irt::test
