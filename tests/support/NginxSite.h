#pragma once
// The shipped nginx site for real, in front of a server on loopback: nginx with
// a throw-away certificate, the site pointed at free ports (https, the plain
// port, and the https site also on a cleartext port so that any bytes can be
// sent to it), its logs and temporary files in a folder of its own.

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "platform/AtomicFile.h"
#include "support/RawConnection.h"
#include "support/WaitUntil.h"

namespace irt::test {

inline constexpr const char* NginxProgram = "/usr/sbin/nginx";

inline int FreePort() {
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

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

inline bool ConnectsTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

class NginxSite {
public:
    // Starts nginx with the site from SiteFile in front of ServerPort, Edit
    // changing the site first; false (with Error) when it does not come up.
    bool Start(const std::string& Folder, const std::string& SiteFile, const std::string& FormatFile, int ServerPort,
               const std::function<void(std::string&)>& Edit, std::string& Error) {
        folder = Folder;
        std::filesystem::create_directories(folder + "temp");
        std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                          "subjectAltName=IP:127.0.0.1 -keyout " + folder + "key.pem -out " + folder +
                          "cert.pem >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return fail(Error, "no certificate");
        // A free port can be taken by another test before nginx binds it: then
        // nginx writes no pid file and exits, and the site goes up again on
        // other ports (a port of another site answers, so answers prove nothing).
        for (int attempt = 0; attempt < 5; ++attempt) {
            std::filesystem::remove(folder + "error.log");
            std::filesystem::remove(folder + "nginx.pid");
            bool exited = false;
            if (!launch(SiteFile, FormatFile, ServerPort, Edit, Error, exited)) {
                if (exited && ReadText(folder + "error.log").find("in use") != std::string::npos) continue;
                return false;
            }
            return true;
        }
        return fail(Error, ReadText(folder + "error.log"));
    }
    // Stops nginx, which writes out its logs.
    void Stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGQUIT);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
    ~NginxSite() { Stop(); }

    std::string folder;
    pid_t pid = -1;
    int tlsPort = 0, plainPort = 0, clearPort = 0;

private:
    bool launch(const std::string& SiteFile, const std::string& FormatFile, int ServerPort,
                const std::function<void(std::string&)>& Edit, std::string& Error, bool& Exited) {
        tlsPort = FreePort();
        plainPort = FreePort();
        clearPort = FreePort();
        std::string site = ReadText(SiteFile);
        if (site.empty()) return fail(Error, "no site file");
        ReplaceAll(site, "listen [::]:80;", "");
        site = std::regex_replace(site, std::regex(R"(listen \[::\]:443 [^;]*;)"), "");
        // The https listener's own settings (its socket buffer) go with both.
        site = std::regex_replace(site, std::regex(R"(listen 443 ssl http2([^;]*);)"),
                                  "listen 127.0.0.1:" + std::to_string(tlsPort) + " ssl http2$1;\nlisten 127.0.0.1:" +
                                      std::to_string(clearPort) + "$1;");
        ReplaceAll(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(plainPort) + ";");
        ReplaceAll(site, "server 127.0.0.1:8080;", "server 127.0.0.1:" + std::to_string(ServerPort) + ";");
        ReplaceAll(site, "/etc/ssl/certs/irshare.pem", folder + "cert.pem");
        ReplaceAll(site, "/etc/ssl/private/irshare.key", folder + "key.pem");
        ReplaceAll(site, "/var/log/nginx/irshare.access.log", folder + "access.log");
        ReplaceAll(site, "/var/log/nginx/irshare/error.log", folder + "site-error.log");
        if (Edit) Edit(site);
        std::string temp = folder + "temp/";
        std::string conf = "daemon off;\nmaster_process on;\nworker_processes 1;\n" +
                           std::string(::getuid() == 0 ? "user root;\n" : "") + "pid " + folder +
                           "nginx.pid;\nerror_log " + folder + "error.log;\nevents { worker_connections 1024; }\n"
                           "http {\naccess_log " + folder + "default-access.log;\nclient_body_temp_path " + temp +
                           "body;\nproxy_temp_path " + temp + "proxy;\nfastcgi_temp_path " + temp +
                           "fastcgi;\nuwsgi_temp_path " + temp + "uwsgi;\nscgi_temp_path " + temp + "scgi;\n" +
                           ReadText(FormatFile) + "\n" + site + "\n}\n";
        if (!WriteFileAtomic(folder + "nginx.conf", Bytes(conf.begin(), conf.end()))) return fail(Error, "no conf");
        pid = ::fork();
        if (pid < 0) return fail(Error, "no fork");
        if (pid == 0) {
            ::execl(NginxProgram, NginxProgram, "-p", folder.c_str(), "-e", (folder + "error.log").c_str(), "-c",
                    (folder + "nginx.conf").c_str(), nullptr);
            ::_exit(127);
        }
        const bool up = WaitUntil([&] {
            int status = 0;
            Exited = ::waitpid(pid, &status, WNOHANG) == pid;
            return Exited || (std::filesystem::exists(folder + "nginx.pid") && ConnectsTo(tlsPort) &&
                              ConnectsTo(clearPort) && ConnectsTo(plainPort));
        });
        if (Exited) pid = -1;
        if (!up || Exited) return fail(Error, ReadText(folder + "error.log"));
        return true;
    }
    static bool fail(std::string& Error, const std::string& Why) {
        Error = Why;
        return false;
    }
};

// One client of a site on a kept-alive connection from its own loopback address.
class SiteClient {
public:
    SiteClient(int Port, std::string From) : port_(Port), from_(std::move(From)) {}
    // The status of the answer; 0 when none came.
    int Ask(const std::string& Request) {
        if (!conn_ || !conn_->ok()) conn_ = std::make_unique<RawConnection>(port_, from_.c_str());
        if (!conn_->send(Request)) return dropped();
        std::string head = conn_->receive(GenerousWait, "\r\n\r\n");
        size_t end = head.find("\r\n\r\n");
        if (end == std::string::npos || head.rfind("HTTP/1.1 ", 0) != 0) return dropped();
        int status = std::atoi(head.c_str() + 9);
        size_t lengthAt = head.find("Content-Length: ");
        if (lengthAt == std::string::npos || lengthAt > end) return dropped(status);
        size_t whole = end + 4 + size_t(std::atoll(head.c_str() + lengthAt + 16));
        if (head.size() < whole)
            head += conn_->receiveUntil(GenerousWait, [&](const std::string& more) { return head.size() + more.size() >= whole; });
        if (head.size() != whole || head.find("Connection: close") < end) conn_.reset();
        return status;
    }

private:
    int dropped(int status = 0) {
        conn_.reset();
        return status;
    }
    int port_;
    std::string from_;
    std::unique_ptr<RawConnection> conn_;
};

} // namespace irt::test
