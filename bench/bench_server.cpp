// Our server on loopback under 1, 16 and 64 clients, each request on a fresh
// connection as the program makes it: the share list, a share download (the
// user's password checked with the real Argon2id cost), the newest share id and
// an upload. Counters: requests a second and the 99th percentile of a request's
// time. Targets: downloads at 16 clients at least 354 a second; p99 under
// 100 ms at 64 clients for lists and downloads. And 16 clients from one address
// against the shipped connection limits (32 per address): "failed" must stay 0,
// none of them is ever refused.
//
// Then the server as the shipped unit runs it (64 workers, 512 connections per
// address, behind a proxy), alone and through the shipped nginx site (its rate
// limits taken out, which would measure only themselves): uploads, downloads and
// log-ins at 16 and 64 clients, each client on a kept-alive connection from an
// address of its own. Counters: requests a second, p99, and "bad_gateway", the
// answers 502 from the site, which must stay 0.
//
// IRT_BENCH_SERVER=<irshare-server program> runs these last ones against that
// program (an earlier build, say) instead of the server in this process, so two
// builds can be measured side by side with the same site and clients.

#include <benchmark/benchmark.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "online/HttpClient.h"
#include "online/ShareRecords.h"
#include "server/ShareServer.h"
#include "support/NginxSite.h"
#include "support/TempDir.h"

using namespace irt;
using Clock = std::chrono::steady_clock;

namespace {

enum class Op { List, Download, NewestId, Upload, LogIn };

// Sets the iteration time, the rate and the 99th percentile from each client's
// request times; returns how many requests were timed.
size_t reportTimes(benchmark::State& state, const std::vector<std::vector<double>>& times, Clock::time_point start) {
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& t : times) all.insert(all.end(), t.begin(), t.end());
    std::sort(all.begin(), all.end());
    state.SetIterationTime(seconds);
    state.counters["requests_per_s"] = double(all.size()) / seconds;
    if (!all.empty()) {
        state.counters["median_ms"] = all[all.size() / 2];
        state.counters["p99_ms"] = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return all.size();
}

struct Rig {
    irt::test::TempDir dir;
    std::unique_ptr<server::ShareServer> server;
    std::string base;
    // Shipped: the connection limits the program has by default.
    explicit Rig(bool shipped = false) {
        server::TServerOptions o(dir.folder() + "server", server::THashCost::Interactive);
        if (!shipped) {
            o.Limits.PerAddress = 1024;
            o.Limits.Workers = 128;
        }
        o.LogFile = dir.folder() + "server.log";
        server = std::make_unique<server::ShareServer>(o);
        server->Store().AddAccount("alice", "pw", false, 0);
        server->Store().AddAccount("admin7", "pw", true, 7);
        for (int i = 0; i < 200; ++i) {
            server::TShare s{0, i % 2 ? 'B' : 'A', 7, "TV", "SONY", "RM-" + std::to_string(i), "", "alice", 12,
                             Bytes(2048, uint8_t(i))};
            server->Store().AddShare(s);
        }
        base = "http://127.0.0.1:" + std::to_string(server->Start("127.0.0.1", 0));
    }
};

Rig& rig(bool shipped = false) {
    static Rig r;
    if (!shipped) return r;
    static Rig limited(true);
    return limited;
}

THttpRequest requestFor(Op op, bool shipped = false) {
    const std::string& base = rig(shipped).base;
    THttpRequest r;
    switch (op) {
    case Op::List: r.Url = base + "/sharesvr/newKVTServer.dll/GetShareList"; break;
    case Op::Download: r.Url = base + "/sharesvr/newKVTServer.dll/GetShareFile?aid=1&user=alice&pswd=pw"; break;
    case Op::NewestId: r.Url = base + "/teleShare/otherShare.dll/GetShareLastID?guestType=7"; break;
    case Op::LogIn: r.Url = base + "/sharesvr/newKVTServer.dll/NewChkUser?code=" + HexEncodeText("user=alice&pswd=pw"); break;
    case Op::Upload:
        r.Url = base + "/sharesvr/newKVTServer.dll/UploadIRData";
        r.Post = true;
        r.Body = BuildShareAUpload(MakeUploadHeader("alice", "pw", "TV", "Sony", "RM-9", 12, ""), Bytes(2048, 7));
        break;
    }
    r.Proxy = THttpProxy{};
    return r;
}

void loadWith(benchmark::State& state, Op op, bool shipped) {
    const int clients = int(state.range(0));
    const int perClient = std::max(8, 640 / clients);
    THttpRequest request = requestFor(op, shipped);
    HttpRequest(request); // a user who has just logged in
    for (auto _ : state) {
        std::vector<std::vector<double>> times(static_cast<size_t>(clients));
        std::atomic<int> failed{0};
        auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                for (int i = 0; i < perClient; ++i) {
                    auto t0 = Clock::now();
                    if (!HttpRequest(request).Ok) ++failed;
                    times[size_t(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                }
            });
        for (std::thread& t : threads) t.join();
        reportTimes(state, times, start);
        state.counters["failed"] = double(failed.load());
    }
}

void load(benchmark::State& state, Op op) { loadWith(state, op, false); }
void loadShippedLimits(benchmark::State& state, Op op) { loadWith(state, op, true); }

// A server program started as the shipped unit starts it, with alice's account.
class ServerProgram {
public:
    // The port it serves; -1 when it did not start.
    int Start(const std::string& Program, const std::string& Data, const std::string& Log) {
        std::string add = Program + " --data " + Data + " --add-user alice";
        FILE* p = ::popen(add.c_str(), "w");
        if (!p) return -1;
        std::fputs("pw\n", p);
        if (::pclose(p) != 0) return -1;
        int said[2];
        if (::pipe(said) != 0) return -1;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(said[1], STDERR_FILENO);
            ::close(said[0]);
            ::close(said[1]);
            ::execl(Program.c_str(), Program.c_str(), "--port", "0", "--data", Data.c_str(), "--per-address", "512",
                    "--behind-proxy", "--log", Log.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(said[1]);
        // "... on http://127.0.0.1:PORT"
        std::string text;
        char c;
        while (text.find('\n') == std::string::npos && ::read(said[0], &c, 1) == 1) text += c;
        ::close(said[0]);
        size_t at = text.find("127.0.0.1:");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 10);
    }
    ~ServerProgram() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

std::string rawRequest(Op op);

// The server as the shipped unit runs it, and the shipped site in front of it.
struct SiteRig {
    irt::test::TempDir dir;
    std::unique_ptr<server::ShareServer> server;
    ServerProgram program;
    irt::test::NginxSite site;
    int port = -1;
    bool up = false;
    SiteRig() {
        if (const char* other = std::getenv("IRT_BENCH_SERVER")) {
            port = program.Start(other, dir.folder() + "server", dir.folder() + "server.log");
            // Share 1, for the downloads.
            if (port > 0 && irt::test::SiteClient(port, "127.0.4.1").Ask(rawRequest(Op::Upload)) != 200) port = -1;
        } else {
            server::TServerOptions o(dir.folder() + "server", server::THashCost::Interactive);
            o.Limits.PerAddress = 512;
            o.BehindProxy = true;
            o.LogFile = dir.folder() + "server.log";
            server = std::make_unique<server::ShareServer>(o);
            server->Store().AddAccount("alice", "pw", false, 0);
            server->Store().AddShare(server::TShare{0, 'A', 0, "TV", "SONY", "RM-1", "", "alice", 12, Bytes(2048, 1)});
            port = server->Start("127.0.0.1", 0);
        }
        std::string deploy = std::string(IRT_BENCH_SOURCE_DIR) + "/../deploy/", error;
        up = port > 0 && ::access(irt::test::NginxProgram, X_OK) == 0 &&
             site.Start(dir.folder() + "nginx/", deploy + "irshare-server.nginx.conf",
                        deploy + "irshare-log-format.nginx.conf", port,
                        [](std::string& text) {
                            irt::test::ReplaceAll(text, "limit_req zone=irshare_login burst=10 nodelay;", "");
                        },
                        error);
    }
};

SiteRig& siteRig() {
    static SiteRig r;
    return r;
}

std::string rawRequest(Op op) {
    switch (op) {
    case Op::Upload: {
        Bytes body = BuildShareAUpload(MakeUploadHeader("alice", "pw", "TV", "Sony", "RM-9", 12, ""), Bytes(2048, 7));
        return "POST /sharesvr/newKVTServer.dll/UploadIRData HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + std::string(body.begin(), body.end());
    }
    case Op::Download:
        return "GET /sharesvr/newKVTServer.dll/GetShareFile?aid=1&user=alice&pswd=pw HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    default: // a log-in
        return "GET /sharesvr/newKVTServer.dll/NewChkUser?code=" + HexEncodeText("user=alice&pswd=pw") +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }
}

// Op from each of state.range(0) clients, to the server alone or through the site.
void siteLoad(benchmark::State& state, Op op, bool throughSite) {
    SiteRig& r = siteRig();
    if (!r.up) return state.SkipWithError("nginx did not start");
    const int clients = int(state.range(0));
    const int perClient = std::max(8, 640 / clients);
    const int port = throughSite ? r.site.clearPort : r.port;
    const std::string request = rawRequest(op);
    irt::test::SiteClient(port, "127.0.4.250").Ask(request); // a user who has just logged in
    for (auto _ : state) {
        std::vector<std::vector<double>> times(static_cast<size_t>(clients));
        std::mutex m;
        std::map<int, int> statuses;
        auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                irt::test::SiteClient client(port, "127.0.4." + std::to_string(c + 1));
                std::map<int, int> mine;
                for (int i = 0; i < perClient; ++i) {
                    auto t0 = Clock::now();
                    ++mine[client.Ask(request)];
                    times[size_t(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                }
                std::lock_guard lock(m);
                for (auto [status, n] : mine) statuses[status] += n;
            });
        for (std::thread& t : threads) t.join();
        const size_t done = reportTimes(state, times, start);
        state.counters["bad_gateway"] = double(statuses[502]);
        state.counters["failed"] = double(int(done) - statuses[200]);
    }
}

void alone(benchmark::State& state, Op op) { siteLoad(state, op, false); }
void throughSite(benchmark::State& state, Op op) { siteLoad(state, op, true); }

} // namespace

BENCHMARK_CAPTURE(load, list, Op::List)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(load, download, Op::Download)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(load, newest_id, Op::NewestId)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(load, upload, Op::Upload)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(loadShippedLimits, one_address, Op::NewestId)->Arg(16)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(alone, upload, Op::Upload)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(throughSite, upload, Op::Upload)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(alone, download, Op::Download)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(throughSite, download, Op::Download)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(alone, log_in, Op::LogIn)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(throughSite, log_in, Op::LogIn)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime();
