/*
 * Writes timestamped lines to standard error or to a file it appends to. Access and Event pass
 * each outside part through Clean to build one line, and hand it to line, which stamps it in UTC,
 * writes it under one mutex so lines from different workers never interleave, and flushes it.
 */
#include "server/ServerLog.h"

#include <cinttypes>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace irt::server {

ServerLog::ServerLog(const std::string& File) {
    if (File.empty()) {
        out_ = stderr;
        return;
    }
    // A new file gets owner-only rights, and O_APPEND puts every write at the end of the file.
    int fd = ::open(File.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    out_ = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!out_) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot open the log file " + File);
    }
    // Set only for a file opened here, so the destructor never closes standard error.
    own_ = true;
}

ServerLog::~ServerLog() {
    if (own_) std::fclose(out_);
}

std::string ServerLog::Clean(const std::string& Text, size_t MaxLength) {
    std::string out;
    for (char c : Text) {
        // The cut happens only when text remains: with MaxLength 3, "abcd" gives "abc...", but
        // "abc" stays "abc".
        if (out.size() >= MaxLength) {
            out += "...";
            break;
        }
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return out;
}

void ServerLog::line(const std::string& Text) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::lock_guard lock(mutex_);
    std::fprintf(out_, "%s %s\n", stamp, Text.c_str());
    std::fflush(out_);
}

void ServerLog::Access(const std::string& Address, const std::string& Method, const std::string& Path, int Status,
                       uint64_t Bytes, double Milliseconds, bool Delivered, const std::string& EndedBy) {
    char tail[80];
    std::snprintf(tail, sizeof tail, " %" PRIu64 " %.1fms", Bytes, Milliseconds);
    std::string status = Delivered ? std::to_string(Status)
                                   : "dropped(" + std::to_string(Status) + ", " +
                                         (EndedBy.empty() ? std::string("unknown") : Clean(EndedBy, 32)) + ")";
    line(Clean(Address, 64) + " " + Clean(Method, 16) + " " + Clean(Path) + " " + status + tail);
}

void ServerLog::Event(const std::string& Address, const std::string& Text) {
    line(Clean(Address, 64) + " event: " + Clean(Text));
}

} // namespace irt::server
