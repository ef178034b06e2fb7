#include "server/SocketQueue.h"

// The kernel's own tcp_info: the C library's copy lacks the peer's window.
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

namespace irt::server {

uint64_t UnacknowledgedBytes(int Fd) {
    int queued = 0;
    if (::ioctl(Fd, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return uint64_t(queued);
}

uint64_t PeerWindow(int Fd) {
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(Fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
        return 0;
    return info.tcpi_snd_wnd;
}

} // namespace irt::server
