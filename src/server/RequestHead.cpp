#include "server/RequestHead.h"

#include <optional>
#include <vector>

#include "platform/AsciiCase.h"

namespace irt::server {

namespace {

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

bool parseRequestLine(std::string_view line, TRequestHead& h) {
    size_t sp1 = line.find(' ');
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return false;
    std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string_view version = line.substr(sp2 + 1);
    if (method.empty() || target.empty() || target[0] != '/') return false;
    for (char c : method)
        if (c < 'A' || c > 'Z') return false;
    h.Method = method;
    h.Path = target.substr(0, target.find('?'));
    return version == "HTTP/1.1" || version == "HTTP/1.0";
}

TRequestHead refused(TRequestHead h, const char* why) {
    h.Ok = false;
    h.Reason = why;
    return h;
}

} // namespace

size_t HeadLength(std::string_view Bytes) {
    size_t end = Bytes.find("\r\n\r\n");
    return end == std::string_view::npos ? 0 : end + 4;
}

TRequestHead CheckRequestHead(std::string_view Head, const TRequestLimits& Limits) {
    TRequestHead h;
    // The request line first, so that a refusal can name the path.
    size_t first = Head.find("\r\n");
    bool lineOk = first != std::string_view::npos && parseRequestLine(Head.substr(0, first), h);
    if (Head.size() > Limits.MaxHeadBytes) return refused(h, "head too large");
    if (!lineOk) return refused(h, "malformed request line");
    auto all = lines(Head);
    if (!all || all->size() < 2 || !all->back().empty()) return refused(h, "malformed head");
    if (all->size() - 1 > Limits.MaxHeadLines) return refused(h, "too many header lines");
    int lengths = 0, encodings = 0;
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
        for (char c : value)
            if ((unsigned char)c < 0x20 && c != '\t') return refused(h, "control byte in a header");
        if (EqualsNoCaseAscii(name, "Content-Length")) {
            if (++lengths > 1 || !isDigits(value)) return refused(h, "unusable Content-Length");
            length = std::stoull(std::string(value));
        } else if (EqualsNoCaseAscii(name, "Transfer-Encoding")) {
            if (++encodings > 1 || !EqualsNoCaseAscii(value, "chunked")) return refused(h, "unusable Transfer-Encoding");
            chunked = true;
        } else if (EqualsNoCaseAscii(name, "X-Real-IP")) {
            h.RealIp = value;
        }
    }
    if (lengths && encodings) return refused(h, "both Content-Length and Transfer-Encoding");
    bool post = h.Method == "POST";
    if (!post && (length > 0 || chunked)) return refused(h, "a body on a method that takes none");
    if (post && !lengths && !encodings) return refused(h, "POST without a length");
    if (length > Limits.MaxBodyBytes) return refused(h, "body too large");
    h.Ok = true;
    return h;
}

} // namespace irt::server
