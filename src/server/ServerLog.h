#pragma once
// The server's record: one access line per request (method, path without its
// query, status, size, time; never a query string or a password) and event lines
// for failed log-ins, registrations, uploads, deletes and storage errors. To
// standard error, or appended to a file private to the server's user.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace irt::server {

class ServerLog {
public:
    // Empty File: standard error. Throws std::runtime_error when it cannot open.
    explicit ServerLog(const std::string& File);
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Bytes: the answer's body bytes. Delivered: whether the answer reached the
    // client's socket; one that did not is logged as dropped with why it ended
    // (EndedBy), whatever its status was to be, and Bytes are those its client took.
    void Access(const std::string& Address, const std::string& Method, const std::string& Path, int Status,
                uint64_t Bytes, double Milliseconds, bool Delivered = true, const std::string& EndedBy = "");
    void Event(const std::string& Address, const std::string& Text);

    // Printable ASCII only, cut to MaxLength: a logged name or path cannot forge
    // a line of its own.
    static std::string Clean(const std::string& Text, size_t MaxLength = 200);

private:
    void line(const std::string& Text);
    std::FILE* out_ = nullptr;
    bool own_ = false;
    std::mutex mutex_;
};

} // namespace irt::server
