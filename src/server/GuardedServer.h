#pragma once
// The HTTP server's connections, held to bounds that an abusive or slow client
// cannot stretch: a request's head is read whole and checked (RequestHead) before
// the HTTP layer sees it, a chunked body is read out of its chunks strictly
// (ChunkedBody), bodies are capped, each request has a deadline to be read and
// handled, its answer goes out as long as its client keeps taking it (up to an
// overall bound),
// connections are capped per address and in all (counting only live ones, the
// oldest idle ones dropped first), a deep listen backlog and TCP_NODELAY. After
// any refusal or error answer the connection is closed, so that no leftover byte
// is ever read as a request of its own.
//
// Workers only serve connections whose bytes have come. A connection waiting
// for its first or next request is idle: the idle ones are watched (epoll) by
// the workers themselves, so that a request's bytes wake the worker that serves
// it with no thread in between; one whose client hangs up is closed. The
// accepting thread closes those past the idle time-out. A kept-alive connection
// goes back to the idle set after each answer, so it never holds a worker while
// others wait, and it is never closed between a proxy's choice of it and the
// request the proxy sends on it. The HTTP parsing and routing stay cpp-httplib's;
// only the sockets and the worker threads are ours.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <httplib.h>

#include "server/ServerLimits.h"

namespace irt::server {

// Counts a request's body bytes as the HTTP layer takes them (after its head).
class RequestMeter {
public:
    explicit RequestMeter(size_t MaxBodyBytes) : maxBody_(MaxBodyBytes) {}
    void Reset(size_t HeadBytes);
    // False once the body passes its cap.
    bool Take(size_t Size);

private:
    size_t maxBody_;
    size_t headLeft_ = 0, body_ = 0;
};

// Why an answer ended before all of it reached its client.
namespace AnswerEnd {
inline constexpr const char* Pace = "pace";            // the client took less than the least pace
inline constexpr const char* Stalled = "stalled";      // the same, and it took nothing in a deadline
inline constexpr const char* TimeLimit = "time limit"; // the answer's overall bound passed
inline constexpr const char* Client = "client";        // the client closed or the connection failed
inline constexpr const char* Stopping = "stopping";    // the server stops
} // namespace AnswerEnd

// A request or connection turned away before the HTTP layer answered it.
struct TRefusal {
    std::string Peer;   // the connecting address
    std::string RealIp; // the head's "X-Real-IP", when one was read
    int Status = 0;
    std::string Path;   // "" when none was seen
    std::string Reason;
    std::string Method; // "" when none was seen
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

    // Told of every refusal (called without the server's lock held).
    void SetRefusalLog(std::function<void(const TRefusal&)> Log) { refusalLog_ = std::move(Log); }

    const TConnectionLimits& Limits() const { return limits_; }
    uint64_t RequestsTaken() const { return taken_; }
    // When the request this thread serves began (for the access log).
    static std::chrono::steady_clock::time_point RequestStarted();
    // Whether the answer of this thread's request can still reach its client:
    // the client is still there and the deadline leaves time to send it.
    static bool AnswerCanBeSent();
    // Until when work for this thread's request may wait and still have its
    // answer sent (the deadline less a margin).
    static std::chrono::steady_clock::time_point AnswerDeadline();
    // Whether everything this thread's request wrote reached the socket.
    static bool AnswerDelivered();
    // Why its answer was cut (AnswerEnd); "" when it was not.
    static const char* AnswerEndedBy();
    // Its answer's body bytes: all written when it was delivered, else those
    // its client took before the cut; none when it was not served on a socket.
    static std::optional<uint64_t> AnswerBodyBytes();
    // The connection's address and the request's method and path as the head
    // showed them (for a request the HTTP layer refused before reading them;
    // Status and Reason unused).
    static const TRefusal& RequestSeen();

private:
    friend class ConnectionStream;
    struct Pending {
        int Fd = -1;
        std::string Ip;
        int Port = 0;
        std::chrono::steady_clock::time_point Since; // accepted, or idle since its last answer
        size_t Served = 0;                           // requests answered on it
        std::string Leftover;                        // bytes read past the last request
        uint32_t Serial = 0;                         // of its latest wait in the idle set
        bool Watched = false;                        // in the idle set's epoll
    };
    using IdleList = std::list<Pending>;
    void worker();
    // The next connection whose bytes have come; false when the server stops.
    bool nextConnection(Pending& P);
    // Serves one request; false when the connection is to close.
    bool serveConnection(Pending& P);
    // A connection between requests: to the workers when its bytes are here,
    // else idle.
    void handBack(Pending P);
    void admit(int Fd);
    void acceptAll();
    // Creates the idle set's epoll; false when it cannot.
    bool watchIdle();
    void refuse(const TRefusal& R);
    // With the lock held:
    // Takes the idle connection an event named (Key) when its bytes have come.
    bool takeIdle(uint64_t Key, uint32_t Events, Pending& P);
    // Watches P's socket for its next bytes.
    void watch(Pending& P);
    void makeIdle(Pending P);
    void dropIdle(IdleList::iterator It);
    void forget(int Fd);
    // Closes the idle connections from Ip whose client has gone; how many
    // connections from Ip may still bring requests.
    size_t sweepGone(const std::string& Ip);
    // An idle connection whose bytes have come, waiting for a worker, is no
    // longer idle: to the workers' queue (true), out of the time-out's and
    // the cap's reach.
    bool queueIfReady(IdleList::iterator It);
    void enqueue(Pending P);
    bool dropOldestIdle();
    void reapIdle();
    void closeAll();

    TConnectionLimits limits_;
    std::function<void(const TRefusal&)> refusalLog_;
    std::atomic<int> listenFd_{-1};
    int epollFd_ = -1; // the idle connections, and wakeFd_
    int wakeFd_ = -1;  // a token for each connection in queue_
    static constexpr uint64_t WakeKey = ~uint64_t(0);
    uint32_t serial_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> taken_{0};
    std::mutex mutex_;
    std::deque<Pending> queue_; // connections whose bytes have come and are not watched
    IdleList idle_;             // in the order they went idle
    std::unordered_map<int, IdleList::iterator> idleIndex_;
    std::map<int, std::string> open_; // every accepted connection's address, by socket
    std::map<std::string, size_t> perAddress_;
    std::vector<std::thread> workers_;
};

} // namespace irt::server
