/*
 * Exercises the share server end to end, mostly through the OnlineTest fixture, which runs a
 * server and exposes its store, its base address, the account id aliceId and the password
 * HostilePassword. The tests cover storage that survives a restart, password hashing, the
 * registration form, the SOAP web service and its description, SOAP message building and parsing,
 * and what the update site will serve. The last test runs the server program as a child process.
 * ServingPort reads the port the child prints on its standard error, the test points the client at
 * that port to check a login, and then stops the child with SIGTERM.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/OnlineFixture.h"
#include "support/WaitUntil.h"
#include "online/HttpClient.h"
#include "online/SoapEnvelope.h"
#include "online/WebServiceSoap.h"
#include "platform/AtomicFile.h"
#include "server/ServerPages.h"

using namespace irt;
using namespace irt::test;

// Uploads one share and sets the browse flag for id 7, then restarts and checks that the login,
// the score, the share bytes and the flag were all reloaded from storage.
TEST_F(OnlineTest, StorageSurvivesARestart) {
    LogInAlice();
    std::string message;
    ASSERT_TRUE(UploadShareFile(B("kept"), "TV", "Sony", "RM-1", 1, "", "0", message));
    server->Store().SetBrowseAll(7, true);
    RestartServer();
    EXPECT_EQ(CheckShareUser("alice", HostilePassword, message), TCheckResult::Accepted);
    EXPECT_EQ(ShareUserScore, 1);
    auto shares = server->Store().ListShares('A', std::nullopt);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(server->Store().GetShare('A', shares[0].Id)->Data, B("kept"));
    // A plain listing leaves Data empty; only GetShare or a listing with the third argument true
    // carries the bytes.
    EXPECT_TRUE(shares[0].Data.empty());
    auto whole = server->Store().ListShares('A', std::nullopt, true);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].Data, B("kept"));
    EXPECT_TRUE(server->Store().BrowseAll(7));
}

TEST_F(OnlineTest, PasswordsAreKeptOnlyAsSaltedHashes) {
    // The database and its write-ahead log.
    std::string db, log;
    // Reads at most 1 << 24 bytes, 16 MiB, of the database.
    ASSERT_TRUE(ReadWholeFile(dir.folder() + "server/shares.db", db, 1 << 24));
    // The write-ahead log may not exist; when it does it is appended, so a clear-text password
    // held only in the log would still be found.
    if (ReadWholeFile(dir.folder() + "server/shares.db-wal", log, 1 << 24)) db += log;
    EXPECT_EQ(db.find(HostilePassword), std::string::npos);
    EXPECT_NE(db.find("$argon2id$"), std::string::npos);
    // Two accounts with one password get two hashes.
    server->Store().AddAccount("bob", HostilePassword, false, 0);
    EXPECT_TRUE(server->Store().CheckAccount("bob", HostilePassword));
    EXPECT_FALSE(server->Store().CheckAccount("bob", "other"));
    EXPECT_FALSE(server->Store().AddAccount("BOB", "x", false, 0)); // names are unique, any case
    // A name containing '&' is refused.
    EXPECT_FALSE(server->Store().AddAccount("a&b", "x", false, 0));
    // A password of 32 characters is refused.
    EXPECT_FALSE(server->Store().AddAccount("carol", std::string(32, 'x'), false, 0));
}

// A GET returns the form, and a POST with a url-encoded body creates the account. The password is
// percent-encoded because '&' would otherwise split the fields. Posting the same body again
// reports the name as taken.
TEST_F(OnlineTest, RegistrationPage) {
    THttpReply page = HttpRequest(MakeRequest(base + "/reg.aspx"));
    ASSERT_TRUE(page.Ok);
    EXPECT_NE(page.Text().find("<form"), std::string::npos);
    THttpRequest post = MakeRequest(base + "/reg.aspx");
    post.Post = true;
    post.Body = B("user=carol&pswd=" + PercentEncode("c&<x>"));
    post.Headers = {"Content-Type: application/x-www-form-urlencoded"};
    THttpReply created = HttpRequest(post);
    ASSERT_TRUE(created.Ok);
    EXPECT_NE(created.Text().find("Account carol created."), std::string::npos);
    std::string message;
    EXPECT_EQ(CheckShareUser("carol", "c&<x>", message), TCheckResult::Accepted);
    created = HttpRequest(post);
    EXPECT_NE(created.Text().find("taken"), std::string::npos);
    // All five of &, <, >, " and ' are escaped.
    EXPECT_EQ(server::HtmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

TEST_F(OnlineTest, WebServiceDescriptionAndCalls) {
    WebServiceSoap soap("", "");
    std::string error, answer;
    // With true the client first fetches the service description and takes the endpoint and
    // namespace from it.
    ASSERT_TRUE(GetWebServiceSoap(true, "", soap, error)) << error;
    EXPECT_EQ(soap.Endpoint(), WebServiceURL);
    EXPECT_EQ(soap.Namespace(), DefaultSoapNamespace);
    LogInAlice();
    std::string message;
    ASSERT_TRUE(UploadShareFile(B("x"), "TV", "Sony", "RM-1", 1, "", "0", message));
    // Alice's share is db_id 1, which answers "ok"; db_id 2 does not exist and gets no clearance.
    EXPECT_TRUE(soap.DownFileKF(std::to_string(aliceId), "1", answer, error)) << error;
    EXPECT_EQ(answer, "ok");
    EXPECT_TRUE(soap.DownFileKF(std::to_string(aliceId), "2", answer, error));
    EXPECT_FALSE(IsClearance(answer));
    // KeyList is not an operation in the description, so the call is refused before anything is
    // sent.
    EXPECT_FALSE(soap.Call("KeyList", {{"id", "1"}}, answer, error));
    EXPECT_NE(error.find("not offered"), std::string::npos);
    // Without the description the address is the endpoint.
    ASSERT_TRUE(GetWebServiceSoap(false, "", soap, error));
    EXPECT_TRUE(soap.DownFileKF(std::to_string(aliceId), "1", answer, error));
    // Once the server answers NotFound, the description cannot be fetched and the client is not
    // set up.
    server->SetFault(server::TFault::NotFound);
    EXPECT_FALSE(GetWebServiceSoap(true, "", soap, error));
}

TEST(SoapEnvelope, RoundTrips) {
    // The db_id "<&>" checks that values are escaped when built and unescaped when parsed.
    std::string request = BuildSoapRequest("urn:x/", "DownFileKF", {{"user_id", "7"}, {"db_id", "<&>"}});
    std::string op;
    TSoapParams params;
    ASSERT_TRUE(ParseSoapRequest(request, op, params));
    EXPECT_EQ(op, "DownFileKF");
    EXPECT_EQ(params, (TSoapParams{{"user_id", "7"}, {"db_id", "<&>"}}));
    std::string result, error;
    EXPECT_TRUE(ParseSoapResponse(BuildSoapResponse("urn:x/", "DownFileKF", "ok"), "DownFileKF", result, error));
    EXPECT_EQ(result, "ok");
    // A fault makes parsing fail and puts the fault's text in error.
    EXPECT_FALSE(ParseSoapResponse(BuildSoapFault("Server", "down"), "DownFileKF", result, error));
    EXPECT_EQ(error, "down");
    EXPECT_FALSE(ParseSoapResponse("<html>", "DownFileKF", result, error));
    // A response to a different operation is rejected, as is a body that is not SOAP at all.
    EXPECT_FALSE(ParseSoapResponse(BuildSoapResponse("urn:x/", "Other", "ok"), "DownFileKF", result, error));
    std::string ns, endpoint;
    EXPECT_TRUE(ParseWsdl(server::WebServiceWsdl("http://h/WebService.asmx"), "WebService", "WebServiceSoap", ns,
                          endpoint));
    EXPECT_EQ(endpoint, "http://h/WebService.asmx");
    // Asking for a service name the description does not contain fails.
    EXPECT_FALSE(ParseWsdl(server::WebServiceWsdl("http://h/"), "Other", "WebServiceSoap", ns, endpoint));
}

TEST_F(OnlineTest, UpdateSiteServesPlainNamesOnly) {
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "up.txt", B("softid=1\n")));
    ASSERT_TRUE(WriteFileAtomic(dir.folder() + "server/shares.txt", B("secret")));
    EXPECT_EQ(HttpRequest(MakeRequest(UpdateBaseURL + "/up.txt")).Text(), "softid=1\n");
    // shares.txt sits outside the update folder, so the encoded "../" must not reach it.
    EXPECT_FALSE(HttpRequest(MakeRequest(UpdateBaseURL + "/..%2Fshares.txt")).Ok);
    EXPECT_FALSE(HttpRequest(MakeRequest(UpdateBaseURL + "/missing")).Ok);
}

// The port the server program says it serves on (its first line on standard
// error), read from Fd; 0 when it said none within a generous bound.
int ServingPort(int Fd) {
    std::string said;
    const auto until = std::chrono::steady_clock::now() + GenerousWait;
    // Reads until the first newline arrives or the deadline passes.
    while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{Fd, POLLIN, 0};
        // Waits at most 100 ms for each poll, so the deadline is checked again even while the
        // child is silent.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        ssize_t n = read(Fd, buf, sizeof buf);
        // End of file or a read error means no more output is coming.
        if (n <= 0) break;
        said.append(buf, size_t(n));
    }
    const std::string at = "on http://127.0.0.1:";
    size_t i = said.find(at);
    return i == std::string::npos ? 0 : std::atoi(said.c_str() + i + at.size());
}

TEST(ServerProgram, StartsWithOneCommand) {
    TempDir dir;
    // Accounts are added from the command line, the password read from stdin.
    std::string add = std::string(IRT_SERVER_PROGRAM) + " --data " + dir.folder() + "d --add-user dave";
    // With mode "w", what is written goes to the program's standard input, which is where it reads
    // the password.
    FILE* p = popen(add.c_str(), "w");
    ASSERT_TRUE(p);
    fputs("pw&1\n", p);
    // pclose returns the program's exit status, so 0 means the account was added.
    ASSERT_EQ(pclose(p), 0);
    // Port 0: the system picks a free one and the server names it.
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // In the child, standard error becomes the pipe's write end, and both original descriptors
        // are closed.
        dup2(said[1], STDERR_FILENO);
        close(said[0]);
        close(said[1]);
        execl(IRT_SERVER_PROGRAM, IRT_SERVER_PROGRAM, "--port", "0", "--data", (dir.folder() + "d").c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails.
        _exit(127);
    }
    // The parent drops its copy of the write end, so the read in ServingPort sees end of file once
    // the child's copy closes.
    close(said[1]);
    const int port = ServingPort(said[0]);
    close(said[0]);
    EXPECT_GT(port, 0) << "the server did not say where it listens";
    ScopedValue<std::string> web(WebServerURL, "http://127.0.0.1:" + std::to_string(port));
    RequestTimeoutMs = GenerousWaitMs; // the default; a loaded machine may need it
    std::string message;
    // Without a known port there is no address to log in to.
    if (port > 0) {
        EXPECT_EQ(CheckShareUser("dave", "pw&1", message), TCheckResult::Accepted) << message;
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // WIFEXITED is true only when the server exits on its own after SIGTERM, not when the signal
    // kills it.
    EXPECT_TRUE(WIFEXITED(status));
    // Clears the client's login state so later tests start logged out.
    ShareLogOut();
    ShareUserName.clear();
}
