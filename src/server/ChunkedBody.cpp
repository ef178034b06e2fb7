/*
 * Reads a chunked body across any number of Feed calls, each given the bytes after those already
 * used, with a small state machine: Size, Data and DataEnd alternate per chunk, and Trailer
 * follows the zero-size chunk until a blank line gives Done. Every line except chunk data is
 * gathered into line_ by takeLine, checked for its CRLF ending, then handled by state. Any error
 * moves to Failed through fail, which also counts the bytes used. EncodeChunked produces the
 * framing this reader accepts.
 */
#include "server/ChunkedBody.h"

#include <algorithm>

namespace irt::server {

namespace {

// takeLine hands back a line as soon as it exceeds this, so the line's last byte is not '\n' and
// the CRLF check in Feed fails it.
constexpr size_t MaxLine = 4096;
constexpr size_t MaxTrailers = 16;
// Eight digits allow at most 0xFFFFFFFF, so the size cannot overflow size_t; leading zeros count
// toward the eight.
constexpr size_t MaxSizeDigits = 8;

bool isToken(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes a run of token characters from the front of S; false when there is none.
bool takeToken(std::string_view& s) {
    size_t n = 0;
    while (n < s.size() && isToken(s[n])) ++n;
    s.remove_prefix(n);
    return n > 0;
}

// A quoted value: no control bytes, backslash escapes of visible bytes.
bool takeQuoted(std::string_view& s) {
    if (s.empty() || s[0] != '"') return false;
    for (size_t i = 1; i < s.size(); ++i) {
        unsigned char c = (unsigned char)s[i];
        // Reaching the end of s without a closing quote returns false at the end of the loop.
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') ++i;
        else if (c < 0x20 && c != '\t') return false;
        if (i < s.size() && (unsigned char)s[i] == 0x7F) return false;
    }
    return false;
}

// Extensions after a chunk size: each ";name" or ";name=value".
bool extensions(std::string_view s) {
    while (!s.empty()) {
        if (s[0] != ';') return false;
        s.remove_prefix(1);
        if (!takeToken(s)) return false;
        // A name without '=' is complete; the next loop pass then requires a ';'.
        if (s.empty() || s[0] != '=') continue;
        s.remove_prefix(1);
        if (!takeToken(s) && !takeQuoted(s)) return false;
    }
    return true;
}

bool headerLine(std::string_view line) {
    size_t colon = line.find(':');
    // A colon at position 0 means an empty field name.
    if (colon == 0 || colon == std::string_view::npos) return false;
    for (char c : line.substr(0, colon))
        if (!isToken(c)) return false;
    for (char c : line.substr(colon + 1))
        if (((unsigned char)c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

} // namespace

size_t ChunkedBody::fail(const char* Why, size_t Used) {
    state_ = State::Failed;
    why_ = Why;
    sent_ += Used;
    return Used;
}

bool ChunkedBody::takeLine(std::string_view In, size_t& Used) {
    while (Used < In.size()) {
        char c = In[Used++];
        line_ += c;
        if (c == '\n') return true;
        if (line_.size() > MaxLine) return true;
    }
    return false;
}

bool ChunkedBody::sizeLine(std::string_view Line) {
    size_t digits = 0;
    size_t size = 0;
    while (digits < Line.size() && hexValue(Line[digits]) >= 0) {
        // A ninth digit fails before it is added into size.
        if (digits == MaxSizeDigits) return false;
        size = size * 16 + size_t(hexValue(Line[digits]));
        ++digits;
    }
    if (digits == 0 || !extensions(Line.substr(digits))) return false;
    left_ = size;
    return true;
}

size_t ChunkedBody::Feed(std::string_view In) {
    size_t used = 0;
    // Bytes past the cap are never looked at: a body that has not ended by
    // then is too large, however it would go on.
    bool capped = In.size() >= maxSent_ - sent_;
    In = In.substr(0, maxSent_ - sent_);
    while (used < In.size() && state_ != State::Done && state_ != State::Failed) {
        if (state_ == State::Data) {
            size_t n = std::min(left_, In.size() - used);
            body_.append(In.data() + used, n);
            used += n;
            left_ -= n;
            if (left_ == 0) state_ = State::DataEnd;
            continue;
        }
        if (!takeLine(In, used)) break;
        std::string_view line = line_;
        if (line.size() < 2 || line.substr(line.size() - 2) != "\r\n" ||
            line.substr(0, line.size() - 2).find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
            return fail("chunk line not ending in CRLF", used);
        }
        line.remove_suffix(2);
        if (state_ == State::Size) {
            if (!sizeLine(line)) {
                return fail("malformed chunk size", used);
            }
            // A zero-size chunk is the last one; trailer lines follow it.
            state_ = left_ == 0 ? State::Trailer : State::Data;
        } else if (state_ == State::DataEnd) {
            if (!line.empty()) {
                return fail("chunk data not followed by CRLF", used);
            }
            state_ = State::Size;
        } else if (line.empty()) {
            state_ = State::Done;
        } else if (++trailers_ > MaxTrailers || !headerLine(line)) {
            return fail("malformed trailer", used);
        }
        line_.clear();
    }
    // The check needs every capped byte used: a body that reached Done within them is not too
    // large.
    if (capped && used == In.size() && state_ != State::Done && state_ != State::Failed) {
        tooLarge_ = true;
        return fail("chunked body too large", used);
    }
    // fail adds its own count, so this runs only on the paths that do not fail.
    sent_ += used;
    return used;
}

std::string EncodeChunked(std::string_view Body, size_t ChunkSize) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    ChunkSize = std::max<size_t>(ChunkSize, 1);
    while (!Body.empty()) {
        size_t n = std::min(ChunkSize, Body.size());
        std::string size;
        // Hex digits are prepended, so they come out most significant first, e.g. 300 gives "12c";
        // n is at least 1, so the string is never empty.
        for (size_t v = n; v; v /= 16) size.insert(size.begin(), digits[v % 16]);
        out += size + "\r\n";
        out.append(Body.substr(0, n));
        out += "\r\n";
        Body.remove_prefix(n);
    }
    // An empty Body yields only the last chunk and the blank line.
    return out + "0\r\n\r\n";
}

} // namespace irt::server
