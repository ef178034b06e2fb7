#pragma once
// The HTTP server's connections, held to bounds that an abusive or slow client
// cannot stretch: a cap on a request's head (bytes and lines) and body (chunked
// or not), an overall deadline for each request, a cap on connections per
// address and in all, a deep listen backlog and TCP_NODELAY. The HTTP parsing and
// routing stay cpp-httplib's; only the sockets and the worker threads are ours.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>

#include "server/ServerLimits.h"

namespace irt::server {

// Counts a request's bytes as the HTTP layer takes them: the head up to its
// blank line, then the body.
class RequestMeter {
public:
    explicit RequestMeter(TRequestLimits Limits) : limits_(Limits) {}
    void Reset();
    // False once a limit is passed.
    bool Take(const char* Data, size_t Size);

private:
    TRequestLimits limits_;
    bool inHead_ = true;
    size_t head_ = 0, lines_ = 0, lineLength_ = 0, body_ = 0;
};

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(TConnectionLimits Limits);
    ~GuardedServer() override;

    // Binds Host:Port (0: any free port); the port, or -1.
    int Bind(const std::string& Host, int Port);
    // Accepts and serves until Shutdown; false when nothing is bound.
    bool Serve();
    void Shutdown();

    // Runs the requests in Bytes as one connection would, in this thread, and
    // gives what the server wrote back (the fuzz target's door).
    std::string HandleRaw(std::string_view Bytes);

    const TConnectionLimits& Limits() const { return limits_; }
    // When the request this thread serves began (for the access log).
    static std::chrono::steady_clock::time_point RequestStarted();

private:
    friend class ConnectionStream;
    void worker();
    void serveConnection(int Fd, const std::string& Ip, int Port);
    void admit(int Fd);
    bool othersWaiting();

    TConnectionLimits limits_;
    std::atomic<int> listenFd_{-1};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    struct Pending {
        int Fd;
        std::string Ip;
        int Port;
    };
    std::deque<Pending> queue_;
    std::map<std::string, size_t> perAddress_;
    size_t open_ = 0;
    std::vector<std::thread> workers_;
};

} // namespace irt::server
