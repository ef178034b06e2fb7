#pragma once
// What the system knows of a connected TCP socket's sending side.

#include <cstdint>

namespace irt::server {

// Bytes written to the socket that its peer has not yet acknowledged.
uint64_t UnacknowledgedBytes(int Fd);

// The receive window the peer last offered; 0 when unknown.
uint64_t PeerWindow(int Fd);

} // namespace irt::server
