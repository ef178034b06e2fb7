#pragma once
// The head of a request checked before the HTTP layer reads any of it: a head
// that two readers could frame differently (a proxy in front and this server)
// is refused, so that no bytes of one request are ever taken for another.
// Refused: a head past its byte cap or with more header lines than its cap (the
// request line and the closing blank line not counted), a line not ending in
// CRLF (also one ending in a bare LF, which RFC 9112 lets a reader take as a
// line end: a proxy in front might frame it otherwise), a folded, malformed or
// too long header line, a request target with bytes RFC 9112 does not allow
// (414 when it is too long; both caps lie below the HTTP layer's own, so that
// it never refuses first), a method the HTTP layer does not know (501), a
// missing (HTTP/1.1) or doubled Host, a Content-Length that is not plain digits
// or comes twice, a Transfer-Encoding other than one plain "chunked", beside a
// Content-Length or in HTTP/1.0, a body on a method that takes none, a POST
// without a length, and a body past the cap (413).

#include <cstddef>
#include <string>
#include <string_view>

#include "server/ServerLimits.h"

namespace irt::server {

struct TRequestHead {
    bool Ok = false;
    int Status = 400;          // the refusal's status
    std::string Reason;        // why it was refused
    std::string Method, Path;  // as far as they could be read (Path without its query)
    std::string RealIp;        // the "X-Real-IP" header, when there is one
    bool Chunked = false;      // the body comes in chunks
    // A method the HTTP layer reads a body for, with neither a length nor
    // chunks: no body (RFC 9112 section 6.3), whatever the layer would make of it.
    bool Unframed = false;
};

// The length of the head in Bytes with its blank line; 0 while it is not whole.
// A line end other than CRLF (a bare LF, or a CR followed by anything but LF)
// ends the head there, so that it is refused at once rather than waited on.
size_t HeadLength(std::string_view Bytes);

TRequestHead CheckRequestHead(std::string_view Head, const TRequestLimits& Limits);

// An accepted request's head with a Content-Length of Length in place of its
// Transfer-Encoding line (for a body read out of its chunks, or none).
std::string HeadWithLength(std::string_view Head, size_t Length);

} // namespace irt::server
