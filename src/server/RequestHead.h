#pragma once
// The head of a request checked before the HTTP layer reads any of it: a head
// that two readers could frame differently (a proxy in front and this server)
// is refused, so that no bytes of one request are ever taken for another.
// Refused: a head past its byte or line cap, a line not ending in CRLF, a folded
// or malformed header line, a Content-Length that is not plain digits or comes
// twice, a Transfer-Encoding other than one plain "chunked" or beside a
// Content-Length, a body on a method that takes none, a POST without a length,
// and a body past the cap.

#include <cstddef>
#include <string>
#include <string_view>

#include "server/ServerLimits.h"

namespace irt::server {

struct TRequestHead {
    bool Ok = false;
    std::string Reason;        // why it was refused
    std::string Method, Path;  // as far as they could be read (Path without its query)
    std::string RealIp;        // the "X-Real-IP" header, when there is one
};

// The length of the head in Bytes with its blank line; 0 while it is not whole.
size_t HeadLength(std::string_view Bytes);

TRequestHead CheckRequestHead(std::string_view Head, const TRequestLimits& Limits);

} // namespace irt::server
