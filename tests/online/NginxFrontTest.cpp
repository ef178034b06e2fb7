// The shipped nginx site in front of our server, for real: nginx on loopback
// with a throw-away certificate, the server behind it, and the program's client
// library talking https to it, also while slow clients hold connections.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "support/NginxSite.h"
#include "support/OnlineFixture.h"
#include "support/RawConnection.h"
#include "support/SlowDownload.h"
#include "support/WaitUntil.h"
#include "online/HttpClient.h"
#include "online/OnlineSettings.h"
#include "online/ShareRecords.h"
#include "online/SoapEnvelope.h"
#include "online/UpdateRun.h"
#include "platform/AtomicFile.h"

using namespace irt;
using namespace irt::test;
using Clock = std::chrono::steady_clock;

namespace {

class NginxFront : public OnlineTest {
protected:
    void SetUp() override {
        if (::access(NginxProgram, X_OK) != 0) GTEST_SKIP() << "nginx is not installed (scripts/setup installs it)";
        serverOptions.BehindProxy = true;
        serverOptions.Limits.Workers = 4; // slow clients must not reach these
        serverOptions.LogFile = dir.folder() + "server.log";
        configure();
        OnlineTest::SetUp();
        std::string deploy = std::string(IRT_TESTS_DIR) + "/../deploy/", error;
        ASSERT_TRUE(site.Start(dir.folder() + "nginx/", deploy + "irshare-server.nginx.conf",
                               deploy + "irshare-log-format.nginx.conf", server->Port(),
                               [this](std::string& text) {
                                   // The site serves the server's own update folder.
                                   ReplaceAll(text, "/srv/irshare/update/", server->UpdateFolder());
                                   editSite(text);
                               },
                               error))
            << error;
        tlsPort = site.tlsPort;
        plainPort = site.plainPort;
        clearPort = site.clearPort;
        SetHttpsAuthorityFile(site.folder + "cert.pem");
        WebServerURL = "https://127.0.0.1:" + std::to_string(tlsPort);
        WebServiceURL = WebServerURL + "/WebService.asmx";
        UpdateBaseURL = WebServerURL + "/update";
        RequestTimeoutMs = GenerousWaitMs;
    }
    void TearDown() override {
        SetHttpsAuthorityFile("");
        site.Stop();
        OnlineTest::TearDown();
    }
    // nginx writes its logs on its own time: stopping it writes them all.
    void stopSite() { site.Stop(); }
    // Changes the server's options before it starts.
    virtual void configure() {}
    // Changes the site before nginx starts.
    virtual void editSite(std::string&) {}

    // Every log file nginx wrote, as one text.
    std::string nginxLogs() {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(dir.folder() + "nginx"))
            if (entry.path().extension() == ".log") all += ReadText(entry.path().string());
        return all;
    }
    std::string serverLog() { return ReadText(dir.folder() + "server.log"); }

    NginxSite site;
    int tlsPort = 0, plainPort = 0, clearPort = 0;
};

// A site that waits for a slow client's head for longer than any test waits, so
// that a request held up behind slow clients fails rather than comes late.
class NginxFrontPatient : public NginxFront {
protected:
    void editSite(std::string& site) override {
        ReplaceAll(site, "client_header_timeout 10s;", "client_header_timeout 600s;");
    }
};

} // namespace

TEST_F(NginxFrontPatient, TheClientLibraryWorksOverHttpsWhileSlowClientsWait) {
    // Slow clients, more than the server has workers: each sends the first bytes
    // of a TLS handshake or of a request, and then nothing.
    std::vector<int> slow;
    for (int i = 0; i < 16; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(i % 2 ? plainPort : tlsPort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        if (i % 2) ::send(fd, "GET / HT", 8, MSG_NOSIGNAL);
        else ::send(fd, "\x16\x03\x01", 3, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    LogInAlice();
    std::string message;
    ASSERT_TRUE(UploadShareFile(B("over https"), "TV", "Sony", "RM-1", 1, "", "0", message)) << message;
    EXPECT_EQ(ShareUserScore, 1);
    ASSERT_TRUE(CheckTeleUser("admin7", "s3cret&gtype=0", message)) << message;
    ASSERT_TRUE(UploadTeleShareFile(B("code"), TeleAdminName, TeleAdminPassword, 3, "", "RM-1", "Sony", "TV", message))
        << message;
    EXPECT_EQ(GetShareLastId(), 2);
    ASSERT_TRUE(DeleteTeleShare(2, message)) << message;
    // The plain port only sends clients over to https.
    THttpRequest plain = MakeRequest("http://127.0.0.1:" + std::to_string(plainPort) + "/reg.aspx");
    THttpReply moved = HttpRequest(plain);
    EXPECT_EQ(moved.Status, 301);
    for (int fd : slow) ::close(fd);

    // The server saw the client's own address, and nginx's log keeps no query.
    std::string access = ReadText(dir.folder() + "nginx/access.log");
    EXPECT_NE(access.find("/sharesvr/newKVTServer.dll/NewChkUser"), std::string::npos) << access;
    EXPECT_EQ(access.find("code="), std::string::npos);
    EXPECT_EQ(access.find("pswd"), std::string::npos);
}

TEST_F(NginxFront, LogInPathsAreRateLimited) {
    // Sent all at once, so that the burst passes nginx's allowance however long
    // the server takes over each answer (a sanitizer build on a loaded machine).
    const std::string url = WebServerURL + "/sharesvr/newKVTServer.dll/NewChkUser?code=" +
                            HexEncodeText("user=alice&pswd=" + HostilePassword);
    std::atomic<int> limited{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 40; ++i)
        clients.emplace_back([&] {
            if (HttpRequest(MakeRequest(url)).Status == 429) ++limited;
        });
    for (std::thread& t : clients) t.join();
    EXPECT_GT(limited.load(), 0); // 429 from nginx before the server is asked
    // Other paths are not.
    for (int i = 0; i < 20; ++i) EXPECT_GE(GetShareLastId(), 0);
}

namespace {

// The CPU time this process has used, the server's threads included.
double processCpuSeconds() {
    std::string stat = ReadText("/proc/self/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

const std::string LastIdRequest = "GET /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.1\r\n";

} // namespace

TEST_F(NginxFront, ASmuggledRequestNeverRunsAndEveryClientGetsItsOwnAnswer) {
    // nginx passes the head on as: the request line, Host, X-Real-IP, then the
    // client's own headers. A head longer than the server takes is padded so
    // that a request of its own starts where the server's cap cuts it, give or
    // take a few bytes.
    const std::string forwarded = LastIdRequest + "Host: 127.0.0.1\r\nX-Real-IP: 127.0.0.1\r\n";
    for (int shift = -8; shift <= 8; ++shift) {
        std::string marker = "GET /update/smuggled-" + std::to_string(shift + 100) + " HTTP/1.1";
        std::string head = "X-A: " + std::string(7000, 'a') + "\r\nX-B: " + std::string(7000, 'b') + "\r\nX-C: ";
        size_t at = forwarded.size() + head.size();
        head += std::string(16 * 1024 + shift - at, 'c') + marker + "\r\nX-D: end\r\n";
        RawConnection attacker(clearPort);
        attacker.send(LastIdRequest + "Host: 127.0.0.1\r\nConnection: close\r\n" + head + "\r\n");
        std::string reply = attacker.receive(GenerousWait);
        EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << reply.substr(0, reply.find("\r\n"));
        // The next client gets its own answer.
        RawConnection next(clearPort);
        next.send(LastIdRequest + "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
        std::string answer = next.receive(GenerousWait);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
        EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "0");
    }
    EXPECT_EQ(serverLog().find("smuggled-"), std::string::npos) << serverLog();
}

TEST_F(NginxFront, ARequestWithNeitherLengthNorChunksHasNoBodyAndTheNextOneIsItsOwn) {
    for (const char* method : {"PATCH", "PUT", "DELETE"}) {
        // The answer to the first comes without the client closing, and the
        // request behind it is answered as its own.
        RawConnection c(clearPort);
        c.send(std::string(method) + " /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.1\r\n"
               "Host: 127.0.0.1\r\n\r\n" + LastIdRequest + "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
        std::string replies = c.receive(GenerousWait);
        EXPECT_EQ(replies.rfind("HTTP/1.1 404", 0), 0u) << method << ": " << replies.substr(0, replies.find("\r\n"));
        size_t second = replies.find("HTTP/1.1 ", 1);
        ASSERT_NE(second, std::string::npos) << method << ": " << replies;
        EXPECT_EQ(replies.compare(second, 12, "HTTP/1.1 200"), 0) << method << ": " << replies.substr(second);
        EXPECT_EQ(replies.substr(replies.rfind("\r\n\r\n") + 4), "0") << method;
    }
}

namespace {

// A server with workers enough that every client below is taken up at once.
class NginxFrontManyWorkers : public NginxFront {
protected:
    void configure() override { serverOptions.Limits.Workers = 128; }
};

} // namespace

TEST_F(NginxFrontManyWorkers, ClientsThatResetLeaveNoWorkerBusy) {
    // Each client sends a request and resets the connection while the server
    // still prepares its answer; nginx gives up the request towards the server.
    server->SetFault(server::TFault::SlowStart);
    double before = processCpuSeconds();
    for (int batch = 0; batch < 4; ++batch) {
        uint64_t taken = server->RequestsTaken();
        std::vector<std::unique_ptr<RawConnection>> clients;
        for (int i = 0; i < 25; ++i) {
            clients.push_back(std::make_unique<RawConnection>(clearPort));
            clients.back()->send(LastIdRequest + "Host: 127.0.0.1\r\n\r\n");
        }
        ASSERT_TRUE(WaitUntil([&] { return server->RequestsTaken() >= taken + 25; }));
        for (auto& c : clients) c->reset();
    }
    // Every request has ended (its line is in the log).
    EXPECT_TRUE(WaitUntil([&] { return Occurrences(serverLog(), "GetShareLastID") >= 100; }));
    // A worker left spinning costs seconds per reset (about 20 CPU-seconds for
    // these 100); the bound leaves a sanitizer build on a loaded machine room.
    double used = processCpuSeconds() - before;
    EXPECT_LT(used, 5.0) << "CPU seconds for 100 reset requests";
    // And the server still answers.
    server->SetFault(server::TFault::None);
    EXPECT_EQ(GetShareLastId(), 0);
}

TEST_F(NginxFront, NoLogOfTheSiteHoldsAPasswordOrAQuery) {
    // Log-ins over https, more than the rate limit lets through, all at once so
    // that they pass its allowance however long each takes.
    const std::string url = WebServerURL + "/sharesvr/newKVTServer.dll/NewChkUser?code=" +
                            HexEncodeText("user=alice&pswd=" + HostilePassword);
    std::atomic<int> limited{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 30; ++i)
        clients.emplace_back([&] {
            if (HttpRequest(MakeRequest(url)).Status == 429) ++limited;
        });
    for (std::thread& t : clients) t.join();
    EXPECT_GT(limited.load(), 0);
    // A log-in sent to the plain port is sent over without its query.
    RawConnection plain(plainPort);
    plain.send("GET /sharesvr/newKVTServer.dll/NewChkUser?code=757365723d616c69636526707377643d736563726574 "
               "HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    std::string moved = plain.receive(GenerousWait);
    EXPECT_EQ(moved.rfind("HTTP/1.1 301", 0), 0u) << moved;
    EXPECT_NE(moved.find("Location: https://127.0.0.1/sharesvr/newKVTServer.dll/NewChkUser\r\n"), std::string::npos)
        << moved;
    // With the server down (or restarting) every request fails at nginx, which
    // would name each one's request line in its error log.
    server.reset();
    for (const std::string& path : {std::string("/sharesvr/newKVTServer.dll/NewChkUser?code=757365723d616c69636526707377643d736563726574"),
                                    std::string("/sharesvr/newKVTServer.dll/GetShareFile?aid=1&user=alice&pswd=secret"),
                                    std::string("/teleShare/otherShare.dll/GetShareLastID?guestType=7")}) {
        // From an address of its own: the log-ins above used the rate limit up.
        RawConnection down(clearPort, "127.0.3.1");
        down.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        std::string reply = down.receive(GenerousWait);
        EXPECT_EQ(reply.rfind("HTTP/1.1 502", 0), 0u) << reply.substr(0, reply.find("\r\n"));
    }
    // nginx writes its logs on its own time: stop it so that all are written.
    stopSite();
    std::string logs = nginxLogs();
    EXPECT_NE(logs.find("NewChkUser"), std::string::npos); // the logs are there
    EXPECT_NE(logs.find("GetShareFile\" 502"), std::string::npos) << logs; // and the failures in them
    for (const char* secret : {"code=", "?", "pswd", "707377643d", "707377643D", "736563726574"})
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret << " in\n" << logs;
}

namespace {

// A site that passes update files on to the server (as one without its own
// copy of the update folder would), so that the server can cut them.
class NginxFrontProxiedUpdates : public NginxFront {
protected:
    void editSite(std::string& site) override {
        site = std::regex_replace(site, std::regex(R"(alias [^;]*update/[^;]*;)"), "proxy_pass http://irshare;");
    }
};

} // namespace

TEST_F(NginxFrontProxiedUpdates, AnUpdateFileCutBehindTheSiteIsResumedWhereItStopped) {
    // The site speaks HTTP/2: a server that ends an answer early shows here as a
    // reset stream, not as a short answer, and the bytes that came still count.
    Bytes library;
    ASSERT_TRUE(ReadWholeFile(IRT_DATA_DIR "/sys02.lib", library, 1 << 24));
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "sys02.lib", library));
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "up.txt",
                                B("remoteCount=3\r\nsoftid=74\r\nfilecount=1\nfiledate0=d1\nfilename0=sys02.lib\n")));
    server->SetFault(server::TFault::CutUpdates);
    THttpRequest first = MakeRequest(UpdateBaseURL + "/sys02.lib");
    first.KeepCut = true;
    THttpReply cut = HttpRequest(first);
    EXPECT_TRUE(cut.Cut) << cut.Error;
    EXPECT_FALSE(cut.Ok);
    // What came is the file's start, up to where the server stopped.
    EXPECT_TRUE(!cut.Body.empty() && cut.Body.size() <= library.size() / 3 &&
                std::equal(cut.Body.begin(), cut.Body.end(), library.begin()))
        << cut.Body.size() << " bytes";

    std::string status;
    UpdateRun run({[&](const std::string& text) { status = text; }, nullptr, nullptr},
                  [](const std::string&) { return false; });
    run.Start();
    run.Wait();
    EXPECT_EQ(run.Outcome(), UpdateRun::TOutcome::DataInstalled) << status;
    Bytes installed;
    ASSERT_TRUE(ReadWholeFile(UserDataPath + "data/sys02.lib", installed, 1 << 24));
    EXPECT_EQ(installed, library);
}

namespace {

// Many clients at once through the site, more than the server has workers. The
// site's error log is kept at its shipped folder but at error level, so that a
// failed request towards the server shows there.
class NginxFrontBusy : public NginxFront {
protected:
    void configure() override {
        // As the shipped unit runs it: every connection comes from nginx.
        serverOptions.Limits.Workers = 64;
        serverOptions.Limits.PerAddress = 512;
    }
    void editSite(std::string& site) override { ReplaceAll(site, "error.log crit;", "error.log error;"); }
};

std::string post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

TEST_F(NginxFrontBusy, ManyClientsAtOnceGetNoBadGatewayAndNewClientsAreServed) {
    // Uploads (which nginx does not retry on another connection) and web-service
    // calls from 120 clients at once, each from its own address, for a few seconds.
    Bytes upload = BuildShareAUpload(MakeUploadHeader("alice", HostilePassword, "TV", "Sony", "RM-1", 1, ""), B("code"));
    const std::string uploadRequest =
        post("/sharesvr/newKVTServer.dll/UploadIRData", std::string(upload.begin(), upload.end()));
    const std::string soapRequest =
        post("/WebService.asmx", BuildSoapRequest(DefaultSoapNamespace, "DownFileKF", {{"user_id", "1"}, {"db_id", "1"}}));
    constexpr int Clients = 120;
    const auto until = Clock::now() + std::chrono::seconds(6);
    std::mutex m;
    std::map<int, int> statuses;
    std::atomic<int> running{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < Clients; ++i)
        threads.emplace_back([&, i] {
            SiteClient client(clearPort, "127.0.1." + std::to_string(i + 1));
            std::map<int, int> mine;
            ++running;
            for (int n = 0; Clock::now() < until; ++n) ++mine[client.Ask(n % 8 ? soapRequest : uploadRequest)];
            std::lock_guard lock(m);
            for (auto [status, times] : mine) statuses[status] += times;
        });
    // A new client, while all of them are busy, is served.
    ASSERT_TRUE(WaitUntil([&] { return running == Clients; }));
    SiteClient newcomer(clearPort, "127.0.2.1");
    EXPECT_EQ(newcomer.Ask(LastIdRequest + "Host: 127.0.0.1\r\n\r\n"), 200);
    for (std::thread& t : threads) t.join();
    std::string summary;
    for (auto [status, times] : statuses) summary += " " + std::to_string(status) + ":" + std::to_string(times);
    EXPECT_EQ(statuses.count(502), 0u) << summary;
    EXPECT_EQ(statuses.count(0), 0u) << summary;
    EXPECT_GT(statuses[200], Clients) << summary;
    // And after them.
    SiteClient later(clearPort, "127.0.2.2");
    EXPECT_EQ(later.Ask(LastIdRequest + "Host: 127.0.0.1\r\n\r\n"), 200);
    stopSite();
    std::string errors = ReadText(dir.folder() + "nginx/site-error.log");
    EXPECT_TRUE(errors.empty()) << errors.substr(0, 2000);
}

namespace {

// The site's least pace, as the README states it: a client that takes at least
// this many bytes a second gets every answer whole.
constexpr size_t SiteLeastPace = 1024;
// The site's time-outs are cut by this much here and the pace raised by as
// much, so that a reader at a few times the least pace shows in seconds.
constexpr int PaceScale = 10;

// The shipped site with its time-outs for a client scaled down.
class NginxFrontScaled : public NginxFront {
protected:
    void configure() override { serverOptions.Limits.RequestDeadline = std::chrono::seconds(2); }
    void editSite(std::string& site) override {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(site, m, std::regex(R"(send_timeout (\d+)s;)")));
        sendTimeout = std::chrono::seconds(std::stoi(m[1]) / PaceScale);
        site = std::regex_replace(site, std::regex(R"(send_timeout \d+s;)"),
                                  "send_timeout " + std::to_string(sendTimeout.count()) + "s;");
    }
    std::chrono::seconds sendTimeout{0};
};

// The first line of an answer.
std::string headLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// The access-log lines of the site for Path.
std::vector<std::string> accessLines(const std::string& log, const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"GET " + path + "\"") != std::string::npos) lines.push_back(line);
    return lines;
}

// The bytes of the files below Folder that processes of Parent hold open
// (nginx removes its temporary files from the folder while it uses them).
uintmax_t openBytesBelow(pid_t parent, const std::string& folder) {
    uintmax_t total = 0;
    std::error_code ec;
    for (const auto& proc : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = proc.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue; // not a process
        std::string stat = ReadText(proc.path().string() + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string state;
        long ppid = 0;
        fields >> state >> ppid;
        if (ppid != parent) continue;
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(proc.path() / "fd", fdError)) {
            std::error_code e;
            if (std::filesystem::read_symlink(fd.path(), e).string().rfind(folder, 0) != 0) continue;
            uintmax_t size = std::filesystem::file_size(fd.path(), e);
            if (!e) total += size;
        }
    }
    return total;
}

} // namespace

TEST_F(NginxFrontScaled, AReaderAboveTheLeastPaceGetsTheWholeFileAndACutOneIsLoggedAsCut) {
    constexpr size_t FileSize = size_t(4) << 20;
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "big.bin", Bytes(FileSize, 'u')));
    // Four times the least pace (scaled), for three of the site's time-outs,
    // then the rest at once: on a loaded machine the reader's pauses stretch.
    const size_t piece = 4 * SiteLeastPace * PaceScale / 10;
    size_t got = download(clearPort, "/update/big.bin", piece, std::chrono::milliseconds(100), nullptr, 3 * sendTimeout);
    EXPECT_GT(got, FileSize) << "a reader above the least pace was cut off";
    // One that takes nothing after the head is cut, and the log says so.
    {
        RawConnection idle(clearPort, "127.0.0.5");
        idle.send("GET /update/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        idle.receive(GenerousWait, "\r\n\r\n");
        EXPECT_TRUE(WaitUntil([&] {
            return accessLines(ReadText(dir.folder() + "nginx/access.log"), "/update/big.bin").size() >= 2;
        }, GenerousWait + sendTimeout));
    }
    stopSite();
    auto lines = accessLines(ReadText(dir.folder() + "nginx/access.log"), "/update/big.bin");
    ASSERT_EQ(lines.size(), 2u) << ReadText(dir.folder() + "nginx/access.log");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 6), " whole") << lines[0];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 4), " cut") << lines[1];
}

TEST_F(NginxFrontScaled, UpdateDownloadsAreBegunAtABoundedRatePerAddressAndHoldNothingButTheirConnection) {
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "up.txt", B("remoteCount=1\r\n")));
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "small.bin", Bytes(1000, 's')));
    // One address asking for a file again and again is refused past its
    // allowance and told when to come back; another is not, and the list is
    // never refused.
    int limited = 0, listed = 0;
    for (int i = 0; i < 40; ++i) {
        RawConnection fast(clearPort, "127.0.0.6");
        fast.send("GET /update/small.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        std::string head = fast.receive(GenerousWait, "\r\n\r\n");
        if (head.rfind("HTTP/1.1 429 ", 0) == 0) {
            ++limited;
            EXPECT_NE(head.find("\r\nRetry-After: 10\r\n"), std::string::npos) << head;
        }
        SiteClient list(clearPort, "127.0.0.6");
        if (list.Ask("GET /update/up.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n") == 200) ++listed;
    }
    EXPECT_GT(limited, 0);
    EXPECT_EQ(listed, 40);
    SiteClient other(clearPort, "127.0.0.7");
    EXPECT_EQ(other.Ask("GET /update/small.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), 200);

    // Downloads of a large file whose clients take nothing: nginx sends them
    // from the folder itself, with no temporary file and nothing asked of the
    // server.
    constexpr size_t FileSize = size_t(64) << 20;
    constexpr int Downloads = 4;
    std::ofstream(server->UpdateFolder() + "huge.bin").close();
    std::filesystem::resize_file(std::filesystem::path(server->UpdateFolder() + "huge.bin"), FileSize);
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < Downloads; ++i) {
        idle.push_back(std::make_unique<RawConnection>(clearPort, "127.0.0.8"));
        idle.back()->send("GET /update/huge.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(headLine(idle.back()->receive(GenerousWait, "\r\n\r\n")), "HTTP/1.1 200 OK");
    }
    EXPECT_EQ(openBytesBelow(site.pid, site.folder + "temp"), 0u) << "bytes in nginx's temporary files";
    EXPECT_EQ(Occurrences(serverLog(), "/update/"), 0u) << serverLog();
}

TEST_F(NginxFront, TheSiteServesNoDotFileLinkOrFolderOfTheUpdateFolder) {
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "sys02.lib", B("data")));
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + ".hidden", B("not for clients")));
    std::filesystem::create_directories(server->UpdateFolder() + "sub");
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "sub/file", B("not listed")));
    std::filesystem::create_symlink(dir.folder() + "server/shares.db", server->UpdateFolder() + "shares.lnk");
    std::filesystem::create_symlink("sys02.lib", server->UpdateFolder() + "inside.lnk");
    EXPECT_EQ(HttpRequest(MakeRequest(UpdateBaseURL + "/sys02.lib")).Text(), "data");
    for (const char* name : {".hidden", "shares.lnk", "inside.lnk", "sub/file", "sub/", "", "%2ehidden"})
        EXPECT_FALSE(HttpRequest(MakeRequest(UpdateBaseURL + "/" + name)).Ok) << name;
}

TEST_F(NginxFront, AStrangerHoldingDownloadsFromManyAddressesTurnsNoOtherUserAway) {
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "up.txt", B("remoteCount=1\r\n")));
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "small.bin", Bytes(1000, 's')));
    std::ofstream(server->UpdateFolder() + "huge.bin").close();
    std::filesystem::resize_file(std::filesystem::path(server->UpdateFolder() + "huge.bin"), size_t(64) << 20);
    // 16 addresses, each with as many downloads as it may hold, taking nothing.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int a = 0; a < 16; ++a)
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<RawConnection>(clearPort, ("127.0.3." + std::to_string(10 + a)).c_str()));
            held.back()->send("GET /update/huge.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            EXPECT_EQ(headLine(held.back()->receive(GenerousWait, "\r\n\r\n")), "HTTP/1.1 200 OK") << a;
        }
    // Another user's list and file requests are all answered.
    int answered = 0;
    for (int i = 0; i < 10; ++i) {
        SiteClient user(clearPort, "127.0.3.200");
        answered += user.Ask("GET /update/up.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") == 200;
    }
    EXPECT_EQ(answered, 10);
    SiteClient user(clearPort, "127.0.3.201");
    EXPECT_EQ(user.Ask("GET /update/small.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), 200);
    // The program's own check over https, too.
    THttpReply list = HttpRequest(MakeRequest(UpdateBaseURL + "/up.txt"));
    EXPECT_EQ(list.Status, 200) << list.Error;
}

TEST_F(NginxFrontScaled, ALargeFileReachesASteadyReaderWholeAndTheLogSaysSo) {
    // Larger than any buffer on the way, read steadily at about 3 MB/s (far
    // above the least pace, scaled) for seconds.
    constexpr size_t FileSize = size_t(24) << 20;
    std::ofstream(server->UpdateFolder() + "huge.bin").close();
    std::filesystem::resize_file(std::filesystem::path(server->UpdateFolder() + "huge.bin"), FileSize);
    const size_t got = download(clearPort, "/update/huge.bin", 64 * 1024, std::chrono::milliseconds(20));
    EXPECT_GT(got, FileSize) << "the file and its head";
    stopSite();
    auto lines = accessLines(ReadText(dir.folder() + "nginx/access.log"), "/update/huge.bin");
    ASSERT_EQ(lines.size(), 1u) << ReadText(dir.folder() + "nginx/access.log");
    EXPECT_NE(lines[0].find(" 200 " + std::to_string(FileSize) + " "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 6), " whole") << lines[0];
    // nginx sent it from the folder: the server was never asked.
    EXPECT_EQ(Occurrences(serverLog(), "/update/huge.bin"), 0u) << serverLog();
}
