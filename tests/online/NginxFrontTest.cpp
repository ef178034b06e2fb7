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

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "support/OnlineFixture.h"
#include "support/WaitUntil.h"
#include "online/HttpClient.h"
#include "platform/AtomicFile.h"

using namespace irt;
using namespace irt::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* Nginx = "/usr/sbin/nginx";

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool connectsTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

class NginxFront : public OnlineTest {
protected:
    void SetUp() override {
        if (::access(Nginx, X_OK) != 0) GTEST_SKIP() << "nginx is not installed (scripts/setup installs it)";
        serverOptions.BehindProxy = true;
        serverOptions.Limits.Workers = 4; // slow clients must not reach these
        OnlineTest::SetUp();
        std::string folder = dir.folder() + "nginx/";
        std::filesystem::create_directories(folder + "temp");
        std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                          "subjectAltName=IP:127.0.0.1 -keyout " + folder + "key.pem -out " + folder +
                          "cert.pem >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        tlsPort = freePort();
        plainPort = freePort();
        // The shipped site, pointed at this test's ports, certificate and folders.
        std::string site = readText(std::string(IRT_TESTS_DIR) + "/../deploy/irshare-server.nginx.conf");
        ASSERT_FALSE(site.empty());
        replaceAll(site, "listen [::]:80;", "");
        replaceAll(site, "listen [::]:443 ssl http2;", "");
        replaceAll(site, "listen 443 ssl http2;", "listen 127.0.0.1:" + std::to_string(tlsPort) + " ssl http2;");
        replaceAll(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(plainPort) + ";");
        replaceAll(site, "server 127.0.0.1:8080;", "server 127.0.0.1:" + std::to_string(server->Port()) + ";");
        replaceAll(site, "/etc/ssl/certs/irshare.pem", folder + "cert.pem");
        replaceAll(site, "/etc/ssl/private/irshare.key", folder + "key.pem");
        replaceAll(site, "/var/log/nginx/irshare.access.log", folder + "access.log");
        std::string format = readText(std::string(IRT_TESTS_DIR) + "/../deploy/irshare-log-format.nginx.conf");
        std::string temp = folder + "temp/";
        std::string conf = "daemon off;\nmaster_process on;\nworker_processes 1;\n" +
                           std::string(::getuid() == 0 ? "user root;\n" : "") + "pid " + folder +
                           "nginx.pid;\nerror_log " + folder + "error.log;\nevents { worker_connections 512; }\n"
                           "http {\naccess_log off;\nclient_body_temp_path " + temp + "body;\nproxy_temp_path " +
                           temp + "proxy;\nfastcgi_temp_path " + temp + "fastcgi;\nuwsgi_temp_path " + temp +
                           "uwsgi;\nscgi_temp_path " + temp + "scgi;\n" + format + "\n" + site + "\n}\n";
        ASSERT_TRUE(WriteFileAtomic(folder + "nginx.conf", Bytes(conf.begin(), conf.end())));
        nginx = ::fork();
        ASSERT_GE(nginx, 0);
        if (nginx == 0) {
            ::execl(Nginx, Nginx, "-p", folder.c_str(), "-e", (folder + "error.log").c_str(), "-c",
                    (folder + "nginx.conf").c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_TRUE(WaitUntil([this] { return connectsTo(tlsPort); })) << readText(folder + "error.log");
        SetHttpsAuthorityFile(folder + "cert.pem");
        WebServerURL = "https://127.0.0.1:" + std::to_string(tlsPort);
        WebServiceURL = WebServerURL + "/WebService.asmx";
        UpdateBaseURL = WebServerURL + "/update";
        RequestTimeoutMs = GenerousWaitMs;
    }
    void TearDown() override {
        SetHttpsAuthorityFile("");
        if (nginx > 0) {
            ::kill(nginx, SIGQUIT);
            int status = 0;
            ::waitpid(nginx, &status, 0);
        }
        OnlineTest::TearDown();
    }
    pid_t nginx = -1;
    int tlsPort = 0, plainPort = 0;
};

} // namespace

TEST_F(NginxFront, TheClientLibraryWorksOverHttpsWhileSlowClientsWait) {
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
    auto start = Clock::now();
    LogInAlice();
    std::string message;
    ASSERT_TRUE(UploadShareFile(B("over https"), "TV", "Sony", "RM-1", 1, "", "0", message)) << message;
    EXPECT_EQ(ShareUserScore, 1);
    ASSERT_TRUE(CheckTeleUser("admin7", "s3cret&gtype=0", message)) << message;
    ASSERT_TRUE(UploadTeleShareFile(B("code"), TeleAdminName, TeleAdminPassword, 3, "", "RM-1", "Sony", "TV", message))
        << message;
    EXPECT_EQ(GetShareLastId(), 2);
    ASSERT_TRUE(DeleteTeleShare(2, message)) << message;
    // Held up by the slow clients, these would wait 10 s or more (nginx's header
    // time-out, the server's request deadline); a loaded machine needs a few.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
    // The plain port only sends clients over to https.
    THttpRequest plain = MakeRequest("http://127.0.0.1:" + std::to_string(plainPort) + "/reg.aspx");
    THttpReply moved = HttpRequest(plain);
    EXPECT_EQ(moved.Status, 301);
    for (int fd : slow) ::close(fd);

    // The server saw the client's own address, and nginx's log keeps no query.
    std::string access = readText(dir.folder() + "nginx/access.log");
    EXPECT_NE(access.find("/sharesvr/newKVTServer.dll/NewChkUser"), std::string::npos) << access;
    EXPECT_EQ(access.find("code="), std::string::npos);
    EXPECT_EQ(access.find("pswd"), std::string::npos);
}

TEST_F(NginxFront, LogInPathsAreRateLimited) {
    int limited = 0;
    std::string message;
    for (int i = 0; i < 40 && limited == 0; ++i)
        if (CheckShareUser("alice", HostilePassword, message) == TCheckResult::TransportError) ++limited;
    EXPECT_GT(limited, 0); // 429 from nginx before the server is asked
    // Other paths are not.
    for (int i = 0; i < 20; ++i) EXPECT_GE(GetShareLastId(), 0);
}
