// The server's bounds that strangers must not be able to turn against others:
// the head's caps as they are named and its line ends, strict chunked bodies,
// clients that end their sending side, idle connections at the cap, streamed
// update files and the least pace of their readers, registrations counted by
// what they cost, and log-in brakes that slow guessers without locking owners
// out.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "online/HttpClient.h"
#include "online/ShareRecords.h"
#include "platform/AtomicFile.h"
#include "server/AnswerPace.h"
#include "server/ChunkedBody.h"
#include "server/LoginGuard.h"
#include "server/ServerLimits.h"
#include "support/OnlineFixture.h"
#include "support/RawConnection.h"
#include "support/SlowDownload.h"
#include "support/WaitUntil.h"

using namespace irt;
using namespace irt::test;
using Clock = std::chrono::steady_clock;

namespace {

using Raw = RawConnection;

const std::string LastId = "GET /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.1\r\nHost: x\r\n";

std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

std::string readLog(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A registration's head up to its framing (the form comes in the body).
std::string registration(const std::string& framing) {
    return "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n" + framing;
}

} // namespace

TEST_F(OnlineTest, HeadCapsAreWhatTheySayAndEveryRefusalIsLoggedWithItsRequest) {
    serverOptions.LogFile = dir.folder() + "server.log";
    RestartServer();
    auto ask = [&](const std::string& request) {
        Raw c(server->Port(), "127.0.0.21");
        c.send(request);
        return statusLine(c.receive(GenerousWait, "\r\n"));
    };
    // 64 header lines besides the request line: taken; 65: refused.
    std::string head = LastId; // Host is the first
    for (int i = 0; i < 62; ++i) head += "X-" + std::to_string(i) + ": v\r\n";
    EXPECT_EQ(ask(head + "Connection: close\r\n\r\n"), "HTTP/1.1 200 OK");
    EXPECT_EQ(ask(head + "X-Last: v\r\nConnection: close\r\n\r\n"), "HTTP/1.1 400 Bad Request");
    // HTTP/1.0 may leave Host out.
    EXPECT_EQ(ask("GET /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.0\r\n\r\n"), "HTTP/1.1 200 OK");
    // A target longer than the HTTP layer takes, and a method it does not know.
    EXPECT_EQ(ask("GET /update/" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 414 URI Too Long");
    EXPECT_EQ(ask("BREW /update/up.txt HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 501 Not Implemented");
    // A target of 8,000 bytes and a header line of 8,000 bytes are taken; a byte
    // more, or the HTTP layer's 8,192, is refused by the head check.
    auto target = [](size_t size, char fill) { return "/update/" + std::string(size - 8, fill); };
    auto line = [](size_t size) { return "X-Long: " + std::string(size - 8, 'l') + "\r\n"; };
    EXPECT_EQ(ask("GET " + target(8000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 404 Not Found");
    for (size_t size : {8001, 8192})
        EXPECT_EQ(ask("GET " + target(size, 'b') + " HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 414 URI Too Long") << size;
    EXPECT_EQ(ask(LastId + line(8000) + "Connection: close\r\n\r\n"), "HTTP/1.1 200 OK");
    for (size_t size : {8001, 8192})
        EXPECT_EQ(ask(LastId + line(size) + "Connection: close\r\n\r\n"), "HTTP/1.1 400 Bad Request") << size;
    server.reset();
    std::string log = readLog(dir.folder() + "server.log");
    EXPECT_NE(log.find("127.0.0.21 event: refused 400 (too many header lines) GET /teleShare/otherShare.dll/GetShareLastID"),
              std::string::npos) << log;
    EXPECT_NE(log.find("127.0.0.21 event: refused 414 (request target too long) GET /update/aaaa"), std::string::npos)
        << log;
    EXPECT_NE(log.find("127.0.0.21 event: refused 501 (unknown method) BREW /update/up.txt"), std::string::npos) << log;
    // Below the HTTP layer's own limits, so that this check is the one that refuses.
    EXPECT_NE(log.find("127.0.0.21 event: refused 414 (request target too long) GET /update/bbbb"), std::string::npos)
        << log;
    EXPECT_NE(log.find("127.0.0.21 event: refused 400 (header line too long) GET /teleShare/otherShare.dll/"),
              std::string::npos) << log;
    // No line without its address, method or path.
    EXPECT_EQ(log.find("  "), std::string::npos) << log;
}

TEST_F(OnlineTest, AHeadWithLineEndsOtherThanCrlfIsRefusedAtOnceAndLogged) {
    serverOptions.LogFile = dir.folder() + "server.log";
    // Longer than this test waits: only an answer at once reaches the client.
    serverOptions.Limits.IdleTimeout = std::chrono::seconds(120);
    serverOptions.Limits.RequestDeadline = std::chrono::seconds(120);
    RestartServer();
    const std::string line = "GET /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.1";
    const std::string heads[] = {
        line + "\nHost: x\n\n",         // bare LF throughout
        line + "\r\nHost: x\n\r\n",     // in a header line
        line + "\r\nHost: x\r\n\n",     // the blank line
        line + "\rHost: x\r\r",         // bare CR
        line + "\r\nHost: x\r\nX: a\rb\r\n\r\n", // a CR inside a line
    };
    for (const std::string& head : heads) {
        // The client keeps its connection open and waits.
        Raw c(server->Port(), "127.0.0.23");
        c.send(head);
        EXPECT_EQ(statusLine(c.receive(GenerousWait, "\r\n")), "HTTP/1.1 400 Bad Request") << head;
        EXPECT_TRUE(c.closedWithin(GenerousWait)) << head;
    }
    server.reset();
    std::string log = readLog(dir.folder() + "server.log");
    EXPECT_EQ(Occurrences(log, "127.0.0.23 event: refused 400 (line end other than CRLF) GET "
                         "/teleShare/otherShare.dll/GetShareLastID"),
              std::size(heads)) << log;
}

TEST_F(OnlineTest, LawfulChunkedBodiesAreTakenAsSent) {
    serverOptions.Throttle.RegistrationsPerHour = 1000;
    serverOptions.Throttle.RegistrationsPerHourPerNetwork = 1000;
    RestartServer();
    struct Case {
        const char* user;
        std::string body; // the chunked body of "user=NAME&pswd=pw"
    };
    auto form = [](const std::string& user) { return "user=" + user + "&pswd=pw"; };
    const Case cases[] = {
        {"chunk1", server::EncodeChunked(form("chunk1"), 1)},
        {"chunk2", server::EncodeChunked(form("chunk2"), 1000)},
        {"chunk3", "5;name=value;q=\"a b\"\r\nuser=\r\n0000E\r\nchunk3&pswd=pw\r\n0\r\n\r\n"},
        {"chunk4", "b\r\nuser=chunk4\r\n8\r\n&pswd=pw\r\n0\r\nX-Trailer: 1\r\n\r\n"},
        {"chunk5", "13\r\nuser=chunk5&pswd=pw\r\n0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        // The request, then one of its own on the same connection.
        Raw raw(server->Port());
        raw.send(registration("Transfer-Encoding: chunked\r\n\r\n") + c.body + LastId +
                 "Connection: close\r\n\r\n");
        std::string replies = raw.receive(GenerousWait);
        EXPECT_NE(replies.find("Account " + std::string(c.user) + " created."), std::string::npos) << c.user << replies;
        EXPECT_NE(replies.find("\r\n\r\n0"), std::string::npos) << c.user << ": the next request was not answered";
        EXPECT_TRUE(server->Store().CheckAccount(c.user, "pw")) << c.user;
    }
    // The fuzz door reads them the same way.
    std::string raw = registration("Transfer-Encoding: chunked\r\n\r\n") +
                      server::EncodeChunked(form("chunk6"), 3);
    EXPECT_NE(server->HandleRaw(raw).find("Account chunk6 created."), std::string::npos);
    EXPECT_EQ(server->HandleRaw(registration("Transfer-Encoding: chunked\r\n\r\n") + "0x13\r\n" +
                                form("chunk7") + "\r\n0\r\n\r\n")
                  .rfind("HTTP/1.1 400", 0),
              0u);
    EXPECT_FALSE(server->Store().CheckAccount("chunk7", "pw"));
}

TEST_F(OnlineTest, ARequestWithNeitherLengthNorChunksHasNoBody) {
    // One worker, and a deadline longer than the test waits: a worker reading a
    // body that never comes would hold every other client up.
    serverOptions.Limits.Workers = 1;
    serverOptions.Limits.RequestDeadline = std::chrono::seconds(120);
    RestartServer();
    for (const char* method : {"PUT", "PATCH", "DELETE", "OPTIONS", "GET", "HEAD"}) {
        // The client sends the head and then nothing, and keeps its connection.
        Raw held(server->Port());
        held.send(std::string(method) + " /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.1\r\nHost: x\r\n\r\n");
        std::string reply = held.receive(GenerousWait, "\r\n\r\n");
        ASSERT_EQ(reply.rfind("HTTP/1.1 ", 0), 0u) << method << ": no answer";
        EXPECT_EQ(reply.find(" 400 "), std::string::npos) << method << ": " << statusLine(reply);
        Raw other(server->Port());
        other.send(LastId + "Connection: close\r\n\r\n");
        EXPECT_NE(other.receive(GenerousWait).find(" 200 "), std::string::npos) << method;
    }
}

TEST_F(OnlineTest, AChunkedBodyPastTheCapIsRefusedAtOnce) {
    serverOptions.Limits.Request.MaxBodyBytes = 64 * 1024;
    serverOptions.LogFile = dir.folder() + "server.log";
    RestartServer();
    // One chunk of 64 KiB: the cap is reached before the body ends. The client
    // then waits for its answer with the connection open.
    Raw c(server->Port(), "127.0.0.22");
    c.send(registration("Transfer-Encoding: chunked\r\n\r\n") + "10000\r\n" + std::string(65536, 'a') +
           "\r\n0\r\n\r\n");
    std::string reply = c.receive(GenerousWait, "\r\n\r\n");
    EXPECT_EQ(statusLine(reply), "HTTP/1.1 413 Payload Too Large");
    EXPECT_TRUE(c.closedWithin(GenerousWait));
    // So is a body whose length says so.
    Raw d(server->Port(), "127.0.0.22");
    d.send(registration("Content-Length: 65537\r\n\r\n"));
    EXPECT_EQ(statusLine(d.receive(GenerousWait, "\r\n\r\n")), "HTTP/1.1 413 Payload Too Large");
    server.reset();
    std::string log = readLog(dir.folder() + "server.log");
    EXPECT_NE(log.find("127.0.0.22 event: refused 413 (chunked body too large) POST /reg.aspx"), std::string::npos)
        << log;
}

TEST_F(OnlineTest, AClientThatEndsItsSendingSideAfterItsUploadGetsItsAnswer) {
    Bytes upload = BuildShareAUpload(MakeUploadHeader("alice", HostilePassword, "TV", "Sony", "RM-1", 1, ""), B("code"));
    Raw c(server->Port());
    c.send("POST /sharesvr/newKVTServer.dll/UploadIRData HTTP/1.1\r\nHost: x\r\nContent-Length: " +
           std::to_string(upload.size()) + "\r\n\r\n" + std::string(upload.begin(), upload.end()));
    // Allowed by HTTP: the client has sent all it will and waits for the answer.
    c.shutdownSending();
    std::string reply = c.receive(GenerousWait);
    EXPECT_NE(reply.find("ok:1"), std::string::npos) << reply;
    EXPECT_EQ(server->Store().ListShares('A', std::nullopt).size(), 1u);
}

TEST_F(OnlineTest, IdleConnectionsAtTheCapHoldNoWorker) {
    serverOptions.Limits.Workers = 4;
    serverOptions.Limits.MaxConnections = 256;
    serverOptions.Limits.PerAddress = 64;
    serverOptions.Limits.IdleTimeout = std::chrono::seconds(120);
    RestartServer();
    // Every place taken by connections that send nothing, for longer than the
    // test may last.
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 256; ++i)
        idle.push_back(std::make_unique<Raw>(server->Port(), ("127.0.0." + std::to_string(30 + i % 4)).c_str()));
    // Kept-alive clients between requests are idle too.
    Raw kept(server->Port(), "127.0.0.35");
    kept.send(LastId + "\r\n");
    EXPECT_NE(kept.receive(GenerousWait, "\r\n\r\n0").find(" 200 "), std::string::npos);
    // A new client is served at once: no worker waits on an idle connection,
    // and only the oldest idle one made room for it.
    Raw client(server->Port(), "127.0.0.36");
    client.send(LastId + "Connection: close\r\n\r\n");
    std::string reply = client.receive(GenerousWait);
    EXPECT_NE(reply.find(" 200 "), std::string::npos) << statusLine(reply);
    int closed = 0;
    for (auto& c : idle) closed += c->closedWithin(std::chrono::milliseconds(1));
    EXPECT_LE(closed, 2);
    // The kept-alive one still has its connection.
    kept.send(LastId + "Connection: close\r\n\r\n");
    EXPECT_NE(kept.receive(GenerousWait).find(" 200 "), std::string::npos);
}

namespace {

// This process's resident memory in bytes.
size_t residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return size_t(std::atoll(line.c_str() + 6)) * 1024;
    return 0;
}


} // namespace

TEST_F(OnlineTest, UpdateDownloadsAreStreamedFromDiskInBoundedMemory) {
    serverOptions.Limits.RequestDeadline = std::chrono::seconds(60);
    serverOptions.UpdateDownloadsPerAddress = 8; // all from this one address
    RestartServer();
    constexpr size_t FileSize = size_t(48) << 20;
    {
        std::ofstream out(server->UpdateFolder() + "big.bin", std::ios::binary);
        std::string block(1 << 20, 'u');
        for (size_t i = 0; i < FileSize / block.size(); ++i) out.write(block.data(), std::streamsize(block.size()));
    }
    // Eight downloads at once, the process's memory sampled all the while.
    size_t before = residentBytes(), peak = before;
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, residentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::vector<size_t> got(8);
    std::vector<std::thread> clients;
    for (size_t i = 0; i < got.size(); ++i)
        clients.emplace_back([&, i] { got[i] = download(server->Port(), "/update/big.bin"); });
    for (std::thread& t : clients) t.join();
    done = true;
    sampler.join();
    for (size_t n : got) EXPECT_GT(n, FileSize) << "a download was cut short"; // the file and its head
    EXPECT_LT(peak - before, size_t(100) << 20) << "bytes of memory for 8 downloads of 48 MiB";
    // Past the limit of downloads at once, a client is told to come back.
    serverOptions.UpdateDownloads = 0;
    RestartServer();
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "up.txt", B("remoteCount=1\r\n")));
    EXPECT_EQ(HttpRequest(MakeRequest(UpdateBaseURL + "/up.txt")).Status, 503);
}

TEST_F(OnlineTest, AStreamedAnswerLastsAsLongAsItsClientKeepsReading) {
    // A deadline, and a file the slow client below takes far longer to read (it
    // reads at most 128 KiB each 100 ms, 1.25 MiB a second, and the sockets'
    // buffers hold less than 5 MiB). A pause of up to 5 s with no byte taken is
    // still within the deadline, so a client held up by a loaded machine keeps
    // its download.
    serverOptions.Limits.RequestDeadline = std::chrono::seconds(5);
    RestartServer();
    constexpr size_t FileSize = size_t(16) << 20;
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "big.bin", Bytes(FileSize, 'u')));
    const auto pause = std::chrono::milliseconds(100);
    EXPECT_GT(download(server->Port(), "/update/big.bin", 128 * 1024, pause), FileSize)
        << "a moving download was cut short";
    // Past its overall bound even a moving one ends.
    serverOptions.Limits.MaxAnswerTime = std::chrono::milliseconds(500);
    RestartServer();
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "big.bin", Bytes(FileSize, 'u')));
    EXPECT_LT(download(server->Port(), "/update/big.bin", 128 * 1024, pause), FileSize);
}

TEST_F(OnlineTest, ClientsBelowTheLeastPaceGiveTheirDownloadPlacesBack) {
    // Loopback's socket buffers take an answer megabytes at a time, so the
    // least pace is scaled up here: these readers, far below it, still take
    // enough that a write goes on within each deadline, and would keep their
    // places for as long as the file lasts.
    serverOptions.UpdateDownloads = 2;
    serverOptions.Limits.RequestDeadline = std::chrono::seconds(2);
    serverOptions.Limits.MinAnswerBytesPerSecond = size_t(32) << 20;
    RestartServer();
    constexpr size_t FileSize = size_t(64) << 20;
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "big.bin", Bytes(FileSize, 'u')));
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "up.txt", B("remoteCount=1\r\n")));
    // Every download place taken by a client that reads 128 KiB each 100 ms.
    std::vector<std::atomic<size_t>> got(2);
    std::vector<size_t> total(2);
    std::vector<std::thread> slow;
    for (size_t i = 0; i < got.size(); ++i)
        slow.emplace_back([&, i] {
            total[i] = download(server->Port(), "/update/big.bin", 128 * 1024, std::chrono::milliseconds(100), &got[i]);
        });
    EXPECT_TRUE(WaitUntil([&] { return got[0] > 0 && got[1] > 0; }));
    // Their places come back while they still read: a new client gets its file.
    EXPECT_TRUE(WaitUntil([&] { return HttpRequest(MakeRequest(UpdateBaseURL + "/up.txt")).Status == 200; }));
    for (std::thread& t : slow) t.join();
    for (size_t n : total) EXPECT_LT(n, FileSize);
}

TEST_F(OnlineTest, ASteadyReaderAboveTheLeastPaceKeepsItsDownloadThoughItsSocketSeldomHasRoom) {
    // 40 KiB a second, far above the least pace, but far too slow to drain a
    // third of a loopback socket's megabytes of buffer within a deadline: the
    // socket reports no room for many deadlines on end while the client reads
    // all the time. It reads so for four deadlines, then takes the rest.
    serverOptions.LogFile = dir.folder() + "server.log";
    serverOptions.Limits.RequestDeadline = std::chrono::seconds(3);
    RestartServer();
    constexpr size_t FileSize = size_t(16) << 20;
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "big.bin", Bytes(FileSize, 'u')));
    EXPECT_GT(download(server->Port(), "/update/big.bin", 4096, std::chrono::milliseconds(100), nullptr,
                       std::chrono::seconds(12)),
              FileSize)
        << "a steady reader was cut off";
    // A streamed answer is logged with the bytes it sent.
    server.reset();
    EXPECT_NE(readLog(dir.folder() + "server.log").find("GET /update/big.bin 200 " + std::to_string(FileSize) + " "),
              std::string::npos)
        << readLog(dir.folder() + "server.log");
}

TEST_F(OnlineTest, OneAddressHoldsAtMostItsShareOfTheUpdatePlaces) {
    serverOptions.UpdateDownloads = 4;
    serverOptions.UpdateDownloadsPerAddress = 2;
    serverOptions.Limits.RequestDeadline = std::chrono::seconds(60);
    RestartServer();
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "big.bin", Bytes(size_t(64) << 20, 'u')));
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "up.txt", B("remoteCount=1\r\n")));
    auto ask = [&](RawConnection& c, const std::string& name) {
        c.send("GET /update/" + name + " HTTP/1.1\r\nHost: x\r\n\r\n");
        return statusLine(c.receive(GenerousWait, "\r\n\r\n"));
    };
    // One address's downloads that take nothing hold their places.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(server->Port(), "127.0.0.1"));
        ask(*held.back(), "big.bin");
    }
    // The third found no place: the address has its share.
    RawConnection more(server->Port(), "127.0.0.1");
    EXPECT_EQ(ask(more, "up.txt"), "HTTP/1.1 503 Service Unavailable");
    // Other addresses still get theirs.
    for (const char* other : {"127.0.0.2", "127.0.0.3"}) {
        RawConnection c(server->Port(), other);
        EXPECT_EQ(ask(c, "up.txt"), "HTTP/1.1 200 OK") << other;
    }
}

TEST_F(OnlineTest, ACutAnswerIsLoggedWithWhyItEndedAndTheBytesItsClientTook) {
    using namespace std::chrono_literals;
    struct Case {
        const char* why;
        std::chrono::milliseconds deadline, overall;
        size_t leastPace;
        size_t piece;
        std::chrono::milliseconds pause;
        bool hangUp; // the client closes after its first bytes
    };
    // The least pace scaled up as in the test above; readers that take 128 KiB
    // each 100 ms stay above a deadline's stall.
    const Case cases[] = {
        {"pace", 2000ms, 1800000ms, size_t(32) << 20, 128 * 1024, 100ms, false},
        {"stalled", 1000ms, 1800000ms, 0, 64 * 1024, 0ms, false},
        {"time limit", 5000ms, 500ms, 512, 128 * 1024, 100ms, false},
        {"client", 5000ms, 1800000ms, 512, 64 * 1024, 0ms, true},
    };
    constexpr size_t FileSize = size_t(64) << 20;
    for (const Case& c : cases) {
        serverOptions.LogFile = dir.folder() + "cut-" + c.why + ".log";
        serverOptions.Limits.RequestDeadline = c.deadline;
        serverOptions.Limits.MaxAnswerTime = c.overall;
        serverOptions.Limits.MinAnswerBytesPerSecond = c.leastPace;
        RestartServer();
        ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "big.bin", Bytes(FileSize, 'u')));
        size_t got = 0;
        if (std::string(c.why) == "stalled") {
            // Reads its head, then nothing until the server ends the answer.
            RawConnection idle(server->Port());
            idle.send("GET /update/big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
            std::string head = idle.receive(GenerousWait, "\r\n\r\n");
            ASSERT_TRUE(WaitUntil([&] { return readLog(serverOptions.LogFile).find("dropped(") != std::string::npos; }))
                << c.why;
            got = head.size() - head.find("\r\n\r\n") - 4 + idle.receive(GenerousWait).size();
        } else if (c.hangUp) {
            // Takes the head and some of the body, then resets.
            RawConnection gone(server->Port());
            gone.send("GET /update/big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
            std::string first = gone.receiveUntil(GenerousWait, [](const std::string& some) {
                size_t end = some.find("\r\n\r\n");
                return end != std::string::npos && some.size() > end + 4 + 1000;
            });
            got = first.size();
            gone.reset();
        } else {
            got = download(server->Port(), "/update/big.bin", c.piece, c.pause);
        }
        ASSERT_TRUE(WaitUntil([&] { return readLog(serverOptions.LogFile).find("dropped(") != std::string::npos; }))
            << c.why;
        server.reset();
        std::string log = readLog(serverOptions.LogFile);
        size_t at = log.find("GET /update/big.bin dropped(200, " + std::string(c.why) + ") ");
        ASSERT_NE(at, std::string::npos) << c.why << ":\n" << log;
        uint64_t taken = std::stoull(log.substr(log.find(") ", at) + 2));
        // The client took some of the file and got at least that much (the
        // system still sends what was queued after the server closed).
        EXPECT_GT(taken, 0u) << c.why;
        EXPECT_LT(taken, FileSize) << c.why;
        if (!c.hangUp) {
            EXPECT_LE(taken, got) << c.why;
        }
    }
}

TEST_F(OnlineTest, AnUpdateFileAnswersOneRangeOfItselfAsItStillIs) {
    Bytes file(100000);
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i % 251);
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "f.bin", file));
    auto get = [&](const std::string& headers) {
        Raw c(server->Port());
        c.send("GET /update/f.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n");
        return c.receive(GenerousWait);
    };
    auto header = [](const std::string& reply, const std::string& name) {
        size_t at = reply.find("\r\n" + name + ": ");
        if (at == std::string::npos || at > reply.find("\r\n\r\n")) return std::string();
        at += name.size() + 4;
        return reply.substr(at, reply.find("\r\n", at) - at);
    };
    const std::string tag = header(get(""), "ETag");
    ASSERT_FALSE(tag.empty());
    struct Case {
        std::string headers;
        const char* status;
        std::string contentRange;
        size_t from, count;
    };
    const Case cases[] = {
        {"Range: bytes=1000-\r\n", "206", "bytes 1000-99999/100000", 1000, 99000},
        {"Range: bytes=-10\r\n", "206", "bytes 99990-99999/100000", 99990, 10},
        {"Range: bytes=99000-200000\r\n", "206", "bytes 99000-99999/100000", 99000, 1000},
        {"Range: bytes=100000-\r\n", "416", "bytes */100000", 0, 0},
        {"Range: bytes=-0\r\n", "416", "bytes */100000", 0, 0},
        {"Range: bytes=0-9,20-29\r\n", "200", "", 0, 100000},
        {"Range: bytes=10-\r\nIf-Range: " + tag + "\r\n", "206", "bytes 10-99999/100000", 10, 99990},
        {"Range: bytes=10-\r\nIf-Range: \"another\"\r\n", "200", "", 0, 100000},
    };
    for (const Case& c : cases) {
        std::string reply = get(c.headers);
        size_t end = reply.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << c.headers;
        EXPECT_EQ(reply.substr(9, 3), c.status) << c.headers;
        EXPECT_EQ(header(reply, "Content-Range"), c.contentRange) << c.headers;
        EXPECT_EQ(header(reply, "Content-Length"), std::to_string(c.count)) << c.headers;
        EXPECT_EQ(reply.substr(end + 4), std::string(file.begin() + long(c.from), file.begin() + long(c.from + c.count)))
            << c.headers;
    }
}

TEST(AnswerPace, OnlyAClientBelowTheLeastRateForTheTimeTheAnswerWaitsOnItIsCutOff) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        size_t bytes; // taken each step
        std::chrono::milliseconds step;
        std::chrono::milliseconds waiting; // the answer waited on the client, of each 100 ms
        bool ends;                         // within two windows
    };
    const Case cases[] = {
        {"the least rate, a little at a time", 52, 100ms, 100ms, false},
        {"a slow link's bursts", 4096, 5000ms, 100ms, false},
        {"just below the least rate", 48, 100ms, 100ms, true},
        {"a few bytes per deadline", 16, 5000ms, 100ms, true},
        {"nothing taken while the server pauses", 0, 100ms, 0ms, false},
        {"half the least rate, waited on half the time", 26, 100ms, 50ms, false},
        {"below that", 24, 100ms, 50ms, true},
    };
    const auto window = std::chrono::seconds(15);
    for (const Case& c : cases) {
        server::AnswerPace pace(window, 512);
        const auto start = Clock::now();
        uint64_t delivered = 0;
        std::chrono::milliseconds waited{0};
        std::optional<std::chrono::milliseconds> ended;
        for (auto at = 0ms; at <= std::chrono::hours(1) && !ended; at += 100ms) {
            if (at.count() % c.step.count() == 0) delivered += c.bytes;
            if (at.count() > 0) waited += c.waiting;
            if (pace.Judge(start + at, delivered, waited) != server::AnswerPace::TVerdict::Keep) ended = at;
        }
        EXPECT_EQ(ended.has_value(), c.ends) << c.what;
        if (ended) {
            EXPECT_LE(*ended, 2 * window) << c.what;
        }
    }
}

namespace {

// One reader of an answer as the server sees it, stepped 10 ms at a time: its
// receive buffer of Buffer bytes is refilled whole once it has drained to at
// most Refill bytes (a receive window reopens only in large steps, and on
// loopback only when nearly empty), it reads Rate bytes a second of what it
// holds, and the server looks at what it acknowledged every 100 ms or, on a
// loaded machine, up to seconds apart. Returns when the answer was cut, if it
// was within Length.
struct TPacedReader {
    uint64_t Buffer, Refill;
    double Rate;
    std::chrono::milliseconds Window;
    size_t LeastRate;
    bool ReportsWindow; // the server learns the window the reader offers
};

std::optional<std::chrono::milliseconds> cutAfter(const TPacedReader& R, std::mt19937& Rng,
                                                  std::chrono::milliseconds Length) {
    using namespace std::chrono_literals;
    server::AnswerPace pace(R.Window, R.LeastRate);
    const auto start = Clock::now();
    uint64_t held = R.Buffer, acknowledged = R.Buffer, offered = R.Buffer;
    double due = 0; // what the reader would take now
    auto nextLook = 0ms;
    std::uniform_int_distribution<int> gap(0, 99);
    for (auto at = 0ms; at <= Length; at += 10ms) {
        due += R.Rate * 0.01;
        const uint64_t took = std::min<uint64_t>(held, uint64_t(due));
        due -= double(took);
        // Time with nothing to read is made up only up to one step.
        if (took == held) due = std::min(due, R.Rate * 0.01);
        held -= took;
        if (held <= R.Refill) {
            offered = R.Buffer - held;
            acknowledged += offered;
            held = R.Buffer;
        }
        if (at < nextLook) continue;
        // Mostly every 100 ms; one look in a hundred comes up to 3 s late.
        nextLook = at + (gap(Rng) == 0 ? std::chrono::milliseconds(100 + gap(Rng) * 30) : 100ms);
        if (pace.Judge(start + at, acknowledged, at, R.ReportsWindow ? offered : 0) !=
            server::AnswerPace::TVerdict::Keep)
            return at;
    }
    return std::nullopt;
}

} // namespace

TEST(AnswerPace, AReaderAboveTheLeastRateIsNeverCutWhateverItsBufferAndOneBelowItIs) {
    using namespace std::chrono_literals;
    const uint64_t Segment = 1448;
    // Seeds from IRT_PACE_SEEDS (a long run by hand), else a short run.
    const char* env = std::getenv("IRT_PACE_SEEDS");
    const int seeds = env ? std::atoi(env) : 40;
    int steady = 0, slow = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
        std::mt19937 rng{uint32_t(seed)};
        auto pick = [&](uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(rng); };
        TPacedReader r{};
        r.Buffer = pick(4 << 10, 6 << 20);
        r.Window = std::chrono::milliseconds(pick(1000, 15000));
        r.LeastRate = size_t(pick(512, 64 << 10));
        r.ReportsWindow = pick(0, 1) == 1;
        // Just above the least rate, or far above it; a buffer that holds a few
        // steps' reading (else the reader is slower than its rate).
        r.Rate = double(r.LeastRate) * (pick(0, 1) ? 1.02 : double(pick(2, 100)));
        r.Buffer = std::max(r.Buffer, uint64_t(3 * r.Rate * 0.01));
        // Refilled once it has room for a segment (what it holds unread counts
        // only up to a cap, so a buffer of megabytes drained whole between
        // refills would be cut though read steadily).
        r.Refill = r.Buffer - pick(1, std::min<uint64_t>(Segment, r.Buffer / 2));
        const auto length = std::chrono::minutes(10);
        auto cut = cutAfter(r, rng, length);
        EXPECT_FALSE(cut) << "seed " << seed << ": a reader above the least rate was cut at " << cut->count()
                          << " ms (buffer " << r.Buffer << ", refilled at " << r.Refill << ", least rate "
                          << r.LeastRate << ", window " << r.Window.count() << " ms)";
        steady += !cut;
        // Below it: cut once what it held ahead is used up, within two windows more.
        r.Rate = double(r.LeastRate) * double(pick(0, 90)) / 100;
        const double ahead = double(r.Buffer) / (double(r.LeastRate) - r.Rate);
        cut = cutAfter(r, rng, std::chrono::milliseconds(int64_t(ahead * 1000)) + 3 * r.Window + 3s);
        EXPECT_TRUE(cut) << "seed " << seed << ": a reader at " << r.Rate << " bytes a second below the least rate "
                         << r.LeastRate << " kept its answer";
        slow += bool(cut);
    }
    std::printf("steady readers kept: %d of %d; slow readers cut: %d of %d\n", steady, seeds, slow, seeds);
}

namespace {

// Looks every 100 ms at a reader that takes Fast bytes a second for Burst, then
// stops (offering Room all along); returns when the answer was cut, if within
// MaxAnswerTime. Delivered counts from Before (the connection's former answers).
std::optional<std::chrono::milliseconds> stoppedReaderCut(server::AnswerPace& Pace, uint64_t Before, uint64_t Fast,
                                                          std::chrono::milliseconds Burst, uint64_t Room) {
    using namespace std::chrono_literals;
    const auto start = Clock::now();
    uint64_t delivered = Before;
    for (auto at = 0ms; at <= server::TConnectionLimits{}.MaxAnswerTime; at += 100ms) {
        if (at > 0ms && at <= Burst) delivered += Fast / 10;
        if (Pace.Judge(start + at, delivered, at, Room) != server::AnswerPace::TVerdict::Keep) return at;
    }
    return std::nullopt;
}

} // namespace

TEST(AnswerPace, AReaderThatTookMegabytesFastAndThenStoppedIsCutWithinMinutesOnEachAnswer) {
    using namespace std::chrono_literals;
    const server::TConnectionLimits limits;
    const size_t least = limits.MinAnswerBytesPerSecond;
    // What it may hold unread is capped, so it is cut once that is used up.
    const double windows = server::AnswerPace::HeldWindows * std::chrono::duration<double>(limits.RequestDeadline).count();
    const double held = std::max(double(server::AnswerPace::MinHeldCap), double(least) * windows);
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(held / double(least)) + 3 * limits.RequestDeadline);
    ASSERT_LT(bound, 6min);
    server::AnswerPace pace(limits.RequestDeadline, least);
    // 4 MB in two seconds, through a 6 MB window, then nothing.
    auto cut = stoppedReaderCut(pace, 0, 2 << 20, 2s, 6 << 20);
    ASSERT_TRUE(cut) << "a reader that stopped kept its answer for the answer's whole time";
    EXPECT_LE(*cut, bound + 2s);
    // A second answer on the kept connection: what the first one's client took
    // buys it no time, though it stops at once.
    pace.Restart();
    cut = stoppedReaderCut(pace, 64 << 20, 0, 0s, 6 << 20);
    ASSERT_TRUE(cut) << "the second answer kept the first one's pace";
    EXPECT_LE(*cut, bound);
    // Many answers read fast on one connection, each started afresh.
    uint64_t before = 0;
    for (int answer = 0; answer < 5; ++answer) {
        pace.Restart();
        cut = stoppedReaderCut(pace, before, 4 << 20, 1s, 6 << 20);
        ASSERT_TRUE(cut) << "answer " << answer;
        EXPECT_LE(*cut, bound + 1s) << "answer " << answer;
        before += 4 << 20;
    }
}

namespace {

// A registration through the proxy from Address; the page's answer.
std::string registerFrom(const std::string& base, const std::string& user, const std::string& address) {
    THttpRequest r = MakeRequest(base + "/reg.aspx");
    r.Post = true;
    r.Body = B("user=" + user + "&pswd=pw");
    r.Headers = {"X-Real-IP: " + address};
    return HttpRequest(r).Text();
}

// The i-th of 62,500 client addresses, each its own /24 for i < 62,500.
std::string freshAddress(int i) { return "10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".1"; }

} // namespace

TEST_F(OnlineTest, OnlyRegistrationsThatCostCountAndNoNetworkTakesThemAll) {
    serverOptions.BehindProxy = true;
    serverOptions.Throttle.RegistrationsPerHour = 5;
    serverOptions.Throttle.RegistrationsPerHourPerNetwork = 2;
    serverOptions.Throttle.RegistrationsPerHourInAll = 5;
    RestartServer();
    // Attempts that make nothing and hash nothing (a taken name) use up no place.
    for (int i = 1; i <= 10; ++i)
        EXPECT_NE(registerFrom(base, "alice", "198.18." + std::to_string(i) + ".1").find("taken"), std::string::npos);
    EXPECT_NE(registerFrom(base, "newcomer", "192.0.2.7").find("created"), std::string::npos);
    // One network gets no more than its share.
    EXPECT_NE(registerFrom(base, "net1", "203.0.113.1").find("created"), std::string::npos);
    EXPECT_NE(registerFrom(base, "net2", "203.0.113.2").find("created"), std::string::npos);
    EXPECT_NE(registerFrom(base, "net3", "203.0.113.3").find("Too many registrations from your network"),
              std::string::npos);
    EXPECT_NE(registerFrom(base, "v6a", "2001:db8:1:2::1").find("created"), std::string::npos);
    // The limit over all addresses says so.
    EXPECT_NE(registerFrom(base, "last", "198.51.100.1").find("created"), std::string::npos);
    EXPECT_NE(registerFrom(base, "late", "198.51.100.2").find("Registration is closed for now"), std::string::npos);
    EXPECT_FALSE(server->Store().CheckAccount("late", "pw"));
    EXPECT_FALSE(server->Store().CheckAccount("net3", "pw"));
}

TEST(LoginGuard, AnAccountGuessedFromManyAddressesIsBrakedButItsOwnerGetsIn) {
    server::TThrottleLimits limits;
    server::LoginGuard guard(limits);
    auto start = server::LoginGuard::Clock::now();
    const std::string owner = "198.51.100.7";
    guard.SucceededAt("alice", owner, start);
    // Forty addresses guess one account for a minute, each as fast as it may.
    int guesses = 0;
    auto now = start;
    for (; now < start + std::chrono::minutes(1); now += std::chrono::milliseconds(100))
        for (int a = 0; a < 40; ++a) {
            std::string address = "203.0.113." + std::to_string(a + 1);
            if (guard.WaitAt("alice", address, now).count() > 0) continue;
            guard.FailedAt("alice", address, now);
            ++guesses;
        }
    // Without a brake over all addresses: 40 x 11.
    EXPECT_LE(guesses, 20);
    // The owner's address keeps its way in; a stranger's is slowed; another
    // account is not touched.
    EXPECT_EQ(guard.WaitAt("alice", owner, now).count(), 0);
    EXPECT_GT(guard.WaitAt("alice", "192.0.2.1", now).count(), 0);
    EXPECT_EQ(guard.WaitAt("bob", "192.0.2.1", now).count(), 0);
}

TEST(LoginGuard, AnOwnersProvenAddressOutlastsAFloodOfOtherAccountsLogIns) {
    server::TThrottleLimits limits;
    limits.MaxRecords = 64;
    server::LoginGuard guard(limits);
    auto now = server::LoginGuard::Clock::now();
    const std::string owner = "198.51.100.7";
    guard.SucceededAt("alice", owner, now);
    // Someone logs in to his own account from far more fresh addresses than the
    // tables hold, then guesses alice's password from fresh addresses.
    for (int i = 0; i < 5000; ++i) guard.SucceededAt("mallory", freshAddress(i), now);
    for (int i = 1; i <= 15; ++i) guard.FailedAt("alice", "203.0.113." + std::to_string(i), now);
    ASSERT_GT(guard.WaitAt("alice", "192.0.2.1", now).count(), 0);
    EXPECT_EQ(guard.WaitAt("alice", owner, now).count(), 0) << "the owner was pushed out";
    // Each account keeps its newest addresses only.
    for (int i = 1; i <= 15; ++i) guard.FailedAt("mallory", "203.0.113." + std::to_string(i), now);
    EXPECT_GT(guard.WaitAt("mallory", freshAddress(0), now).count(), 0);
    EXPECT_EQ(guard.WaitAt("mallory", freshAddress(4999), now).count(), 0);
}

TEST(LoginGuard, AnIpv6ClientIsCountedByItsSlash64) {
    EXPECT_EQ(server::LoginGuard::AddressKey("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64");
    EXPECT_EQ(server::LoginGuard::AddressKey("2001:db8:1:2:ffff:1:2:3"), "2001:db8:1:2::/64");
    EXPECT_EQ(server::LoginGuard::AddressKey("::ffff:203.0.113.9"), "203.0.113.9");
    EXPECT_EQ(server::LoginGuard::AddressKey("203.0.113.9"), "203.0.113.9");
    EXPECT_EQ(server::LoginGuard::NetworkKey("203.0.113.9"), "203.0.113.0/24");
    EXPECT_EQ(server::LoginGuard::NetworkKey("2001:db8:1:2::1"), "2001:db8:1::/48");
    server::TThrottleLimits limits;
    server::LoginGuard guard(limits);
    auto now = server::LoginGuard::Clock::now();
    // Each guess from a new address of one /64, each at another account.
    for (int i = 0; i < 6; ++i) guard.FailedAt("user" + std::to_string(i), "2001:db8:1:2::" + std::to_string(i + 1), now);
    EXPECT_GT(guard.WaitAt("someone", "2001:db8:1:2:ffff::9", now).count(), 0);
    EXPECT_EQ(guard.WaitAt("someone", "2001:db8:1:3::9", now).count(), 0);
}

TEST(LoginGuard, AFloodOfNewNamesLiftsNoLock) {
    server::TThrottleLimits limits;
    limits.MaxRecords = 64;
    server::LoginGuard guard(limits);
    auto now = server::LoginGuard::Clock::now();
    const std::string guesser = "203.0.113.9";
    for (int i = 0; i < 6; ++i) guard.FailedAt("alice", guesser, now);
    ASSERT_GT(guard.WaitAt("alice", guesser, now).count(), 0);
    // Far more addresses and names than the tables hold.
    for (int i = 0; i < 5000; ++i)
        guard.FailedAt("name" + std::to_string(i), freshAddress(i), now + std::chrono::milliseconds(1));
    EXPECT_GT(guard.WaitAt("alice", guesser, now).count(), 0);
    EXPECT_GT(guard.WaitAt("bob", guesser, now).count(), 0);
}

namespace {

// A log-in through the proxy from Address: "" when accepted, else the refusal.
std::string logInFrom(const std::string& base, const std::string& password, const std::string& address) {
    THttpRequest r = MakeRequest(base + "/sharesvr/newKVTServer.dll/NewChkUser?code=" +
                                 HexEncodeText("user=alice&pswd=" + password));
    r.Headers = {"X-Real-IP: " + address};
    TShareAccountReply reply;
    if (ReadShareAccountReply(HttpRequest(r).Body, reply) == TAccountReplyKind::Accepted) return "";
    return reply.Message.str() + " ";
}

} // namespace

TEST_F(OnlineTest, AnOwnersProvenAddressIsKeptAcrossARestart) {
    serverOptions.BehindProxy = true;
    // A lock that outlasts the checks below however slowly they run.
    serverOptions.Throttle.FirstLock = std::chrono::minutes(10);
    RestartServer();
    const std::string usual = "198.51.100.7";
    ASSERT_EQ(logInFrom(base, HostilePassword, usual), "");
    RestartServer();
    // Guesses from fresh addresses brake the account for strangers, not for her.
    for (int i = 1; i <= 15; ++i) logInFrom(base, "wrong", "203.0.113." + std::to_string(i));
    EXPECT_NE(logInFrom(base, HostilePassword, "192.0.2.1").find("Too many failed log-ins"), std::string::npos);
    EXPECT_EQ(logInFrom(base, HostilePassword, usual), "");
}

TEST_F(OnlineTest, AnOwnerWhoLogsInTwiceADayKeepsHerAddressAcrossARestartAMonthOn) {
    serverOptions.BehindProxy = true;
    serverOptions.Throttle.FirstLock = std::chrono::minutes(10);
    // The server's clock, moved on by the test.
    auto ahead = std::make_shared<std::atomic<int64_t>>(0);
    serverOptions.ClockAhead = [ahead] { return std::chrono::seconds(ahead->load()); };
    RestartServer();
    const std::string usual = "198.51.100.7";
    // Every 12 hours for 31 days: past the 30 days a proven address is kept
    // from its first log-in, though never a day from her last.
    for (auto at = std::chrono::hours(0); at <= std::chrono::hours(31 * 24); at += std::chrono::hours(12)) {
        *ahead = std::chrono::duration_cast<std::chrono::seconds>(at).count();
        ASSERT_EQ(logInFrom(base, HostilePassword, usual), "") << at.count() << " h";
    }
    RestartServer();
    for (int i = 1; i <= 15; ++i) logInFrom(base, "wrong", "203.0.113." + std::to_string(i));
    ASSERT_NE(logInFrom(base, HostilePassword, "192.0.2.1").find("Too many failed log-ins"), std::string::npos);
    EXPECT_EQ(logInFrom(base, HostilePassword, usual), "");
}
