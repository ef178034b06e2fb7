#pragma once
// A chunked request body read strictly, before the HTTP layer sees the request:
// chunk sizes are plain hexadecimal digits (no sign, prefix or space), an
// extension is ";name" or ";name=value" of token characters (or a quoted
// value), chunk data ends in CRLF, trailer lines are header lines, and the body
// ends at its blank line. Anything else is a framing error, after which the
// connection must not be read further: a lenient reader would take what
// follows a broken body for a request of its own.

#include <cstddef>
#include <string>
#include <string_view>

namespace irt::server {

class ChunkedBody {
public:
    // MaxSent caps the bytes as sent (framing included), and so the body.
    explicit ChunkedBody(size_t MaxSent) : maxSent_(MaxSent) {}

    // Takes the bytes that follow the ones taken before; how many of them belong
    // to the body (fewer than In holds once it has ended).
    size_t Feed(std::string_view In);

    bool Done() const { return state_ == State::Done; }
    bool Failed() const { return state_ == State::Failed; }
    // Failed because the cap was reached before the body's end.
    bool TooLarge() const { return tooLarge_; }
    const char* Why() const { return why_; }
    // The body's data, once Done.
    const std::string& Body() const { return body_; }
    // The bytes taken, framing included.
    size_t Sent() const { return sent_; }

private:
    enum class State { Size, Data, DataEnd, Trailer, Done, Failed };
    size_t fail(const char* Why, size_t Used);
    bool sizeLine(std::string_view Line);
    // Takes a line ending in CRLF into line_; true once it is whole.
    bool takeLine(std::string_view In, size_t& Used);

    size_t maxSent_;
    State state_ = State::Size;
    const char* why_ = "";
    std::string line_;
    std::string body_;
    size_t left_ = 0; // data bytes of the current chunk still to come
    size_t sent_ = 0;
    size_t trailers_ = 0;
    bool tooLarge_ = false;
};

// Chunked framing of Body: one chunk of each given size in turn (the rest in
// one), then the last chunk (what a lawful client might send).
std::string EncodeChunked(std::string_view Body, size_t ChunkSize);

} // namespace irt::server
