// A server's reply from outside, whole as it comes on the wire (status line,
// headers, lengths, chunked or not, body), read by the program's HTTP client:
// a reply it calls good is a 2xx one within the cap on its size. An input of
// odd length asks that a cut answer be kept (as update downloads do): such an
// answer is never good and holds no more than the cap. A partial answer's range
// is read as a download's resume reads it, and the reply taken as a download's
// answer keeps no more than the cap and asks for no longer a wait than allowed.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <thread>

#include "FuzzSupport.h"
#include "online/HttpClient.h"
#include "online/ResumableDownload.h"
#include "support/LoopbackListener.h"

namespace {

// A loopback listener that answers one connection with the input's bytes.
struct Listener {
    int port = 0;
    int fd = irt::test::ListenOnLoopback(port);
    Listener() {
        if (fd < 0) std::abort();
    }
};

void answer(int listenFd, std::string reply) {
    int c = ::accept(listenFd, nullptr, nullptr);
    if (c < 0) return;
    char request[4096];
    (void)::recv(c, request, sizeof request, 0); // the request's head fits
    size_t at = 0;
    while (at < reply.size()) {
        ssize_t n = ::send(c, reply.data() + at, reply.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += size_t(n);
    }
    ::close(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static Listener listener;
    std::thread server(answer, listener.fd, std::string(reinterpret_cast<const char*>(Data), Size));
    irt::THttpRequest request;
    request.Url = "http://127.0.0.1:" + std::to_string(listener.port) + "/sharesvr/newKVTServer.dll/GetShareList";
    request.ConnectTimeoutMs = 2000;
    request.StallTimeoutMs = 2000;
    request.MaxReplyBytes = 4096;
    // The input's length decides, so that the seeds stay replies as they are.
    request.KeepCut = Size % 2 == 1;
    irt::THttpReply reply = irt::HttpRequest(request);
    server.join();
    if (reply.Ok) {
        FUZZ_CHECK(reply.Status >= 200 && reply.Status < 300);
        FUZZ_CHECK(reply.Body.size() <= request.MaxReplyBytes);
    }
    if (reply.Cut) {
        FUZZ_CHECK(request.KeepCut && !reply.Ok && !reply.Cancelled);
        FUZZ_CHECK(reply.Status >= 200 && reply.Status < 300);
        FUZZ_CHECK(!reply.Body.empty() && reply.Body.size() <= request.MaxReplyBytes);
    }
    if (auto range = irt::ParseContentRange(reply.Header("Content-Range")))
        FUZZ_CHECK(range->First <= range->Last && range->Last < range->Total);
    irt::ResumableDownload download(request.MaxReplyBytes);
    for (int i = 0; i < 2; ++i) {
        const auto step = download.Step(reply);
        FUZZ_CHECK(download.WaitTime() <= irt::MaxRetryWait);
        FUZZ_CHECK(download.Have() <= request.MaxReplyBytes);
        if (step == irt::ResumableDownload::TStep::Done || step == irt::ResumableDownload::TStep::Failed) break;
    }
    FUZZ_CHECK(reply.Error.find("newKVTServer") == std::string::npos); // error texts never carry the address
    return 0;
}
