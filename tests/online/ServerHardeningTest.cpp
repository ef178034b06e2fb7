// The server under faults of its storage and under abuse: it never answers a
// failure as success, keeps what it stores private, and refuses what no client
// sends.

#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>

#include "support/OnlineFixture.h"
#include "online/HttpClient.h"
#include "online/ShareRecords.h"
#include "platform/AtomicFile.h"

using namespace irt;
using namespace irt::test;

namespace {

int modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Another process reading the database: its read transaction holds the lock a
// writer needs to commit.
class Reader {
public:
    explicit Reader(const std::string& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM shares;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~Reader() {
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
        Reader reader(dir.folder() + "server/shares.db");
        EXPECT_FALSE(UploadShareFile(B("kept"), "TV", "Sony", "RM-1", 1, "", "0", message));
        EXPECT_NE(message.find("could not store"), std::string::npos) << message;
        EXPECT_FALSE(UploadTeleShareFile(B("code2"), TeleAdminName, TeleAdminPassword, 3, "", "RM-2", "Sony", "TV",
                                         message));
        EXPECT_NE(message.find("could not store"), std::string::npos) << message;
        EXPECT_FALSE(DeleteTeleShare(1, message));
        EXPECT_NE(message.find("could not delete"), std::string::npos) << message;
    }
    EXPECT_TRUE(server->Store().ListShares('A', std::nullopt).empty());
    EXPECT_EQ(server->Store().ListShares('B', 7).size(), 1u);
    EXPECT_EQ(server->Store().CheckAccount("alice", HostilePassword)->Score, 0);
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
    // Also when the folder was made before, by someone else's umask.
    server.reset();
    std::filesystem::permissions(dir.folder() + "server", std::filesystem::perms(0755));
    ::chmod((dir.folder() + "server/shares.db").c_str(), 0644);
    StartServer();
    EXPECT_EQ(modeOf(dir.folder() + "server"), 0700);
    EXPECT_EQ(modeOf(dir.folder() + "server/shares.db"), 0600);
}
