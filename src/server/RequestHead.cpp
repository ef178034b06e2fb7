#include "server/RequestHead.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/AsciiCase.h"

namespace irt::server {

namespace {

// Below what the HTTP layer takes (a request line or a header line of 8,192
// bytes with its CRLF; past that it answers 414 or 400 without the client's
// address), so that these are refused here first.
constexpr size_t MaxTargetBytes = 8000;
constexpr size_t MaxFieldBytes = 8000;

bool isToken(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isDigits(std::string_view s) {
    if (s.empty() || s.size() > 15) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Splits the head into its lines, each of which must end in CRLF and hold no
// other CR, LF or NUL; nullopt when one does not.
std::optional<std::vector<std::string_view>> lines(std::string_view head) {
    std::vector<std::string_view> out;
    while (!head.empty()) {
        size_t end = head.find("\r\n");
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = head.substr(0, end);
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return std::nullopt;
        out.push_back(line);
        head.remove_prefix(end + 2);
    }
    return out;
}

// A LF without its CR, or a CR without its LF.
bool bareLineEnd(std::string_view head) {
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return true;
        if (head[i] == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')) return true;
    }
    return false;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// An origin-form target: "/" path ["?" query] of pchar, "/" and "?", with every
// "%" followed by two hexadecimal digits.
bool lawfulTarget(std::string_view t) {
    static constexpr std::string_view others = "-._~!$&'()*+,;=:@/?";
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     others.find(c) != std::string_view::npos;
        if (plain) continue;
        if (c != '%' || i + 2 >= t.size() || !isHex(t[i + 1]) || !isHex(t[i + 2])) return false;
        i += 2;
    }
    return true;
}

// A Host value: a name, an address or a bracketed IPv6 literal, with a port.
bool lawfulHost(std::string_view v) {
    static constexpr std::string_view others = "-._~!$&'()*+,;=:[]%";
    for (char c : v)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              others.find(c) != std::string_view::npos))
            return false;
    return true;
}

bool knownMethod(std::string_view m) {
    for (std::string_view known : {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"})
        if (m == known) return true;
    return false;
}

TRequestHead refused(TRequestHead h, const char* why, int status = 400) {
    h.Ok = false;
    h.Status = status;
    h.Reason = why;
    return h;
}

// The request line; Why set when it is refused.
TRequestHead parseRequestLine(std::string_view line, bool& http10, const char*& why, int& status) {
    TRequestHead h;
    why = "malformed request line";
    status = 400;
    size_t sp1 = line.find(' ');
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return h;
    std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string_view version = line.substr(sp2 + 1);
    if (method.empty() || target.empty() || target[0] != '/') return h;
    for (char c : method)
        if (c < 'A' || c > 'Z') return h;
    h.Method = method;
    h.Path = target.substr(0, std::min(target.find('?'), MaxTargetBytes));
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return h;
    http10 = version == "HTTP/1.0";
    if (!lawfulTarget(target)) {
        why = "bad byte in the request target";
    } else if (target.size() > MaxTargetBytes) {
        why = "request target too long";
        status = 414;
    } else if (!knownMethod(method)) {
        why = "unknown method";
        status = 501;
    } else {
        why = nullptr;
    }
    return h;
}

} // namespace

size_t HeadLength(std::string_view Bytes) {
    for (size_t i = 0; i < Bytes.size(); ++i) {
        if (Bytes[i] == '\n') return i + 1; // a bare LF
        if (Bytes[i] != '\r') continue;
        if (i + 1 == Bytes.size()) return 0; // its LF may still come
        if (Bytes[i + 1] != '\n') return i + 1; // a bare CR
        ++i;
        if (i >= 3 && Bytes.substr(i - 3, 4) == "\r\n\r\n") return i + 1;
    }
    return 0;
}

TRequestHead CheckRequestHead(std::string_view Head, const TRequestLimits& Limits) {
    // The request line first, so that a refusal can name the path (also when
    // it ends in a bare LF or CR).
    size_t first = Head.find_first_of("\r\n");
    bool http10 = false;
    const char* why = "malformed request line";
    int status = 400;
    TRequestHead h = first == std::string_view::npos ? TRequestHead{}
                                                      : parseRequestLine(Head.substr(0, first), http10, why, status);
    if (Head.size() > Limits.MaxHeadBytes) return refused(h, "head too large");
    if (why) return refused(h, why, status);
    if (bareLineEnd(Head)) return refused(h, "line end other than CRLF");
    auto all = lines(Head);
    if (!all || all->size() < 2 || !all->back().empty()) return refused(h, "malformed head");
    // The request line and the closing blank line are not header lines.
    if (all->size() - 2 > Limits.MaxHeadLines) return refused(h, "too many header lines");
    int lengths = 0, encodings = 0, hosts = 0;
    unsigned long long length = 0;
    bool chunked = false;
    for (size_t i = 1; i + 1 < all->size(); ++i) {
        std::string_view line = (*all)[i];
        size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return refused(h, "malformed header line");
        std::string_view name = line.substr(0, colon);
        for (char c : name)
            if (!isToken(c)) return refused(h, "malformed header name");
        std::string_view value = trimmed(line.substr(colon + 1));
        if (line.size() > MaxFieldBytes) return refused(h, "header line too long");
        for (char c : value)
            if (((unsigned char)c < 0x20 && c != '\t') || c == 0x7F) return refused(h, "control byte in a header");
        if (EqualsNoCaseAscii(name, "Content-Length")) {
            if (++lengths > 1 || !isDigits(value)) return refused(h, "unusable Content-Length");
            length = std::stoull(std::string(value));
        } else if (EqualsNoCaseAscii(name, "Transfer-Encoding")) {
            if (++encodings > 1 || !EqualsNoCaseAscii(value, "chunked")) return refused(h, "unusable Transfer-Encoding");
            chunked = true;
        } else if (EqualsNoCaseAscii(name, "Host")) {
            if (++hosts > 1 || !lawfulHost(value)) return refused(h, "unusable Host");
        } else if (EqualsNoCaseAscii(name, "X-Real-IP")) {
            h.RealIp = value;
        }
    }
    if (!hosts && !http10) return refused(h, "no Host");
    if (encodings && http10) return refused(h, "Transfer-Encoding in HTTP/1.0");
    if (lengths && encodings) return refused(h, "both Content-Length and Transfer-Encoding");
    bool post = h.Method == "POST";
    if (!post && (length > 0 || chunked)) return refused(h, "a body on a method that takes none");
    if (post && !lengths && !encodings) return refused(h, "POST without a length");
    if (length > Limits.MaxBodyBytes) return refused(h, "body too large", 413);
    h.Ok = true;
    h.Chunked = chunked;
    // Only where the HTTP layer would wait for a body: GET and HEAD go as they came.
    const bool takesBody = h.Method == "PUT" || h.Method == "PATCH" || h.Method == "DELETE";
    h.Unframed = takesBody && !lengths && !encodings;
    return h;
}

std::string HeadWithLength(std::string_view Head, size_t Length) {
    std::string out;
    while (!Head.empty()) {
        size_t end = Head.find("\r\n");
        if (end == std::string_view::npos) break;
        std::string_view line = Head.substr(0, end + 2);
        Head.remove_prefix(end + 2);
        if (line == "\r\n") out += "Content-Length: " + std::to_string(Length) + "\r\n";
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && EqualsNoCaseAscii(line.substr(0, colon), "Transfer-Encoding")) continue;
        out += line;
    }
    return out;
}

} // namespace irt::server
