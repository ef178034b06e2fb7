/*
 * Tests the update path from the list text to installed files. PlanUpdate and CheckUpdateOffer
 * turn an up.txt list and the recorded dates into the files to fetch, the refused names and the
 * program flag. UpdateRun then fetches, checks and installs against the fixture's server, or
 * against a ScriptedServer that answers each request head with a raw HTTP reply. Separate tests
 * pin down cut-answer detection, Retry-After waits, Content-Range parsing, resuming, setup
 * signature and version checks, and the background TIRAutoUpdate thread. Globals such as
 * UpdateBaseURL, RequestTimeoutMs, the public key and the file checks are changed inside tests and
 * set back where later tests rely on them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <curl/curl.h>
#include <sodium.h>

#include "support/OnlineFixture.h"
#include "support/ScriptedServer.h"
#include "support/WaitUntil.h"
#include "codedata/ConfigIni.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/UiTexts.h"
#include "online/AutoUpdate.h"
#include "online/HttpClient.h"
#include "online/ResumableDownload.h"
#include "online/UpdateRun.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramInfo.h"
#include "platform/ZStream.h"

using namespace irt;
using namespace irt::test;
using namespace std::chrono_literals;

namespace {

// Gives no recorded date for any name, so every dated file in a list counts as new.
std::string recordedNone(const std::string&) { return ""; }

// Its lines end in CR LF while the file lines appended after it end in LF alone, so lists built
// from it mix both line ends.
const char* const ListHead = "remoteCount=3\r\nsoftid=74\r\nmsg=New codes\r\n";

} // namespace

TEST(UpdateList, Plans) {
    // Only sys02.lib has a recorded date, 2024-01-01, so that date in a list is nothing new for
    // it.
    auto recorded = [](const std::string& name) { return name == "sys02.lib" ? "2024-01-01" : ""; };
    struct Case {
        const char* what;
        std::string list;
        bool noInfo, program, badCount;
        size_t files, rejected;
    };
    // Key names match in any case, as FILECOUNT and FileName0 show. A softid of 75 or more asks
    // for the program whatever the dates, a missing or blank remoteCount means no update
    // information, and a non-integer filecount is flagged. SYS02.LIB is planned because its date 1
    // differs from the recorded one. In the eight-name row only one spelling of remote.db is
    // planned; the other seven names, its second spelling included, are rejected.
    const Case cases[] = {
        {"softid 74, dates equal: nothing new",
         std::string(ListHead) + "filecount=1\nfiledate0=2024-01-01\nfilename0=sys02.lib\n", false, false, false, 0, 0},
        {"a new date", std::string(ListHead) + "FILECOUNT=1\nfiledate0=2024-02-01\nFileName0=sys02.lib\n", false,
         false, false, 1, 0},
        {"softid 75: program update whatever the dates",
         "remoteCount=1\nsoftid=75\nfilecount=1\nfiledate0=2024-01-01\nfilename0=sys02.lib\n", false, true, false, 1,
         0},
        {"no remoteCount", "softid=74\nfilecount=1\nfiledate0=x\nfilename0=a.dat\n", true, false, false, 0, 0},
        {"blank remoteCount", "remoteCount= \nsoftid=74\nfilecount=1\nfiledate0=x\nfilename0=a.dat\n", true, false,
         false, 0, 0},
        {"filecount no integer", std::string(ListHead) + "filecount=two\n", false, false, true, 0, 0},
        {"names that are paths are refused",
         std::string(ListHead) + "filecount=4\nfiledate0=1\nfilename0=../x\nfiledate1=1\nfilename1=data/a.dat\n"
                                 "filedate2=1\nfilename2=..\nfiledate3=1\nfilename3=SYS02.LIB\n",
         false, false, false, 1, 3},
        {"the user's own files are refused; a shipped name counts once",
         std::string(ListHead) + "filecount=8\nfiledate0=1\nfilename0=MyDatabase.dat\nfiledate1=1\n"
                                 "filename1=History0.dat\nfiledate2=1\nfilename2=keyid.map\nfiledate3=1\n"
                                 "filename3=KeyCare.bin\nfiledate4=1\nfilename4=sharefile.dat\nfiledate5=1\n"
                                 "filename5=MyProtocol.lib\nfiledate6=1\nfilename6=remote.db\nfiledate7=2\n"
                                 "filename7=Remote.DB\n",
         false, false, false, 1, 7},
        {"softid no integer counts as 0", "remoteCount=1\nsoftid=v75\nfilecount=0\n", false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        TUpdatePlan plan = PlanUpdate(c.list, recorded);
        EXPECT_EQ(plan.NoUpdateInfo, c.noInfo) << c.what;
        EXPECT_EQ(plan.ProgramUpdate, c.program) << c.what;
        EXPECT_EQ(plan.BadFileCount, c.badCount) << c.what;
        EXPECT_EQ(plan.Files.size(), c.files) << c.what;
        EXPECT_EQ(plan.Rejected.size(), c.rejected) << c.what;
    }
    // A program update with no file lines still plans one file, setup.exe.
    EXPECT_EQ(PlanUpdate("remoteCount=1\nsoftid=99\n", recorded).Files.at(0).Name, "setup.exe");
}

TEST(UpdateList, PlainNames) {
    // A plain name is one non-empty path part with no separator, space or control character, and
    // not . or .. alone.
    for (const char* good : {"sys02.lib", "keysData.rif", "a-b_c.1"}) EXPECT_TRUE(IsPlainFileName(good)) << good;
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd", "a b", "x\n"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

TEST(UpdateList, BackgroundCheck) {
    struct Case {
        std::string list;
        bool available;
    };
    // An offer is available when a run would install something: a program at softid 75 or more, or
    // at least one data file with a date, a valid count and a name the plan accepts. An empty file
    // date and a filecount of 0 give no offer.
    const Case cases[] = {
        {"", false},
        {"  \r\n", false},
        {"remoteCount=1\nmsg=x\n", false}, // no softid
        {"remoteCount=1\nsoftid=75\nmsg=hello\n", true},
        {"remoteCount=1\nsoftid=74\nfilecount=1\nfiledate0=d\nfilename0=sys02.lib\n", true},
        {"remoteCount=1\nsoftid=74\nfilecount=1\nfiledate0=\nfilename0=sys02.lib\n", false},
        {"remoteCount=1\nsoftid=74\nfilecount=x\nfiledate0=d\nfilename0=sys02.lib\n", false},
        {"remoteCount=1\nsoftid=74\nfilecount=0\n", false},
        // Only what the dialog installs: it refuses these, so they are no update.
        {"softid=75\nmsg=hello\n", false}, // no remoteCount
        {"remoteCount=1\nsoftid=74\nfilecount=1\nfiledate0=d\nfilename0=../a\n", false},
        {"remoteCount=1\nsoftid=74\nfilecount=1\nfiledate0=d\nfilename0=MyDatabase.dat\n", false},
        {"remoteCount=1\nsoftid=\nfilecount=1\nfiledate0=d\nfilename0=sys02.lib\n", false},
        {"remoteCount=1\nsoftid= \nmsg=x\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckUpdateOffer(c.list, recordedNone).Available, c.available) << c.list;
    // The offer says what it is: a program (softid 75 and up) or data files, and its message.
    TUpdateOffer program = CheckUpdateOffer("remoteCount=1\nsoftid=75\nmsg=hello\n", recordedNone);
    EXPECT_TRUE(program.ProgramUpdate);
    EXPECT_EQ(program.Msg, "hello");
    TUpdateOffer data =
        CheckUpdateOffer("remoteCount=1\nsoftid=74\nmsg=Codes 2026\nfilecount=1\nfiledate0=d\nfilename0=sys02.lib\n",
                         recordedNone);
    EXPECT_TRUE(data.Available);
    EXPECT_FALSE(data.ProgramUpdate);
    EXPECT_EQ(data.Msg, "Codes 2026");
}

namespace {

// Runs whole updates. SetUp loads the shipped sys02.lib as the reference bytes, offer puts files
// in the server's update folder, and runUpdate drives one UpdateRun to its end and keeps what it
// reported for the assertions.
class Update : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        ASSERT_TRUE(ReadWholeFile(IRT_DATA_DIR "/sys02.lib", library, 1 << 24));
    }
    void offer(const std::string& name, const Bytes& data) {
        ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + name, data));
    }
    // The list always goes into the update folder as up.txt.
    void offerList(const std::string& text) { offer("up.txt", B(text)); }
    // Runs the update synchronously: Start, then Wait, and only then are the report, button text,
    // program path and file list copied, so every assertion sees the finished run. The default
    // starter returns false and never runs anything. Only the last status text is kept.
    UpdateRun::TOutcome runUpdate(std::string* lastStatus = nullptr, TProgramStarter starter = nullptr) {
        std::string last;
        UpdateRun run({[&](const std::string& t) { last = t; }, nullptr, nullptr},
                      starter ? starter : [](const std::string&) { return false; });
        run.Start();
        run.Wait();
        if (lastStatus) *lastStatus = last;
        report = run.Report();
        button = run.ButtonText();
        savedProgram = run.ProgramPath();
        files = run.Files();
        return run.Outcome();
    }
    // The shipped library came down whole and stands in the user's data folder.
    void expectLibraryInstalled(UpdateRun::TOutcome Outcome, const std::string& Status, const char* What) {
        EXPECT_EQ(Outcome, UpdateRun::TOutcome::DataInstalled) << What << ": " << Status;
        Bytes installed;
        EXPECT_TRUE(ReadWholeFile(UserDataPath + "data/sys02.lib", installed, 1 << 24) && installed == library)
            << What;
    }
    // The shipped library read in SetUp; installed copies are compared with it byte for byte.
    Bytes library;
    TInstallReport report;
    int32_t button = 0;
    std::string savedProgram;
    std::vector<TUpdateFile> files;
};

} // namespace

// Six names are listed: sys02.lib whole, MyProtocol.lib with half the library's bytes, a path that
// climbs out of the folder, notes.txt, remote.db (never offered) and keyname.ini, whose content
// fails its check. Only sys02.lib is installed and dated, and the status names each of the others.
TEST_F(Update, DataFilesAreCheckedBeforeTheyReplaceTheOldOnes) {
    offer("sys02.lib", library);
    offer("MyProtocol.lib", Bytes(library.begin(), library.begin() + library.size() / 2));
    offer("notes.txt", B("plain data"));
    offer("keyname.ini", B("not key names"));
    offerList(std::string(ListHead) +
              "filecount=6\nfiledate0=d1\nfilename0=sys02.lib\nfiledate1=d2\nfilename1=MyProtocol.lib\n"
              "filedate2=d3\nfilename2=../escape.txt\nfiledate3=d4\nfilename3=notes.txt\n"
              "filedate4=d5\nfilename4=remote.db\nfiledate5=d6\nfilename5=keyname.ini\n");
    std::string status;
    EXPECT_EQ(runUpdate(&status), UpdateRun::TOutcome::DataInstalled);
    EXPECT_EQ(button, 43);
    EXPECT_NE(status.find(GetLangText(32)), std::string::npos);
    EXPECT_NE(status.find("MyProtocol.lib"), std::string::npos); // the user is told
    EXPECT_NE(status.find("../escape.txt"), std::string::npos);
    EXPECT_NE(status.find("notes.txt"), std::string::npos);
    EXPECT_NE(status.find("remote.db"), std::string::npos);   // its fetch failed
    EXPECT_NE(status.find("keyname.ini"), std::string::npos); // its check failed
    EXPECT_NE(status.find(GetLangText(427)), std::string::npos);
    EXPECT_EQ(report.Installed, (std::vector<std::string>{"sys02.lib"}));

    Bytes installed;
    ASSERT_TRUE(ReadWholeFile(UserDataPath + "data/sys02.lib", installed, 1 << 24));
    EXPECT_EQ(installed, library);
    EXPECT_FALSE(IsRegularFile(UserDataPath + "data/MyProtocol.lib"));
    EXPECT_FALSE(IsRegularFile(UserDataPath + "escape.txt"));
    EXPECT_FALSE(IsRegularFile(UserDataPath + "data/escape.txt"));
    EXPECT_EQ(RecordedUpdateDate("sys02.lib"), "d1");
    EXPECT_FALSE(IsRegularFile(UserDataPath + "data/notes.txt"));
    EXPECT_EQ(RecordedUpdateDate("notes.txt"), "");
    EXPECT_EQ(RecordedUpdateDate("MyProtocol.lib"), ""); // not installed, not recorded

    // Run again: only the failed one is new, and it fails again.
    EXPECT_EQ(runUpdate(&status), UpdateRun::TOutcome::Failed);
    // sys02.lib is skipped now that d1 is recorded, so a run whose fetches all fail is Failed and
    // shows the other button text.
    EXPECT_EQ(button, 42);
    EXPECT_NE(status.find(GetLangText(31)), std::string::npos); // remote.db is still missing
    EXPECT_NE(status.find(GetLangText(427)), std::string::npos);
}

TEST_F(Update, FactoryFilesLoadBeforeTheyAreInstalled) {
    Bytes keys, db;
    ASSERT_TRUE(ReadWholeFile(IRT_DATA_DIR "/keysData.rif", keys, 1 << 26));
    ASSERT_TRUE(ReadWholeFile(IRT_DATA_DIR "/remote.db", db, 1 << 26));
    // An HTML page where a factory database should be is not installed.
    offer("keysData.rif", B("<html><body>Not found</body></html>"));
    offer("remote.db", B("<html><body>Not found</body></html>"));
    offerList(std::string(ListHead) +
              "filecount=2\nfiledate0=d1\nfilename0=keysData.rif\nfiledate1=d2\nfilename1=remote.db\n");
    std::string status;
    EXPECT_EQ(runUpdate(&status), UpdateRun::TOutcome::Failed);
    EXPECT_EQ(report.Failed.size(), 2u);
    // Both arrived whole: the answer was read, the files failed their check.
    EXPECT_EQ(status, GetLangText(427) + "\n" + GetLangText(426, "keysData.rif, remote.db"));
    // Real files in the same places pass their loader checks, and both are installed and dated.
    offer("keysData.rif", keys);
    offer("remote.db", db);
    EXPECT_EQ(runUpdate(), UpdateRun::TOutcome::DataInstalled);
    EXPECT_EQ(report.Installed.size(), 2u);
    EXPECT_EQ(RecordedUpdateDate("remote.db"), "d2");

    // A check that is switched off refuses.
    SetUpdateFileCheck("REMOTE.DB", nullptr);
    offerList(std::string(ListHead) + "filecount=1\nfiledate0=d3\nfilename0=remote.db\n");
    // The check was switched off under another spelling of the name, so names are matched in any
    // case.
    EXPECT_EQ(runUpdate(), UpdateRun::TOutcome::Failed);
    // Puts back a remote.db check built on TestRemoteDbFile, so later runs can install remote.db
    // again.
    SetUpdateFileCheck("remote.db", [](const std::string& path) { return TestRemoteDbFile(path) == 0; });
}

TEST_F(Update, NothingNewAndNoList) {
    std::string status;
    // A list with no files is nothing new; a list without remoteCount ends with a different text.
    offerList(std::string(ListHead) + "filecount=0\n");
    EXPECT_EQ(runUpdate(&status), UpdateRun::TOutcome::None);
    EXPECT_EQ(status, GetLangText(29));
    offerList("softid=74\nfilecount=1\nfiledate0=d\nfilename0=notes.txt\n");
    EXPECT_EQ(runUpdate(&status), UpdateRun::TOutcome::None);
    EXPECT_EQ(status, GetLangText(48));
    // A site that answers 404 is reached: it has no update list.
    server->SetFault(server::TFault::NotFound);
    EXPECT_EQ(runUpdate(&status), UpdateRun::TOutcome::None);
    EXPECT_EQ(status, GetLangText(265));
    // A list of refused names alone still says which were refused.
    server->SetFault(server::TFault::None);
    // ../up.txt is refused by name, so the run has nothing to fetch yet still reports the refusal.
    offerList(std::string(ListHead) + "filecount=1\nfiledate0=d\nfilename0=../up.txt\n");
    EXPECT_EQ(runUpdate(&status), UpdateRun::TOutcome::None);
    EXPECT_EQ(status, GetLangText(29) + "\n" + GetLangText(426, "../up.txt"));
}

TEST_F(Update, ADownloadCutShortGoesOnWhereItStopped) {
    // Every answer of the site ends after a third of its file (as a site that
    // cuts a slow reader off would); the list and the file come whole all the
    // same, each byte fetched once.
    offer("sys02.lib", library);
    offerList(std::string(ListHead) + "filecount=1\nfiledate0=d1\nfilename0=sys02.lib\n");
    server->SetFault(server::TFault::CutUpdates);
    std::string status;
    EXPECT_EQ(runUpdate(&status), UpdateRun::TOutcome::DataInstalled) << status;
    Bytes installed;
    ASSERT_TRUE(ReadWholeFile(UserDataPath + "data/sys02.lib", installed, 1 << 24));
    EXPECT_EQ(installed, library);
    // The client keeps a cut answer's bytes only when asked to.
    THttpRequest cut = MakeRequest(UpdateBaseURL + "/sys02.lib");
    cut.KeepCut = true;
    THttpReply reply = HttpRequest(cut);
    EXPECT_TRUE(reply.Cut);
    EXPECT_FALSE(reply.Ok);
    // The body holds exactly the third that came before the cut.
    EXPECT_EQ(reply.Body.size(), library.size() / 3);
    EXPECT_FALSE(HttpRequest(MakeRequest(UpdateBaseURL + "/sys02.lib")).Cut); // only when asked
}

TEST(CutAnswer, AFailedTransferOfASuccessWithBytesIsCutUnlessTheClientEndedIt) {
    // However the connection ended (a closed socket, an HTTP/2 stream reset by a
    // site whose server went away, a TLS alert), the bytes that came are kept;
    // the resume checks by name and range that the rest belongs to them.
    struct Case {
        CURLcode code;
        long status;
        size_t bytes;
        THttpStop why;
        bool cut;
    };
    // In these rows a cut has a curl error, a status of 200 or 206, at least one byte and no stop
    // of the client's own. A Stalled stop still counts as cut, while TooBig, PastDeadline and
    // Cancelled do not.
    const Case cases[] = {
        {CURLE_PARTIAL_FILE, 200, 1000, THttpStop::None, true},
        {CURLE_RECV_ERROR, 200, 1000, THttpStop::None, true},
        {CURLE_HTTP2_STREAM, 200, 1000, THttpStop::None, true},
        {CURLE_HTTP2, 200, 1000, THttpStop::None, true},
        {CURLE_HTTP2_STREAM, 206, 1, THttpStop::None, true},
        {CURLE_SSL_CONNECT_ERROR, 200, 1000, THttpStop::None, true},
        {CURLE_GOT_NOTHING, 200, 1000, THttpStop::None, true},
        {CURLE_ABORTED_BY_CALLBACK, 200, 1000, THttpStop::Stalled, true},
        // Not cut: whole, no bytes, no success, or ended by the client itself.
        {CURLE_OK, 200, 1000, THttpStop::None, false},
        {CURLE_HTTP2_STREAM, 200, 0, THttpStop::None, false},
        {CURLE_HTTP2_STREAM, 404, 1000, THttpStop::None, false},
        {CURLE_PARTIAL_FILE, 0, 1000, THttpStop::None, false},
        {CURLE_PARTIAL_FILE, 302, 1000, THttpStop::None, false},
        {CURLE_WRITE_ERROR, 200, 1000, THttpStop::TooBig, false},
        {CURLE_ABORTED_BY_CALLBACK, 200, 1000, THttpStop::PastDeadline, false},
        {CURLE_ABORTED_BY_CALLBACK, 200, 1000, THttpStop::Cancelled, false},
        {CURLE_HTTP2_STREAM, 200, 1000, THttpStop::Cancelled, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCutAnswer(c.code, c.status, c.bytes, c.why), c.cut)
            << curl_easy_strerror(c.code) << ", status " << c.status << ", " << c.bytes << " bytes, why "
            << int(c.why);
}

namespace {

// A strong name for the file the scripted site offers.
const std::string FileTag = "\"v1\"";

std::string Answer(const std::string& status, const std::string& headers, const std::string& body) {
    // Builds a raw HTTP/1.1 reply whose Content-Length matches the body. Each extra header must
    // end in CR LF, and Connection: close ends the exchange after this one reply.
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
           "Connection: close\r\n\r\n" + body;
}

// A 206 of Body, its head naming Range and promising Length bytes.
std::string Partial(const std::string& range, const std::string& body, size_t length,
                    const std::string& tag = FileTag) {
    // Content-Length is set apart from the body, so a body shorter than length makes a reply that
    // is cut mid-way, and tag lets a row name another file.
    return "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(length) + "\r\nContent-Range: " + range +
           "\r\nETag: " + tag + "\r\nConnection: close\r\n\r\n" + body;
}

std::string Span(uint64_t first, uint64_t last, const std::string& total) {
    // Writes a Content-Range value: first 0, last 99 and total "100" give "bytes 0-99/100". total
    // is text so a row can pass "*".
    return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + total;
}

} // namespace

TEST(RetryWait, OnlyABusySitesWaitWithinBoundIsTakenAndNeverLessThanASecond) {
    struct Case {
        long status;
        const char* after; // nullptr: no Retry-After
        std::optional<std::chrono::seconds> wait;
    };
    // Only 503 and 429 are waited for, and only for an integer Retry-After from 0 to 120 seconds,
    // with 0 raised to 1 second. Anything over 120, a negative or fractional number, text, or no
    // header at all gives no wait.
    const Case cases[] = {
        {503, "0", 1s},       {503, "1", 1s},      {429, "30", 30s},   {503, "120", 120s},
        {503, "121", {}},     {503, "86400", {}},  {503, nullptr, {}}, {503, "-1", {}},
        {503, "1.5", {}},     {503, "soon", {}},   {200, "1", {}},     {500, "1", {}},
    };
    for (const Case& c : cases) {
        THttpReply reply;
        reply.Status = c.status;
        if (c.after) reply.Headers = {{"Retry-After", c.after}};
        EXPECT_EQ(RetryWait(reply), c.wait) << c.status << " " << (c.after ? c.after : "none");
    }
}

TEST(ContentRange, OnlyAWholeRangeWithinItsTotalIsTaken) {
    struct Case {
        const char* value;
        bool taken;
        uint64_t first, last, total;
    };
    // A value is taken only in the exact form "bytes first-last/total" with plain decimal numbers
    // and first ≤ last < total. The largest 64-bit total is taken, while one more than it is
    // refused, as are "*", missing parts, signs, hex, extra spaces, "=" and any other unit.
    const Case cases[] = {
        {"bytes 0-0/1", true, 0, 0, 1},
        {"bytes 1000-1999/100000", true, 1000, 1999, 100000},
        {"bytes 5-18446744073709551614/18446744073709551615", true, 5, 18446744073709551614u, 18446744073709551615u},
        {"bytes 1000-1999/*", false, 0, 0, 0},
        {"bytes */100000", false, 0, 0, 0},
        {"bytes 1000-/100000", false, 0, 0, 0},
        {"bytes -1999/100000", false, 0, 0, 0},
        {"bytes 1000-1999/", false, 0, 0, 0},
        {"bytes 1000-1999", false, 0, 0, 0},
        {"bytes 1999-1000/100000", false, 0, 0, 0},
        {"bytes 1000-100000/100000", false, 0, 0, 0},
        {"bytes 1000-1999/100000 ", false, 0, 0, 0},
        {"bytes  1000-1999/100000", false, 0, 0, 0},
        {"bytes +1000-1999/100000", false, 0, 0, 0},
        {"bytes 1000-+1999/100000", false, 0, 0, 0},
        {"bytes 1000-1999/-5", false, 0, 0, 0},
        {"bytes 0x10-0x20/0x100", false, 0, 0, 0},
        {"bytes 0-1/18446744073709551616", false, 0, 0, 0},
        {"bytes=1000-1999/100000", false, 0, 0, 0},
        {"items 1000-1999/100000", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto range = ParseContentRange(c.value);
        ASSERT_EQ(range.has_value(), c.taken) << c.value;
        if (!range) continue;
        EXPECT_EQ(range->First, c.first) << c.value;
        EXPECT_EQ(range->Last, c.last) << c.value;
        EXPECT_EQ(range->Total, c.total) << c.value;
    }
}

TEST_F(Update, APartialAnswerIsTakenOnlyAsTheRangeItNamesAndTheFileEndsAtItsTotal) {
    // The site (as a caching proxy might) cuts the first answer after a third and
    // answers each request of the rest with what the row makes of it.
    const std::string file(library.begin(), library.end());
    const uint64_t size = file.size();
    const std::string total = std::to_string(size);
    // substr stops at the end of file, so asking for size bytes returns whatever is left from
    // from.
    auto tail = [&](uint64_t from, uint64_t count) { return file.substr(from, count); };
    struct Row {
        const char* what;
        std::function<std::string(uint64_t From)> rest;
        bool whole;
    };
    // Each row gets the offset the client asked from and returns the whole raw reply. For a
    // 1000-byte file asked from 333, the tenth row sends 333-432, 100 bytes. Its half-cut twin
    // promises those 100 but sends (99 + 2) / 2 = 50, so the client must ask again from 383.
    const Row rows[] = {
        {"the rest in pieces of a tenth", [&](uint64_t from) {
             uint64_t last = std::min(size, from + size / 10) - 1;
             return Partial(Span(from, last, total), tail(from, last - from + 1), last - from + 1);
         }, true},
        {"the rest in pieces of a tenth, each cut after half", [&](uint64_t from) {
             uint64_t last = std::min(size, from + size / 10) - 1;
             return Partial(Span(from, last, total), tail(from, (last - from + 2) / 2), last - from + 1);
         }, true},
        {"the rest at once", [&](uint64_t from) {
             return Partial(Span(from, size - 1, total), tail(from, size), size - from);
         }, true},
        {"a piece of the rest, the file's last byte named", [&](uint64_t from) {
             // The range claims the whole rest, but only 1000 bytes come with a matching length.
             return Partial(Span(from, size - 1, total), tail(from, 1000), 1000);
         }, false},
        {"the rest, no total", [&](uint64_t from) {
             return Partial(Span(from, size - 1, "*"), tail(from, size), size - from);
         }, false},
        {"the rest, a total the file never reaches", [&](uint64_t from) {
             // Once all size bytes have come, the wrong total makes the client ask from size,
             // which gets a 416.
             if (from >= size) return Answer("416 Not Satisfiable", "Content-Range: bytes */" + total + "\r\n", "");
             return Partial(Span(from, size - 1, std::to_string(size + 1)), tail(from, size), size - from);
         }, false},
        {"the rest, one byte on", [&](uint64_t from) {
             // Starts one byte past the offset that was asked for.
             return Partial(Span(from + 1, size - 1, total), tail(from + 1, size), size - from - 1);
         }, false},
        {"the rest, of another file", [&](uint64_t from) {
             return Partial(Span(from, size - 1, total), tail(from, size), size - from, "\"v2\"");
         }, false},
        {"the rest, the range without its end", [&](uint64_t from) {
             return Partial("bytes " + std::to_string(from) + "-/" + total, tail(from, size), size - from);
         }, false},
        {"the rest, the range past its total", [&](uint64_t from) {
             return Partial(Span(from, size, total), tail(from, size), size - from);
         }, false},
        {"the rest of a longer file than the first answer named, under the same name", [&](uint64_t from) {
             // The tag is the same, but the total no longer matches the size the first answer
             // gave.
             const std::string longer = file + std::string(4000, 'x');
             return Partial(Span(from, longer.size() - 1, std::to_string(longer.size())), longer.substr(from),
                            longer.size() - from);
         }, false},
        {"the rest in pieces of a two-hundredth (a slow but steady reader)", [&](uint64_t from) {
             // Each request brings only a little, so completing the file takes many requests that
             // all make progress.
             uint64_t last = std::min(size, from + size / 200) - 1;
             return Partial(Span(from, last, total), tail(from, last - from + 1), last - from + 1);
         }, true},
    };
    const std::string whole = Answer("200 OK", "ETag: " + FileTag + "\r\nAccept-Ranges: bytes\r\n", file);
    // The first request carries no Range and gets this reply, cut after the head and a third of
    // the body; find("\r\n\r\n") + 4 is where the body starts.
    const std::string cut = whole.substr(0, whole.find("\r\n\r\n") + 4 + size / 3);
    int run = 0;
    for (const Row& row : rows) {
        // A new date each time, so that each run fetches the file.
        const std::string list =
            std::string(ListHead) + "filecount=1\nfiledate0=d" + std::to_string(++run) + "\nfilename0=sys02.lib\n";
        ScriptedServer site([&](const std::string& head) {
            // The list is always answered whole. Any other request is the file, and the number
            // after "\r\nRange: bytes=" (15 characters) is the offset asked from.
            if (head.rfind("GET /update/up.txt ", 0) == 0) return Answer("200 OK", "", list);
            const size_t at = head.find("\r\nRange: bytes=");
            return at == std::string::npos ? cut : row.rest(std::stoull(head.substr(at + 15)));
        });
        UpdateBaseURL = site.Base() + "/update";
        std::string status;
        const UpdateRun::TOutcome outcome = runUpdate(&status);
        // One file was planned in every row, so the outcome is about that file alone.
        ASSERT_EQ(files.size(), 1u) << row.what;
        if (row.whole) {
            expectLibraryInstalled(outcome, status, row.what);
        } else {
            // The download fails; nothing is taken for the file.
            EXPECT_EQ(outcome, UpdateRun::TOutcome::Failed) << row.what;
            EXPECT_FALSE(files[0].Downloaded) << row.what;
            EXPECT_EQ(status, GetLangText(31) + "\n" + GetLangText(426, "sys02.lib")) << row.what;
        }
    }
}

TEST_F(Update, WhatWasTakenIsKeptOverAnyFailedRequestOfTheRestAndABusySiteIsWaitedFor) {
    // The first answer is cut after a third; each request of the rest fails as
    // the row says, and the one after it brings the next third.
    const std::string file(library.begin(), library.end());
    const uint64_t size = file.size();
    const std::string total = std::to_string(size);
    const std::string whole = Answer("200 OK", "ETag: " + FileTag + "\r\nAccept-Ranges: bytes\r\n", file);
    const std::string cut = whole.substr(0, whole.find("\r\n\r\n") + 4 + size / 3);
    struct Row {
        const char* what;
        std::function<std::string(uint64_t From)> fail;
        bool whole;
        std::chrono::milliseconds waited; // at least, before the next request
        bool stalls = false;              // the client gives up after the stall time
    };
    using Clock = std::chrono::steady_clock;
    const int32_t stallMs = 300;
    // The stall row sends nothing, so only the client's stall limit ends it. The busy rows ask for
    // a 1 second wait that must pass before the next request, while a day-long wait, like a 404,
    // ends the download.
    const Row rows[] = {
        {"no byte within the stall time", [](uint64_t) { return ScriptedServer::Silence(); }, true, 0ms, true},
        {"closed before the first byte", [](uint64_t) { return std::string(); }, true, 0ms},
        {"the head of the rest, then closed", [&](uint64_t from) {
             return Partial(Span(from, size - 1, total), "", size - from);
         }, true, 0ms},
        {"a server error", [](uint64_t) { return Answer("502 Bad Gateway", "", ""); }, true, 0ms},
        {"busy, back in a second", [](uint64_t) {
             return Answer("503 Service Unavailable", "Retry-After: 1\r\n", "");
         }, true, 1000ms},
        {"too many requests, back in a second", [](uint64_t) {
             return Answer("429 Too Many Requests", "Retry-After: 1\r\n", "");
         }, true, 1000ms},
        {"busy for longer than anyone waits", [](uint64_t) {
             return Answer("503 Service Unavailable", "Retry-After: 86400\r\n", "");
         }, false, 0ms},
        {"the file gone", [](uint64_t) { return Answer("404 Not Found", "", ""); }, false, 0ms},
    };
    int run = 0;
    for (const Row& row : rows) {
        const std::string list =
            std::string(ListHead) + "filecount=1\nfiledate0=e" + std::to_string(++run) + "\nfilename0=sys02.lib\n";
        std::vector<uint64_t> froms;
        std::vector<Clock::time_point> failedAt, askedAt;
        ScriptedServer site([&](const std::string& head) {
            if (head.rfind("GET /update/up.txt ", 0) == 0) return Answer("200 OK", "", list);
            const size_t at = head.find("\r\nRange: bytes=");
            if (at == std::string::npos) return cut;
            const uint64_t from = std::stoull(head.substr(at + 15));
            froms.push_back(from);
            askedAt.push_back(Clock::now());
            // Odd requests fail as the row says and even ones bring the next third. For a 900-byte
            // file: the cut brings 0-299, the request from 300 fails, the next from 300 gets
            // 300-600, the one from 601 fails and the next gets 601-899.
            if (froms.size() % 2 == 1) {
                failedAt.push_back(Clock::now());
                return row.fail(from);
            }
            // min keeps the last byte within the file.
            const uint64_t last = std::min(size - 1, from + size / 3);
            return Partial(Span(from, last, total), file.substr(from, last - from + 1), last - from + 1);
        });
        UpdateBaseURL = site.Base() + "/update";
        // Only the stalling row waits briefly: a slow connect elsewhere is no failure.
        RequestTimeoutMs = row.stalls ? stallMs : GenerousWaitMs;
        std::string status;
        const auto began = Clock::now();
        const UpdateRun::TOutcome outcome = runUpdate(&status);
        // Set back at once, so the next row and later tests start with the long limit.
        RequestTimeoutMs = GenerousWaitMs;
        ASSERT_EQ(files.size(), 1u) << row.what;
        if (row.whole) {
            expectLibraryInstalled(outcome, status, row.what);
            // Every request of the rest went on from the bytes kept.
            ASSERT_GE(froms.size(), 2u) << row.what;
            // The first resumed request starts right after the third the cut brought, and offsets
            // never go back.
            EXPECT_EQ(froms[0], size / 3) << row.what;
            for (size_t i = 1; i < froms.size(); ++i) EXPECT_GE(froms[i], froms[i - 1]) << row.what;
            // askedAt[i] and failedAt[i / 2] are both the failing request, so this measures the
            // gap until the request after it.
            for (size_t i = 0; i + 1 < askedAt.size(); i += 2)
                EXPECT_GE(askedAt[i + 1] - failedAt[i / 2], row.waited) << row.what;
        } else {
            EXPECT_EQ(outcome, UpdateRun::TOutcome::Failed) << row.what;
            EXPECT_FALSE(files[0].Downloaded) << row.what;
            // Even a refusal must come well within 30 seconds, so the day-long Retry-After was not
            // waited out.
            EXPECT_LT(Clock::now() - began, 30s) << row.what;
        }
    }
}

TEST_F(Update, AFileThatChangedAfterACutIsTakenWholeAsItNowIsOrRefusedAtOnceWhenTooLong) {
    // The list's first answer is cut after two thirds; by the request of the
    // rest the site has a new list (its name no longer the one asked for), so
    // it answers all of the new one. Lines without "=" pad the lists.
    const std::string entry = "filecount=1\nfiledate0=f1\nfilename0=sys02.lib\n";
    // Builds a list of at least size bytes: the header and entry, then lines of up to 999 '#' plus
    // a line break. With 500 bytes missing, the last line is 499 '#' and "\n", so a text that
    // started shorter ends exactly at size.
    auto padded = [&](size_t size) {
        std::string text = std::string(ListHead) + entry;
        while (text.size() < size) text += std::string(std::min<size_t>(999, size - text.size() - 1), '#') + "\n";
        return text;
    };
    // The first list sits 1000 bytes under MaxListBytes, so only the new list's size decides each
    // row.
    const std::string first = padded(MaxListBytes - 1000);
    const std::string whole = Answer("200 OK", "ETag: " + FileTag + "\r\nAccept-Ranges: bytes\r\n", first);
    // Cut after the head and two thirds of the list, so the client asks for the rest with a Range
    // header.
    const std::string cut = whole.substr(0, whole.find("\r\n\r\n") + 4 + 2 * first.size() / 3);
    struct Row {
        const char* what;
        size_t newSize; // the new list's
        bool installed;
    };
    const Row rows[] = {
        {"a new list longer than the rest asked for", MaxListBytes / 2, true},
        {"a new list past the most a list may be", MaxListBytes + 1000, false},
    };
    for (const Row& row : rows) {
        const std::string next = padded(row.newSize);
        int listAsked = 0;
        ScriptedServer site([&](const std::string& head) {
            // The data file is answered whole; every other request counts as a request for the
            // list.
            if (head.rfind("GET /update/sys02.lib ", 0) == 0)
                return Answer("200 OK", "", std::string(library.begin(), library.end()));
            ++listAsked;
            if (head.find("\r\nRange: bytes=") == std::string::npos) return cut;
            // Any resumed request gets a full 200 with a new tag, so the two thirds already kept
            // cannot be joined to it.
            return Answer("200 OK", "ETag: \"v2\"\r\nAccept-Ranges: bytes\r\n", next);
        });
        UpdateBaseURL = site.Base() + "/update";
        std::string status;
        const auto began = std::chrono::steady_clock::now();
        const UpdateRun::TOutcome outcome = runUpdate(&status);
        // Asked for once whole and once for the rest, never again.
        EXPECT_EQ(listAsked, 2) << row.what;
        EXPECT_LT(std::chrono::steady_clock::now() - began, 30s) << row.what;
        // A new list within the limit is taken as it now is and its file installed; a list past
        // the limit ends the run with no outcome and the same text as a list without remoteCount.
        if (row.installed) {
            expectLibraryInstalled(outcome, status, row.what);
        } else {
            EXPECT_EQ(outcome, UpdateRun::TOutcome::None) << row.what;
            EXPECT_EQ(status, GetLangText(48)) << row.what;
        }
    }
}

TEST_F(Update, TheUsersOwnFilesAreNeverReplaced) {
    const char* own[] = {"MyDatabase.dat", "History0.dat", "keyid.map", "KeyCare.bin", "sharefile.dat"};
    std::string list = std::string(ListHead) + "filecount=5\n";
    for (int n = 0; n < 5; ++n) {
        // Written through ResolveUserWritePath with a backslash path and read back under
        // UserDataPath + "data/", so both name the same folder.
        ASSERT_TRUE(WriteFileAtomic(ResolveUserWritePath(std::string("data\\") + own[n]), B("the user's own data")));
        offer(own[n], B("from the update site"));
        list += "filedate" + std::to_string(n) + "=d\nfilename" + std::to_string(n) + "=" + own[n] + "\n";
    }
    offerList(list);
    std::string status;
    EXPECT_NE(runUpdate(&status), UpdateRun::TOutcome::DataInstalled);
    EXPECT_NE(status, GetLangText(32));
    for (const char* name : own) {
        Bytes kept;
        ASSERT_TRUE(ReadWholeFile(UserDataPath + "data/" + name, kept, 1 << 10)) << name;
        EXPECT_EQ(kept, B("the user's own data")) << name;
        EXPECT_NE(status.find(name), std::string::npos) << name; // the user is told which
        EXPECT_EQ(RecordedUpdateDate(name), "") << name;
    }
}

namespace {

// Makes a fresh Ed25519 key pair with libsodium, so two instances sign with different keys; key
// holds the 32-byte public key in the form SetUpdatePublicKey takes.
struct SigningKey {
    SigningKey() {
        // sodium_init returns 0 on first use, 1 when already set up and a negative value on
        // failure.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
        std::copy(pk, pk + 32, key.begin());
    }
    // setup.exe.sig as the server's --sign writes it.
    Bytes sign(const Bytes& file, const std::string& version) const {
        // The signature covers SignedSetupMessage of both the file and the version, so changing
        // either after signing breaks it.
        Bytes message = SignedSetupMessage(file, version);
        Bytes sig(crypto_sign_BYTES);
        crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), sk);
        // The version text follows the detached signature of crypto_sign_BYTES bytes.
        sig.insert(sig.end(), version.begin(), version.end());
        return sig;
    }
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    TPublicKey key;
};

} // namespace

TEST_F(Update, ProgramUpdatesRunOnlyWhenSignedByUs) {
    SigningKey signer;
    Bytes setup = B("#!/bin/sh\nexit 0\n");
    Bytes sig = signer.sign(setup, "999.0");
    offer("setup.exe", setup);
    offerList("remoteCount=1\nsoftid=75\n");
    std::vector<std::string> started;
    auto starter = [&](const std::string& path) {
        started.push_back(path);
        return true;
    };

    std::string status;
    // In every state below, the setup is saved under Update/, but only a valid signature lets the
    // starter run it.
    SetUpdatePublicKey(std::nullopt);
    EXPECT_EQ(runUpdate(&status, starter), UpdateRun::TOutcome::ProgramSaved); // no key built in
    SetUpdatePublicKey(signer.key);
    EXPECT_EQ(runUpdate(&status, starter), UpdateRun::TOutcome::ProgramSaved); // no signature offered
    EXPECT_EQ(savedProgram, UserDataPath + "Update/setup.exe"); // the dialog says where
    offer("setup.exe.sig", sig);
    EXPECT_EQ(runUpdate(&status, starter), UpdateRun::TOutcome::ProgramStarted);
    EXPECT_EQ(started, (std::vector<std::string>{UserDataPath + "Update/setup.exe"}));
    // Clears the key so later tests run without one.
    SetUpdatePublicKey(std::nullopt);
}

TEST_F(Update, ASetupThatFailsItsCheckIsNeverOfferedToRun) {
    SigningKey signer, stranger;
    Bytes setup = B("#!/bin/sh\nexit 0\n");
    SetUpdatePublicKey(signer.key);
    offer("setup.exe", setup);
    offerList("remoteCount=1\nsoftid=75\n");
    Bytes flipped = signer.sign(setup, "999.0");
    flipped[0] ^= 1;
    Bytes renumbered = signer.sign(setup, "1.0"); // its version raised after signing
    renumbered.back() = '9';
    // Five signature files that must fail: one bit flipped, a stranger's key, a version changed
    // from "1.0" to "1.9" after signing, 64 zero bytes with no version, and a file too short to
    // hold a signature.
    const Bytes bad[] = {flipped, stranger.sign(setup, "999.0"), renumbered, Bytes(64, 0), B("short")};
    int started = 0;
    // Counts every call; the starter would report a start, so the final 0 shows it was never
    // called.
    auto starter = [&](const std::string&) { return ++started > 0; };
    for (const Bytes& sig : bad) {
        offer("setup.exe.sig", sig);
        std::string status;
        EXPECT_EQ(runUpdate(&status, starter), UpdateRun::TOutcome::Failed);
        EXPECT_EQ(status, GetLangText(421));
        EXPECT_FALSE(IsRegularFile(UserDataPath + "Update/setup.exe")); // not left to be started by hand
    }
    // A signed setup that is not newer than the running program is not run again.
    for (const char* version : {"0.1", ProgramVersionText()}) {
        offer("setup.exe.sig", signer.sign(setup, version));
        std::string status;
        EXPECT_EQ(runUpdate(&status, starter), UpdateRun::TOutcome::Failed) << version;
        // The status names the offered version first, then the running one.
        EXPECT_EQ(status, GetLangText(422, version) + "\n" + GetLangText(423, ProgramVersionText())) << status;
    }
    EXPECT_EQ(started, 0);
    SetUpdatePublicKey(std::nullopt);
}

TEST(UpdateVersion, Newer) {
    struct Case {
        const char *offered, *running;
        bool newer;
    };
    // Versions compare part by part as numbers, so 1.10 is newer than 1.9, and missing parts count
    // as 0, so 1.2 equals 1.2.0.0. An empty text, an empty part or a letter makes the offer not
    // newer.
    const Case cases[] = {{"1.2", "1.1.9.9", true}, {"1.10", "1.9", true}, {"1.2", "1.2.0.0", false},
                          {"1.1", "1.2", false},     {"", "1.0", false},     {"1..2", "1.0", false},
                          {"1.2a", "1.0", false},    {"2", "1.0", true},     {"1.0.0.1", "1.0", true}};
    for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.offered, c.running), c.newer) << c.offered << " " << c.running;
}

TEST_F(OnlineTest, BackgroundCheckReportsTheNewestShareId) {
    ASSERT_TRUE(WriteFileAtomic(server->UpdateFolder() + "up.txt",
                                B("remoteCount=1\nsoftid=75\nmsg=Version 2\n")));
    std::atomic<bool> inactive{true};
    std::atomic<int> asked{0};
    std::atomic<int> reports{0};
    TAutoUpdateResult seen;
    std::mutex m;
    // Takes a report callback, a callback that says whether the main window is inactive, and two
    // short durations, the first being the wait before the first check.
    TIRAutoUpdate check(
        [&](const TAutoUpdateResult& r) {
            // The callback runs on the check's own thread, so seen is guarded by the mutex.
            std::lock_guard l(m);
            seen = r;
            ++reports;
        },
        [&] {
            ++asked;
            return inactive.load();
        },
        {1ms, 10ms});
    check.Start();
    // The result is there and asked about again and again: held back while the
    // main window is inactive.
    ASSERT_TRUE(WaitUntil([&] { return asked >= 3; }));
    EXPECT_EQ(reports, 0);
    inactive = false;
    (void)WaitUntil([&] { return reports != 0; });
    ASSERT_EQ(reports, 1);
    EXPECT_TRUE(seen.UpdateAvailable);
    EXPECT_EQ(seen.Msg, "Version 2");
    // The fixture's server holds no shares, so the newest id is 0.
    EXPECT_EQ(seen.LastShareId, 0);

    // The share id comes also when the update site is unreachable.
    UpdateBaseURL = "http://127.0.0.1:1/update";
    // With nullptr in place of the activity callback, the result is reported without being held
    // back.
    TIRAutoUpdate again([&](const TAutoUpdateResult& r) { std::lock_guard l(m); seen = r; ++reports; }, nullptr,
                        {1ms, 10ms});
    again.Start();
    (void)WaitUntil([&] { return reports != 1; });
    ASSERT_EQ(reports, 2);
    EXPECT_FALSE(seen.UpdateAvailable);
    EXPECT_EQ(seen.LastShareId, 0);
}

TEST_F(OnlineTest, BackgroundCheckWaitsAsABusySiteAsks) {
    // The list is refused once with a time to come back, then answered.
    std::atomic<int> asked{0};
    std::atomic<long long> secondAfterMs{0};
    const auto began = std::chrono::steady_clock::now();
    // The first request gets 429 with Retry-After 1; the second records when it arrived.
    ScriptedServer site([&](const std::string&) {
        if (asked++ == 0)
            return std::string("HTTP/1.1 429 Too Many Requests\r\nRetry-After: 1\r\nContent-Length: 0\r\n"
                               "Connection: close\r\n\r\n");
        secondAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                            .count();
        const std::string list = "remoteCount=1\nsoftid=75\nmsg=Version 2\n";
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list.size()) + "\r\nConnection: close\r\n\r\n" +
               list;
    });
    UpdateBaseURL = site.Base() + "/update";
    std::atomic<int> reports{0};
    std::atomic<bool> available{false};
    TIRAutoUpdate check(
        [&](const TAutoUpdateResult& r) {
            available = r.UpdateAvailable;
            ++reports;
        },
        nullptr, {1ms, 10ms});
    check.Start();
    ASSERT_TRUE(WaitUntil([&] { return reports != 0; }));
    EXPECT_TRUE(available);
    EXPECT_EQ(asked, 2);
    // At least the second that was asked for passed before the list was asked for again.
    EXPECT_GE(secondAfterMs, 1000);
}

TEST_F(OnlineTest, BackgroundCheckStopsAtOnce) {
    // The request limit is WaitedOut, so only Stop can end the slow-body request within
    // PromptBound.
    RequestTimeoutMs = int(WaitedOut.count());
    server->SetFault(server::TFault::SlowBody);
    bool reported = false;
    TIRAutoUpdate check([&](const TAutoUpdateResult&) { reported = true; }, nullptr, {1ms, 10ms});
    const uint64_t before = server->RequestsTaken();
    check.Start();
    // Stop is called only once a request is in flight, so it must break off a running transfer.
    ASSERT_TRUE(WaitUntil([&] { return server->RequestsTaken() > before; })) << "the check reached the server";
    auto start = std::chrono::steady_clock::now();
    check.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, PromptBound);
    EXPECT_FALSE(reported);
    // And during the first wait.
    TIRAutoUpdate waiting([&](const TAutoUpdateResult&) { reported = true; }, nullptr, {WaitedOut, 10ms});
    waiting.Start();
    start = std::chrono::steady_clock::now();
    waiting.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, PromptBound);
}
