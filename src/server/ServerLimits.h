#pragma once
// The bounds the server holds every client to (see GuardedServer).

#include <chrono>
#include <cstddef>

namespace irt::server {

struct TRequestLimits {
    size_t MaxHeadBytes = 16 * 1024; // request line and header lines
    size_t MaxHeadLines = 64;        // header lines, besides the request line
    size_t MaxBodyBytes = size_t(2) << 20; // as sent, chunk framing included
};

struct TConnectionLimits {
    size_t Workers = 64;
    size_t PerAddress = 32;       // open connections from one address
    size_t MaxConnections = 1024; // open or waiting connections in all
    // Reading a request and handling it; an answer is sent for as long as its
    // client keeps the least pace over each such time, up to MaxAnswerTime in all.
    std::chrono::milliseconds RequestDeadline{15000};
    std::chrono::milliseconds MaxAnswerTime{30 * 60 * 1000};
    // The least an answer's client must take, in bytes for each second the
    // answer waited on it, judged over each RequestDeadline (what it took ahead
    // of that and may still be reading counts, see AnswerPace); else the answer
    // ends, so that one who reads a few bytes now and then holds its worker and
    // its download place no longer than that. Far below any live link (a
    // 9600 bit/s modem takes 1,200 a second). 0: only a client that takes
    // nothing for a deadline is cut.
    size_t MinAnswerBytesPerSecond = 512;
    // Before a connection's first request and between its requests; a proxy in
    // front must give up its kept-alive connections sooner.
    std::chrono::milliseconds IdleTimeout{5000};
    size_t RequestsPerConnection = 100;
    int Backlog = 1024;
    TRequestLimits Request;
};

} // namespace irt::server
