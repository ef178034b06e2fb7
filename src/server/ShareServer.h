#pragma once
// Our share, web-service and update server: share service A, share service B, the
// registration page, the SOAP web service with its description, and the update
// site, answering in the exact layouts the program reads. It serves on its own
// thread; switches make it answer with the faults the program must survive.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "server/LoginGuard.h"
#include "server/ServerLimits.h"
#include "server/ServerLog.h"
#include "server/ShareStore.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace irt::server {

enum class TFault {
    None,
    ShortReply,       // replies cut well short of their records
    WrongTotalLength, // list and file replies whose total length is off by one
    BadZlib,          // list and file replies that do not decompress
    OkWithLineBreak,  // service B's "ok" followed by "\r\n"
    OkColonAlone,     // service A's upload answers "ok:" with no score
    NonIntegerId,     // the newest share id is no number
    NotFound,         // every request answers 404
    SlowBody,         // replies stall after their first bytes
    SoapFault,        // the web service answers a SOAP fault
    SlowStart,        // every reply begins only after a second
    CutUpdates,       // update files end after their first third, the connection closed
};
// The name used on the command line ("short-reply", ...); None for an unknown one.
TFault FaultFromName(const std::string& Name);

// The largest code file a share may hold.
inline constexpr size_t MaxShareBytes = size_t(1) << 20;

struct TServerOptions {
    TServerOptions() = default;
    TServerOptions(std::string Folder, THashCost Cost) : DataFolder(std::move(Folder)), HashCost(Cost) {}
    std::string DataFolder;             // "shares.db" and the "update" folder
    // The update files, when not in DataFolder's "update": a folder the
    // operator keeps, which a web server in front may serve itself.
    std::string UpdateFolder;
    THashCost HashCost = THashCost::Interactive;
    int BusyTimeoutMs = 5000;           // how long a write waits for another reader
    // How long a request waits for a password-hash slot before it is answered
    // "busy" (never past what its deadline leaves to send the answer).
    std::chrono::milliseconds HashWait{5000};
    TConnectionLimits Limits;
    int UpdateDownloads = 16;           // update files sent at once; more are answered 503
    // Of those, what one address may hold, so that no one client keeps the
    // others out.
    int UpdateDownloadsPerAddress = 4;
    std::string LogFile;                // access and event log; empty: standard error
    TThrottleLimits Throttle;
    // Behind a proxy on this machine: the client's address is the proxy's
    // "X-Real-IP" header (only when the peer is a loopback address).
    bool BehindProxy = false;
    // How far the log-in brakes' and proven addresses' clock runs ahead of the
    // machine's, asked at every use; none: not ahead. Tests move it on to
    // replay days of log-ins.
    std::function<std::chrono::seconds()> ClockAhead;
};

class GuardedServer;
struct TRefusal;

class ShareServer {
public:
    explicit ShareServer(TServerOptions Options);
    ~ShareServer();
    ShareServer(const ShareServer&) = delete;
    ShareServer& operator=(const ShareServer&) = delete;

    // Binds Host:Port (0: any free port) and serves on a thread. The port, or -1.
    int Start(const std::string& Host, int Port);
    void Stop();
    int Port() const { return port_; }

    // Runs raw request bytes as one connection, in this thread; what was answered.
    std::string HandleRaw(std::string_view Bytes);

    ShareStore& Store() { return *store_; }
    // How many requests have been taken up (their heads read and accepted).
    uint64_t RequestsTaken() const;
    void SetFault(TFault Fault) { fault_ = Fault; }
    const std::string& UpdateFolder() const { return updateFolder_; }

private:
    void routes();
    void serviceA();
    void serviceB();
    void webService();
    void pages();
    // The body, compressed, with the faults that concern compressed replies.
    void sendPacked(httplib::Response& Res, Bytes Content);
    void sendText(httplib::Response& Res, const std::string& Text);
    void sendBytes(httplib::Response& Res, Bytes Body, const char* Type);
    // A file of the update folder, streamed from disk (a single range of it
    // when asked: a cut download goes on where it stopped).
    void sendUpdateFile(const httplib::Request& Req, httplib::Response& Res, const std::string& Path);
    // Takes one of the update places for Address; false when none is left
    // for it.
    bool takeUpdatePlace(const std::string& Address);
    void giveUpdatePlace(const std::string& Address);
    // The address a request came from (see BehindProxy).
    std::string clientAddress(const httplib::Request& Req) const;
    std::string refusalAddress(const TRefusal& R) const;
    // A log-in through the throttle: the account, or nullopt with Refusal set.
    std::optional<TAccount> logIn(const httplib::Request& Req, const std::string& User, const std::string& Password,
                                  std::string& Refusal);
    // The clocks of the log-in brakes and of the proven addresses' storage
    // (see ClockAhead).
    std::chrono::steady_clock::time_point guardNow() const;
    std::chrono::system_clock::time_point wallNow() const;
    // Until when this request may wait for a hash slot.
    std::chrono::steady_clock::time_point hashWaitUntil() const;
    // What an upload or registration answers when its answer could no longer
    // be sent by the time it was to be stored (and so it was not stored).
    std::string abandoned(const httplib::Request& Req, const std::string& What);
    // A registration within the limits; the page's message.
    std::string registration(const httplib::Request& Req, const std::string& User, const std::string& Password);
    Bytes shareListA();
    Bytes ownerDatabase(int32_t Guest);
    // A compressed list answer, built anew only after the store changed.
    Bytes cachedPacked(const std::string& Key, const std::function<Bytes()>& Build);
    // The packed answer from the cache (built when the store changed).
    void sendPackedCached(httplib::Response& Res, const std::string& Key, const std::function<Bytes()>& Build);

    TServerOptions options_;
    std::unique_ptr<ShareStore> store_;
    ServerLog log_;
    LoginGuard guard_;
    std::mutex cacheMutex_;
    std::map<std::string, std::pair<uint64_t, std::shared_ptr<const Bytes>>> packed_;
    std::unique_ptr<GuardedServer> http_;
    std::string updateFolder_;
    std::atomic<TFault> fault_{TFault::None};
    std::atomic<bool> stopping_{false};
    std::mutex updateMutex_;
    int updateDownloads_ = 0;
    std::map<std::string, int> updatesByAddress_;
    std::thread thread_;
    int port_ = -1;
};

} // namespace irt::server
