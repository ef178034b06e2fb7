// The server under faults of its storage and under abuse: it never answers a
// failure as success, keeps what it stores private, and refuses what no client
// sends.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "support/OnlineFixture.h"
#include "support/RawConnection.h"
#include "support/WaitUntil.h"
#include "online/HttpClient.h"
#include "online/ShareRecords.h"
#include "online/ShareDatabase.h"
#include "online/UpdateList.h"
#include "platform/ZStream.h"
#include "platform/AtomicFile.h"
#include "server/ServerCommandLine.h"

using namespace irt;
using namespace irt::test;

namespace {

int modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Another process holding the database: a reader no longer stops the server's
// writes, but a writer does.
class Holder {
public:
    Holder(const std::string& file, const char* sql) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~Holder() {
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }

private:
    sqlite3* db_ = nullptr;
};

std::string postUploadA(const std::string& base, const Bytes& code) {
    TShareUploadHeader h = MakeUploadHeader("alice", HostilePassword, "TV", "Sony", "RM-1", 1, "");
    THttpRequest r = MakeRequest(base + "/sharesvr/newKVTServer.dll/UploadIRData");
    r.Post = true;
    r.Body = BuildShareAUpload(h, code);
    return HttpRequest(r).Text();
}

} // namespace

TEST_F(OnlineTest, StorageFailuresAreNeverAnsweredAsSuccess) {
    serverOptions.BusyTimeoutMs = 50;
    RestartServer();
    LogInAlice();
    std::string message;
    ASSERT_TRUE(CheckTeleUser("admin7", "s3cret&gtype=0", message)) << message;
    ASSERT_TRUE(UploadTeleShareFile(B("code"), TeleAdminName, TeleAdminPassword, 3, "", "RM-1", "Sony", "TV", message));
    {
        Holder reader(dir.folder() + "server/shares.db", "BEGIN; SELECT count(*) FROM shares;");
        EXPECT_TRUE(UploadShareFile(B("while read"), "TV", "Sony", "RM-1", 1, "", "0", message)) << message;
    }
    ASSERT_EQ(server->Store().ListShares('A', std::nullopt).size(), 1u);
    {
        Holder writer(dir.folder() + "server/shares.db", "BEGIN EXCLUSIVE;");
        EXPECT_FALSE(UploadShareFile(B("kept"), "TV", "Sony", "RM-1", 1, "", "0", message));
        EXPECT_NE(message.find("could not store"), std::string::npos) << message;
        EXPECT_FALSE(UploadTeleShareFile(B("code2"), TeleAdminName, TeleAdminPassword, 3, "", "RM-2", "Sony", "TV",
                                         message));
        EXPECT_NE(message.find("could not store"), std::string::npos) << message;
        EXPECT_FALSE(DeleteTeleShare(1, message));
        EXPECT_NE(message.find("could not delete"), std::string::npos) << message;
    }
    EXPECT_EQ(server->Store().ListShares('A', std::nullopt).size(), 1u);
    EXPECT_EQ(server->Store().ListShares('B', 7).size(), 1u);
    EXPECT_EQ(server->Store().CheckAccount("alice", HostilePassword)->Score, 1);
}

TEST_F(OnlineTest, EmptyAndOversizedCodeFilesAreRefused) {
    LogInAlice();
    std::string message;
    EXPECT_FALSE(UploadShareFile(Bytes{}, "TV", "Sony", "RM-1", 1, "", "0", message));
    EXPECT_EQ(message, "The code file is empty");
    EXPECT_EQ(postUploadA(base, Bytes(server::MaxShareBytes + 1, 'x')),
              "The code file is larger than any code file can be");
    ASSERT_TRUE(CheckTeleUser("admin7", "s3cret&gtype=0", message)) << message;
    EXPECT_FALSE(UploadTeleShareFile(Bytes{}, TeleAdminName, TeleAdminPassword, 3, "", "RM-1", "Sony", "TV", message));
    EXPECT_EQ(message, "The code file is empty");
    EXPECT_TRUE(server->Store().ListShares('A', std::nullopt).empty());
    EXPECT_TRUE(server->Store().ListShares('B', 7).empty());
    EXPECT_EQ(server->Store().CheckAccount("alice", HostilePassword)->Score, 0); // no reward for nothing
    // The largest code file is taken, and its score comes from the same transaction.
    EXPECT_EQ(postUploadA(base, Bytes(server::MaxShareBytes, 'x')), "ok:1");
    EXPECT_EQ(postUploadA(base, B("two")), "ok:2");
}

TEST_F(OnlineTest, TheDataFolderIsPrivate) {
    EXPECT_EQ(modeOf(dir.folder() + "server"), 0700);
    EXPECT_EQ(modeOf(dir.folder() + "server/update"), 0700);
    EXPECT_EQ(modeOf(dir.folder() + "server/shares.db"), 0600);
    ASSERT_TRUE(server->Store().AddAccount("bob", "pw", false, 0)); // the write-ahead log holds hashes too
    EXPECT_EQ(modeOf(dir.folder() + "server/shares.db-wal"), 0600);
    // Also when the folder was made before, by someone else's umask.
    server.reset();
    std::filesystem::permissions(dir.folder() + "server", std::filesystem::perms(0755));
    ::chmod((dir.folder() + "server/shares.db").c_str(), 0644);
    StartServer();
    EXPECT_EQ(modeOf(dir.folder() + "server"), 0700);
    EXPECT_EQ(modeOf(dir.folder() + "server/shares.db"), 0600);
}

TEST_F(OnlineTest, AnUpdateFolderOfTheOperatorsIsServedAndKeepsItsRights) {
    // A folder a web server in front also serves: readable by others, as its
    // owner made it.
    const std::string folder = dir.folder() + "operator-update";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    serverOptions.UpdateFolder = folder;
    RestartServer();
    EXPECT_EQ(server->UpdateFolder(), folder + "/");
    ASSERT_TRUE(WriteFileAtomic(folder + "/up.txt", B("remoteCount=1\r\n")));
    EXPECT_EQ(HttpRequest(MakeRequest(UpdateBaseURL + "/up.txt")).Text(), "remoteCount=1\r\n");
    EXPECT_EQ(modeOf(folder), 0755);
    EXPECT_EQ(modeOf(dir.folder() + "server"), 0700); // the accounts stay private
}

namespace {

using Clock = std::chrono::steady_clock;

using Raw = RawConnection;

std::string chunked(const std::string& path, const Bytes& body, size_t chunk = 65536) {
    std::string out = "POST " + path + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += chunk) {
        size_t n = std::min(chunk, body.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size;
        out.append(reinterpret_cast<const char*>(body.data()) + at, n);
        out += "\r\n";
    }
    return out + "0\r\n\r\n";
}

Bytes uploadA(const Bytes& code) {
    return BuildShareAUpload(MakeUploadHeader("alice", HostilePassword, "TV", "Sony", "RM-1", 1, ""), code);
}

std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

} // namespace

TEST_F(OnlineTest, RequestSizeIsCappedAlsoForChunkedBodiesAndHeaders) {
    const std::string upload = "/sharesvr/newKVTServer.dll/UploadIRData";
    // A small chunked upload is a lawful request.
    {
        Raw c(server->Port());
        ASSERT_TRUE(c.send(chunked(upload, uploadA(B("chunked code")))));
        std::string reply = c.receive(GenerousWait, "ok:1");
        EXPECT_NE(reply.find("ok:1"), std::string::npos) << reply;
    }
    // A chunked body past the cap is not taken whole, and nothing is stored.
    {
        Raw c(server->Port());
        std::string big = chunked(upload, uploadA(Bytes(size_t(8) << 20, 'x')));
        bool sentAll = c.send(big);
        std::string reply = c.receive(GenerousWait); // until the server closes
        EXPECT_EQ(reply.find("ok:"), std::string::npos) << statusLine(reply) << " sent all: " << sentAll;
    }
    EXPECT_EQ(server->Store().ListShares('A', std::nullopt).size(), 1u);
    // Too many header lines, or too many header bytes: refused.
    for (auto [lines, width] : {std::pair{5000, 8}, std::pair{6, 7000}}) {
        Raw c(server->Port());
        std::string head = "GET /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < lines; ++i) head += "X-" + std::to_string(i) + ": " + std::string(size_t(width), 'a') + "\r\n";
        c.send(head + "\r\n");
        std::string reply = c.receive(GenerousWait); // until the server closes
        EXPECT_EQ(reply.find(" 200 "), std::string::npos) << lines << " lines: " << statusLine(reply);
    }
    // A normal request with a handful of headers still passes.
    Raw c(server->Port());
    c.send("GET /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(c.receive(GenerousWait).find(" 200 "), std::string::npos);
}

TEST_F(OnlineTest, SlowAndIdleClientsDoNotStopTheServer) {
    serverOptions.Limits.RequestDeadline = std::chrono::milliseconds(600);
    serverOptions.Limits.PerAddress = 8;
    serverOptions.Limits.Workers = 16;
    RestartServer();
    // A client sending a byte now and then is dropped at its request's deadline
    // (which starts when its first byte arrives, after this start).
    auto start = Clock::now();
    Raw slow(server->Port(), "127.0.0.2");
    slow.send("G");
    EXPECT_TRUE(WaitUntil([&] {
        slow.send("E");
        return slow.closedWithin(std::chrono::milliseconds(100));
    }));
    // Never before the deadline; a loaded machine may take a while past it.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(600));
    // Many idle connections from one address: past its cap they are turned away
    // at once, and a normal request from elsewhere is answered while the idle
    // ones still hold their places (for longer than this test waits).
    serverOptions.Limits.RequestDeadline = std::chrono::seconds(120);
    serverOptions.Limits.IdleTimeout = std::chrono::seconds(120);
    RestartServer();
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<Raw>(server->Port(), "127.0.0.3"));
        idle.back()->send("GET /");
    }
    EXPECT_NE(idle.back()->receive(GenerousWait, " 503 ").find(" 503 "), std::string::npos);
    Raw normal(server->Port(), "127.0.0.4");
    normal.send("GET /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string reply = normal.receive(GenerousWait);
    EXPECT_NE(reply.find(" 200 "), std::string::npos) << statusLine(reply);
    // The client library, too.
    LogInAlice();
}

TEST_F(OnlineTest, UpdateFolderRefusesDotFilesAndLinksOut) {
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "sys02.lib", B("data")));
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + ".hidden", B("not for clients")));
    std::filesystem::create_symlink(dir.folder() + "server/shares.db", server->UpdateFolder() + "shares.lnk");
    std::filesystem::create_symlink("sys02.lib", server->UpdateFolder() + "inside.lnk");
    EXPECT_TRUE(HttpRequest(MakeRequest(UpdateBaseURL + "/sys02.lib")).Ok);
    for (const char* name : {".hidden", "shares.lnk", "inside.lnk", ".", ".."})
        EXPECT_FALSE(HttpRequest(MakeRequest(UpdateBaseURL + "/" + name)).Ok) << name;
}

TEST(ServerCommandLine, NumbersAreParsedStrictly) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int port;
    };
    const Case cases[] = {
        {{"--port", "8080"}, true, 8080},   {{"--port", "0"}, true, 0},        {{"--port", "65535"}, true, 65535},
        {{"--port", "abc"}, false, 0},      {{"--port", "8080x"}, false, 0},   {{"--port", "-1"}, false, 0},
        {{"--port", "65536"}, false, 0},    {{"--port", ""}, false, 0},        {{"--port", " 80"}, false, 0},
        {{"--port"}, false, 0},             {{"--workers", "0"}, false, 8080}, {{"--guest-type", "7z"}, false, 8080},
        {{"--bogus"}, false, 8080},         {{"--browse-all", "3", "maybe"}, false, 8080},
    };
    for (const Case& c : cases) {
        std::string error;
        auto line = server::ParseCommandLine(c.args, error);
        EXPECT_EQ(bool(line), c.ok) << c.args.front() << " " << (c.args.size() > 1 ? c.args[1] : "");
        if (line) EXPECT_EQ(line->Port, c.port);
        else EXPECT_FALSE(error.empty());
    }
    // The program says so and does not listen.
    std::string run = std::string(IRT_SERVER_PROGRAM) + " --port abc 2>&1";
    FILE* p = popen(run.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[512] = "";
    std::string said;
    while (std::fgets(buf, sizeof buf, p)) said += buf;
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 2);
    EXPECT_NE(said.find("--port takes a whole number"), std::string::npos) << said;
}

TEST(ServerCommandLine, InitUpdateWritesAStarterList) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(server::InitUpdateFolder(dir.folder() + "update", error)) << error;
    EXPECT_FALSE(server::InitUpdateFolder(dir.folder() + "update", error)); // an existing list stays
    Bytes list;
    ASSERT_TRUE(ReadWholeFile(dir.folder() + "update/up.txt", list, 1 << 16));
    std::string text(list.begin(), list.end());
    TUpdatePlan plan = PlanUpdate(text, [](const std::string&) { return std::string(); });
    EXPECT_FALSE(plan.NoUpdateInfo);
    EXPECT_FALSE(plan.ProgramUpdate);
    EXPECT_TRUE(plan.Files.empty());
    EXPECT_FALSE(CheckUpdateOffer(text, [](const std::string&) { return std::string(); }).Available);
}

TEST_F(OnlineTest, PasswordGuessingIsThrottled) {
    serverOptions.Throttle.FreeFailures = 2;
    // Long enough that the lock still holds when the next request comes, however
    // slow the machine; the test then waits for it to end.
    serverOptions.Throttle.FirstLock = std::chrono::seconds(10);
    serverOptions.Throttle.RegistrationsPerHour = 3;
    RestartServer();
    std::string message;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CheckShareUser("alice", "guess" + std::to_string(i), message), TCheckResult::Refused);
    // Locked: even the right password is not tried now.
    uint64_t hashes = server->Store().HashesRun();
    EXPECT_EQ(CheckShareUser("alice", HostilePassword, message), TCheckResult::Refused);
    EXPECT_NE(message.find("Too many failed log-ins"), std::string::npos) << message;
    EXPECT_EQ(server->Store().HashesRun(), hashes);
    // Once the lock ends the right password is taken again.
    EXPECT_TRUE(WaitUntil([&] {
        if (CheckShareUser("alice", HostilePassword, message) == TCheckResult::Accepted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return false;
    })) << message;

    // An unknown name costs the same hash as a known one.
    hashes = server->Store().HashesRun();
    EXPECT_FALSE(server->Store().CheckAccount("nobody", "x"));
    EXPECT_EQ(server->Store().HashesRun(), hashes + 1);
    // No more than a few hashes at once, however many ask.
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([this, i] { server->Store().CheckAccount("alice", "wrong" + std::to_string(i)); });
    for (std::thread& t : threads) t.join();
    EXPECT_LE(server->Store().PeakConcurrentHashes(), server::ShareStore::ConcurrentHashes);

    // Registrations from one address are throttled too.
    auto reg = [&](int n) {
        THttpRequest r = MakeRequest(base + "/reg.aspx");
        r.Post = true;
        std::string form = "user=new" + std::to_string(n) + "&pswd=pw";
        r.Body = Bytes(form.begin(), form.end());
        return HttpRequest(r).Text();
    };
    for (int n = 0; n < 3; ++n) EXPECT_NE(reg(n).find("created"), std::string::npos) << n;
    EXPECT_NE(reg(3).find("Too many registrations"), std::string::npos);
    EXPECT_FALSE(server->Store().CheckAccount("new3", "pw"));
}

TEST_F(OnlineTest, TheLogRecordsEventsButNeverPasswordsOrQueries) {
    serverOptions.LogFile = dir.folder() + "server.log";
    RestartServer();
    std::string message;
    EXPECT_EQ(CheckShareUser("alice", "not-her-password", message), TCheckResult::Refused);
    LogInAlice();
    ASSERT_TRUE(UploadShareFile(B("code"), "TV", "Sony", "RM-1", 1, "", "0", message)) << message;
    ASSERT_TRUE(CheckTeleUser("admin7", "s3cret&gtype=0", message)) << message;
    ASSERT_TRUE(UploadTeleShareFile(B("code"), TeleAdminName, TeleAdminPassword, 3, "", "RM-1", "Sony", "TV", message));
    ASSERT_TRUE(DeleteTeleShare(uint32_t(GetShareLastId()), message)) << message;
    THttpRequest r = MakeRequest(base + "/reg.aspx");
    r.Post = true;
    r.Body = B("user=erin&pswd=erins-secret");
    HttpRequest(r);
    server.reset(); // the log is whole
    Bytes bytes;
    ASSERT_TRUE(ReadWholeFile(dir.folder() + "server.log", bytes, 1 << 20));
    std::string log(bytes.begin(), bytes.end());
    for (const char* seen : {"event: failed log-in: alice", "event: upload to service A by alice",
                             "event: upload to service B by admin7", "event: delete of share", "event: registration: erin",
                             "GET /sharesvr/newKVTServer.dll/NewChkUser 200", "POST /reg.aspx 200"})
        EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
    for (const std::string& hidden : {HostilePassword, std::string("not-her-password"), std::string("erins-secret"),
                                      std::string("s3cret"), std::string("?"), std::string("code=")})
        EXPECT_EQ(log.find(hidden), std::string::npos) << hidden;
    EXPECT_EQ(modeOf(dir.folder() + "server.log"), 0600);
}

// The fuzz target's seeds reach the accepting and the refusing answer of every
// route, through the same in-process door.
TEST(ServerFuzzSeeds, ReachBothAnswersOfEveryRoute) {
    TempDir dir;
    server::TServerOptions o(dir.folder() + "server", server::THashCost::Minimal);
    server::ShareServer s(o);
    s.Store().AddAccount("alice", "pw", false, 0);
    s.Store().AddAccount("admin7", "pw", true, 7);
    server::TShare share{0, 'A', 0, "TV", "SONY", "RM-1", "", "alice", 1, Bytes{1, 2, 3}};
    s.Store().AddShare(share);
    share.Service = 'B';
    share.GuestType = 7;
    s.Store().AddShare(share);
    ASSERT_TRUE(WriteFileAtomic(s.UpdateFolder() + "up.txt", B("remoteCount=1\nsoftid=1\nfilecount=0\n")));
    const std::pair<const char*, const char*> seeds[] = {
        {"a-check-ok", " 200 "},          {"a-check-wrong", "Wrong user name or password"},
        {"a-upload-ok", "ok:1"},          {"a-upload-empty", "The code file is empty"},
        {"a-upload-chunked", "ok:2"},     {"a-list", " 200 "},
        {"b-check-ok", "\r\n\r\nok"},     {"b-check-wrong", "Wrong user name or password"},
        {"b-upload-ok", "\r\n\r\nok"},    {"b-upload-short", "The upload is incomplete"},
        {"b-delete-ok", "\r\n\r\nok"},    {"b-delete-wrong", "Wrong user name or password"},
        {"b-owner-db", " 200 "},          {"b-last-id", "text/plain"},
        {"reg-ok", "created"},            {"reg-bad", "A user name is"},
        {"ws-wsdl", "WebServiceSoap"},    {"ws-call-ok", "ok"},
        {"ws-call-bad", "no SOAP"},       {"update-ok", "remoteCount"},
        {"update-refused", " 404 "},      {"update-range", "Content-Range: bytes 5-"},
        {"update-range-past-end", " 416 "},
    };
    for (const auto& [name, expected] : seeds) {
        Bytes request;
        ASSERT_TRUE(ReadWholeFile(std::string(IRT_TESTS_DIR) + "/../fuzz/corpus/ServerRequests/" + name, request, 1 << 20))
            << name;
        std::string reply = s.HandleRaw(std::string(request.begin(), request.end()));
        EXPECT_NE(reply.find(expected), std::string::npos) << name << ":\n" << reply.substr(0, 400);
    }
    Bytes head;
    ASSERT_TRUE(ReadWholeFile(std::string(IRT_TESTS_DIR) + "/../fuzz/corpus/ServerRequests/head-too-long", head, 1 << 20));
    EXPECT_EQ(s.HandleRaw(std::string(head.begin(), head.end())).find(" 200 "), std::string::npos);
}

TEST_F(OnlineTest, RepeatedRequestsAreCheapButNeverStale) {
    // A check that succeeded is remembered: the slow hash runs once.
    ASSERT_TRUE(server->Store().CheckAccount("alice", HostilePassword));
    uint64_t hashes = server->Store().HashesRun();
    EXPECT_TRUE(server->Store().CheckAccount("alice", HostilePassword));
    EXPECT_TRUE(server->Store().CheckAccount("ALICE", HostilePassword)); // names match in any case
    EXPECT_EQ(server->Store().HashesRun(), hashes);
    EXPECT_FALSE(server->Store().CheckAccount("alice", HostilePassword + "x")); // another password is checked
    EXPECT_EQ(server->Store().HashesRun(), hashes + 1);
    // The remembered check gives the account as it is now.
    server->Store().AddScore(aliceId, 5);
    EXPECT_EQ(server->Store().CheckAccount("alice", HostilePassword)->Score, 5);

    // The compressed lists are kept until the next change.
    LogInAlice();
    std::string message;
    TShareDataItems items;
    auto listed = [&] {
        THttpReply r = HttpRequest(MakeRequest(base + "/sharesvr/newKVTServer.dll/GetShareList"));
        Bytes content;
        EXPECT_TRUE(InflateBytes(r.Body, content, 1 << 20));
        LoadShareIndex(content, items);
        return items.size();
    };
    EXPECT_EQ(listed(), 0u);
    ASSERT_TRUE(UploadShareFile(B("one"), "TV", "Sony", "RM-1", 1, "", "0", message));
    EXPECT_EQ(listed(), 1u);
    ASSERT_TRUE(UploadShareFile(B("two"), "TV", "Sony", "RM-2", 1, "", "0", message));
    EXPECT_EQ(listed(), 2u);

    // The newest id is found through its index.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.folder() + "server/shares.db").c_str(), &db), SQLITE_OK);
    std::string plan;
    sqlite3_exec(
        db, "EXPLAIN QUERY PLAN SELECT COALESCE(MAX(id), 0) FROM shares WHERE service = 'B' AND guest_type = 7",
        [](void* out, int n, char** values, char**) {
            for (int i = 0; i < n; ++i) *static_cast<std::string*>(out) += values[i] ? values[i] : "";
            return 0;
        },
        &plan, nullptr);
    sqlite3_close(db);
    EXPECT_NE(plan.find("shares_newest"), std::string::npos) << plan;
}

TEST_F(OnlineTest, TheListenQueueIsDeep) {
    if (::access("/usr/bin/ss", X_OK) != 0) GTEST_SKIP() << "ss is not installed (scripts/setup installs it)";
    std::string cmd = "ss -ltnH 'sport = :" + std::to_string(server->Port()) + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char state[32] = "", queued[32] = "", backlog[32] = "";
    int fields = std::fscanf(p, "%31s %31s %31s", state, queued, backlog);
    pclose(p);
    ASSERT_EQ(fields, 3);
    EXPECT_STREQ(state, "LISTEN");
    EXPECT_GE(std::atoi(backlog), 1024); // a burst of clients waits in the queue, not in retries
}

namespace {

// A registration, as raw bytes: it makes an account when it runs.
std::string registration(const std::string& user) {
    std::string form = "user=" + user + "&pswd=pw";
    return "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
}

} // namespace

TEST_F(OnlineTest, AFramingErrorEndsTheConnectionAndNothingAfterItRuns) {
    serverOptions.Throttle.RegistrationsPerHour = 1000;
    serverOptions.LogFile = dir.folder() + "server.log";
    RestartServer();
    const std::string lastId = "GET /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.1\r\nHost: x\r\n";
    // A head that reaches past the cap exactly where a request of its own begins.
    std::string longHead = lastId + "X-A: " + std::string(8000, 'a') + "\r\nX-B: ";
    longHead += std::string(16 * 1024 - longHead.size() - 2, 'b') + "\r\n";
    // 65 header lines: Host and 64 more.
    std::string manyLines = lastId;
    for (int i = 0; i < 64; ++i) manyLines += "X-" + std::to_string(i) + ": v\r\n";
    const std::string chunkedReg = "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string lastIdPath = "/teleShare/otherShare.dll/GetShareLastID?guestType=7";
    const std::string smuggled = registration("smuggledX");
    struct Case {
        const char* name;
        std::string head; // followed by the smuggled request
        const char* status = "HTTP/1.1 400";
    };
    const Case cases[] = {
        {"head past its cap", longHead},
        {"too many lines", manyLines},
        {"two lengths", "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n"},
        {"signed length", "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nContent-Length: +0\r\n\r\n"},
        {"space before colon",
         "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nTransfer-Encoding : chunked\r\n\r\n"},
        {"length and chunked",
         "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n"},
        {"other coding", "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nTransfer-Encoding: gzip\r\n\r\n"},
        {"body on a GET", lastId + "Content-Length: " + std::to_string(smuggled.size()) + "\r\n\r\n"},
        {"bad chunk", "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
        {"bare line feed", "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nContent-Length: 0\nX: 1\r\n\r\n"},
        {"folded line", "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n X: 1\r\n\r\n"},
        {"POST without a length", "POST /reg.aspx HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"body past its cap", "POST /reg.aspx HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n", "HTTP/1.1 413"},
        // Chunk framing that a lenient reader takes, the smuggled request then
        // being read as one of its own.
        {"chunk size 0x3", chunkedReg + "0x3\r\nu=a\r\n0\r\n\r\n"},
        {"chunk size +3", chunkedReg + "+3\r\nu=a\r\n0\r\n\r\n"},
        {"chunk size with a space", chunkedReg + " 3\r\nu=a\r\n0\r\n\r\n"},
        {"chunk size 3zz", chunkedReg + "3zz\r\nu=a\r\n0\r\n\r\n"},
        {"chunk data without CRLF", chunkedReg + "3\r\nu=a"},
        {"last chunk without its blank line", chunkedReg + "0\r\n"},
        // What RFC 9112 has a server refuse.
        {"chunked in HTTP/1.0", "POST /reg.aspx HTTP/1.0\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"no Host", "GET " + lastIdPath + " HTTP/1.1\r\n\r\n"},
        {"two Hosts", "GET " + lastIdPath + " HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n"},
        {"bad Host", "GET " + lastIdPath + " HTTP/1.1\r\nHost: x/y\r\n\r\n"},
        {"quote in the target", "GET " + lastIdPath + "\" HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"brace in the target", "GET /update/{x} HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"bad escape in the target", "GET /update/%zz HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"high byte in the target", "GET /update/\xC3\xA9 HTTP/1.1\r\nHost: x\r\n\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string user = "smuggled" + std::to_string(n++);
        Raw raw(server->Port());
        raw.send(c.head + registration(user));
        std::string reply = raw.receive(GenerousWait);
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << c.name << ": " << statusLine(reply);
        EXPECT_NE(reply.find("Connection: close"), std::string::npos) << c.name;
        EXPECT_EQ(Occurrences(reply, "HTTP/1.1 "), 1u) << c.name << ":\n" << reply;
        EXPECT_TRUE(raw.closedWithin(GenerousWait)) << c.name;
        EXPECT_FALSE(server->Store().CheckAccount(user, "pw")) << c.name << ": the smuggled request ran";
    }
    // Lawful requests one after the other on one connection are all answered.
    Raw raw(server->Port());
    raw.send(lastId + "\r\n" + registration("lawful1") + lastId + "Connection: close\r\n\r\n");
    std::string replies = raw.receive(GenerousWait);
    EXPECT_EQ(Occurrences(replies, "HTTP/1.1 200"), 3u) << replies;
    EXPECT_TRUE(server->Store().CheckAccount("lawful1", "pw"));
    // Every refusal is in the log with its address and path.
    server.reset();
    Bytes bytes;
    ASSERT_TRUE(ReadWholeFile(dir.folder() + "server.log", bytes, 1 << 20));
    std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(log.find("127.0.0.1 event: refused 400 (unusable Content-Length) POST /reg.aspx"), std::string::npos)
        << log;
    EXPECT_NE(log.find("refused 400 (head too large) GET /teleShare/otherShare.dll/GetShareLastID"), std::string::npos);
}

namespace {

// A service A account check from Address (behind the proxy); the account reply's message.
std::string checkFrom(const std::string& base, const std::string& address, const std::string& user,
                      const std::string& password) {
    THttpRequest r = MakeRequest(base + "/sharesvr/newKVTServer.dll/NewChkUser?code=" +
                                 HexEncodeText("user=" + user + "&pswd=" + password));
    r.Headers = {"X-Real-IP: " + address};
    TShareAccountReply account;
    switch (ReadShareAccountReply(HttpRequest(r).Body, account)) {
    case TAccountReplyKind::Accepted: return "accepted";
    case TAccountReplyKind::Refused: return account.Message.str();
    default: return "no reply";
    }
}

} // namespace

TEST_F(OnlineTest, GuessingLocksOutTheGuesserButNeverTheOwner) {
    serverOptions.BehindProxy = true;
    serverOptions.Throttle.FreeFailures = 2;
    serverOptions.Throttle.FirstLock = std::chrono::minutes(10);
    RestartServer();
    const std::string guesser = "203.0.113.9", owner = "198.51.100.7";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(checkFrom(base, guesser, "alice", "guess"), "Wrong user name or password");
    // The guesser is locked out, even with the right password, and for every account.
    EXPECT_NE(checkFrom(base, guesser, "alice", HostilePassword).find("Too many failed log-ins"), std::string::npos);
    EXPECT_NE(checkFrom(base, guesser, "admin7", "s3cret&gtype=0").find("Too many failed log-ins"), std::string::npos);
    // The owner, from an address that has not failed, gets in.
    EXPECT_EQ(checkFrom(base, owner, "alice", HostilePassword), "accepted");
    // Guessing from elsewhere locks that address, not the account for its owner.
    const std::string other = "192.0.2.44";
    for (int i = 0; i < 3; ++i) checkFrom(base, other, "alice", "guess" + std::to_string(i));
    EXPECT_NE(checkFrom(base, other, "alice", HostilePassword).find("Too many failed log-ins"), std::string::npos);
    EXPECT_EQ(checkFrom(base, owner, "alice", HostilePassword), "accepted");
}

TEST(LoginGuard, OneAddressGuessesAsSlowlyAsBefore) {
    // Eleven checks in the first minute from one address, then about four an hour.
    server::TThrottleLimits limits;
    server::LoginGuard guard(limits);
    auto now = server::LoginGuard::Clock::now();
    int firstMinute = 0, total = 0;
    std::chrono::milliseconds at{0};
    const auto hour = std::chrono::hours(1);
    while (at < 2 * hour) {
        auto wait = guard.WaitAt("alice", "203.0.113.9", now + at);
        if (wait.count() > 0) {
            at += wait;
            continue;
        }
        guard.FailedAt("alice", "203.0.113.9", now + at);
        if (at < std::chrono::minutes(1)) ++firstMinute;
        if (at >= hour) ++total;
    }
    EXPECT_EQ(firstMinute, 11);
    EXPECT_LE(total, 5);
    EXPECT_GE(total, 3);
    // Meanwhile the owner's address may still try.
    EXPECT_EQ(guard.WaitAt("alice", "198.51.100.7", now + at).count(), 0);
}

TEST_F(OnlineTest, UnderABurstEveryStoredRegistrationIsAnswered) {
    // Real password hashes, a short deadline and more registrations at once than
    // hash slots: each is stored and answered, or not stored (answered "busy"
    // where the time allowed).
    serverOptions.HashCost = server::THashCost::Interactive;
    serverOptions.Limits.RequestDeadline = std::chrono::milliseconds(2000);
    RequestTimeoutMs = 10000;
    serverOptions.Limits.PerAddress = 100;
    serverOptions.Throttle.RegistrationsPerHour = 1000;
    serverOptions.LogFile = dir.folder() + "server.log";
    RestartServer();
    constexpr int Burst = 40;
    std::vector<std::string> replies(Burst);
    std::vector<std::thread> threads;
    for (int i = 0; i < Burst; ++i)
        threads.emplace_back([&, i] {
            THttpRequest r = MakeRequest(base + "/reg.aspx");
            r.Post = true;
            std::string form = "user=burst" + std::to_string(i) + "&pswd=pw";
            r.Body = Bytes(form.begin(), form.end());
            THttpReply reply = HttpRequest(r);
            replies[size_t(i)] = reply.Ok ? reply.Text() : "no answer: " + reply.Error;
        });
    for (std::thread& t : threads) t.join();
    int created = 0, busy = 0;
    for (const std::string& reply : replies) {
        if (reply.find("created") != std::string::npos) ++created;
        else if (reply.find("busy") != std::string::npos) ++busy;
    }
    EXPECT_LE(created + busy, Burst);
    server.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.folder() + "server/shares.db").c_str(), &db), SQLITE_OK);
    int stored = -1;
    sqlite3_exec(
        db, "SELECT count(*) FROM accounts WHERE name LIKE 'burst%'",
        [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = std::atoi(values[0]);
            return 0;
        },
        &stored, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(stored, created);
    // The log gives the status each client actually got: an answer that did
    // not reach its client is not logged as sent.
    Bytes bytes;
    ASSERT_TRUE(ReadWholeFile(dir.folder() + "server.log", bytes, 1 << 20));
    std::string log(bytes.begin(), bytes.end());
    int unanswered = 0;
    for (const std::string& reply : replies) unanswered += reply.rfind("no answer", 0) == 0;
    EXPECT_EQ(int(Occurrences(log, "POST /reg.aspx 200")), Burst - unanswered) << log;
}

namespace {

const std::string LastIdClose =
    "GET /teleShare/otherShare.dll/GetShareLastID?guestType=7 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

} // namespace

TEST_F(OnlineTest, OnlyLiveConnectionsCountAgainstTheirAddress) {
    serverOptions.Limits.Workers = 1;
    serverOptions.Limits.PerAddress = 4;
    serverOptions.LogFile = dir.folder() + "server.log";
    RestartServer();
    // The only worker is held by a client that has sent half a request.
    auto holder = std::make_unique<Raw>(server->Port(), "127.0.0.4");
    holder->send("GET /teleShare");
    // Clients that opened a connection each and went away while they waited.
    for (int i = 0; i < 4; ++i) Raw gone(server->Port(), "127.0.0.5");
    // The next client from that address is taken in.
    Raw next(server->Port(), "127.0.0.5");
    next.send(LastIdClose);
    // Live connections past the cap are refused, and the refusal is logged.
    std::vector<std::unique_ptr<Raw>> live;
    for (int i = 0; i < 4; ++i) live.push_back(std::make_unique<Raw>(server->Port(), "127.0.0.6"));
    Raw over(server->Port(), "127.0.0.6");
    EXPECT_NE(over.receive(GenerousWait, " 503 ").find(" 503 "), std::string::npos);
    holder.reset();
    std::string reply = next.receive(GenerousWait);
    EXPECT_NE(reply.find(" 200 "), std::string::npos) << statusLine(reply);
    server.reset();
    Bytes bytes;
    ASSERT_TRUE(ReadWholeFile(dir.folder() + "server.log", bytes, 1 << 20));
    std::string log(bytes.begin(), bytes.end());
    EXPECT_NE(log.find("127.0.0.6 event: refused 503 (too many connections from this address) -"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("127.0.0.5 event: refused"), std::string::npos) << log;
}

TEST_F(OnlineTest, IdleConnectionsMakeRoomForNewClients) {
    serverOptions.Limits.Workers = 2;
    serverOptions.Limits.MaxConnections = 16;
    serverOptions.Limits.PerAddress = 8;
    serverOptions.Limits.IdleTimeout = std::chrono::milliseconds(500);
    RestartServer();
    // Every place taken by connections that never send a byte.
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 16; ++i) idle.push_back(std::make_unique<Raw>(server->Port(), i % 2 ? "127.0.0.7" : "127.0.0.8"));
    // A new client is served all the same: the oldest idle ones are dropped.
    Raw client(server->Port(), "127.0.0.9");
    client.send(LastIdClose);
    std::string reply = client.receive(GenerousWait);
    EXPECT_NE(reply.find(" 200 "), std::string::npos) << statusLine(reply);
    // The idle ones are dropped after their idle time, counted from accept.
    for (auto& c : idle) EXPECT_TRUE(c->closedWithin(GenerousWait));
}

TEST_F(OnlineTest, RegistrationsAreLimitedOverAllAddressesAndComeFromTheSite) {
    serverOptions.BehindProxy = true;
    serverOptions.Throttle.RegistrationsPerHour = 100;
    serverOptions.Throttle.RegistrationsPerHourInAll = 4;
    RestartServer();
    auto reg = [&](const std::string& user, const std::string& address, const std::string& origin) {
        THttpRequest r = MakeRequest(base + "/reg.aspx");
        r.Post = true;
        r.Body = B("user=" + user + "&pswd=pw");
        r.Headers = {"X-Real-IP: " + address};
        if (!origin.empty()) r.Headers.push_back("Origin: " + origin);
        return HttpRequest(r).Text();
    };
    // A form sent from another site, or from none, makes no account.
    for (const char* origin : {"https://evil.example", "null", "http://127.0.0.1.evil.example"})
        EXPECT_NE(reg("foreign", "192.0.2.1", origin).find("only from its own page"), std::string::npos) << origin;
    EXPECT_FALSE(server->Store().CheckAccount("foreign", "pw"));
    // The site's own page (and a client that sends no Origin) may register.
    const std::string self = "http://127.0.0.1:" + std::to_string(server->Port());
    EXPECT_NE(reg("own1", "192.0.2.2", self).find("created"), std::string::npos);
    EXPECT_NE(reg("own2", "192.0.2.3", "").find("created"), std::string::npos);
    // Many addresses, one each: past the limit over all of them, refused.
    for (int i = 3; i <= 4; ++i)
        EXPECT_NE(reg("own" + std::to_string(i), "198.51.100." + std::to_string(i), self).find("created"),
                  std::string::npos);
    EXPECT_NE(reg("own5", "203.0.113.5", self).find("Registration is closed for now"), std::string::npos);
    EXPECT_FALSE(server->Store().CheckAccount("own5", "pw"));
}

TEST_F(OnlineTest, ParallelRequestsOfOneUserHashHisPasswordOnce) {
    serverOptions.HashCost = server::THashCost::Interactive;
    RestartServer();
    ASSERT_TRUE(server->Store().AddAccount("bob", "bobs-pw", false, 0));
    // Sixteen requests of one user at once, none of them remembered yet.
    uint64_t hashes = server->Store().HashesRun();
    std::vector<std::thread> threads;
    std::atomic<int> accepted{0};
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            if (server->Store().CheckAccount("bob", "bobs-pw")) ++accepted;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(accepted, 16);
    EXPECT_EQ(server->Store().HashesRun(), hashes + 1);
    // A wrong password is never taken for the right one it waited behind.
    EXPECT_FALSE(server->Store().CheckAccount("bob", "other"));
}

TEST(ServerUnit, IsHardenedAndValid) {
    if (::access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "systemd-analyze is not installed (scripts/setup installs it)";
    // The shipped unit, pointed at the program this build made.
    TempDir dir;
    Bytes unit;
    ASSERT_TRUE(ReadWholeFile(std::string(IRT_TESTS_DIR) + "/../deploy/irshare-server.service", unit, 1 << 16));
    std::string text(unit.begin(), unit.end());
    const std::string shipped = "/usr/local/bin/irshare-server";
    ASSERT_NE(text.find(shipped), std::string::npos);
    text.replace(text.find(shipped), shipped.size(), IRT_SERVER_PROGRAM);
    dir.write("irshare-server.service", text);
    auto run = [&](const std::string& command) {
        std::string said;
        FILE* p = popen(("cd " + dir.folder() + " && " + command + " 2>&1").c_str(), "r");
        if (!p) return std::pair{-1, said};
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) said += buf;
        return std::pair{WEXITSTATUS(pclose(p)), said};
    };
    auto [verified, verifySaid] = run("systemd-analyze verify ./irshare-server.service");
    EXPECT_EQ(verified, 0) << verifySaid;
    auto [rated, rating] = run("systemd-analyze security --offline=true ./irshare-server.service");
    ASSERT_EQ(rated, 0) << rating;
    const std::string overall = "Overall exposure level for irshare-server.service: ";
    size_t at = rating.find(overall);
    ASSERT_NE(at, std::string::npos) << rating;
    // OK (below 2) or safer; the shipped unit without its hardening rated 5.6 MEDIUM.
    EXPECT_LT(std::atof(rating.c_str() + at + overall.size()), 2.0) << rating.substr(at);
}

TEST_F(OnlineTest, ClientsTricklingTheirHeadsHoldNoWorkerLongerThanTheIdleTime) {
    serverOptions.Limits.Workers = 4;
    serverOptions.Limits.IdleTimeout = std::chrono::milliseconds(500);
    // Longer than this test waits: only the idle time can free a worker.
    serverOptions.Limits.RequestDeadline = std::chrono::seconds(120);
    RestartServer();
    // Every worker held by a client that sends its head a byte at a time.
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<Raw>(server->Port(), i % 2 ? "127.0.0.10" : "127.0.0.11"));
        slow.back()->send("G");
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        while (!stop) {
            for (auto& c : slow) c->send("E");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // A normal client is answered long before the request deadline frees a worker.
    Raw client(server->Port(), "127.0.0.12");
    client.send(LastIdClose);
    std::string reply = client.receive(GenerousWait);
    EXPECT_NE(reply.find(" 200 "), std::string::npos) << statusLine(reply);
    stop = true;
    trickle.join();
}
