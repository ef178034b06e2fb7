/*
 * Tests for the installation settings reader. LoadInstallInfo parses an INI file's [Install] and
 * [Servers] sections into a TInstallInfo and a TInstallServers. ChooseWebServerURL picks one
 * server address from those two. LoadInstallation runs both against the file in AppPath and puts
 * the results in the globals WebServerURL, WebServiceURL, UpdateBaseURL and InstallInfo.
 */
#include <gtest/gtest.h>

#include "codedata/InstallInfo.h"
#include "codedata/ProgramGlobals.h"
#include "support/TempDir.h"

using namespace irt;
using irt::test::ScopedValue;
using irt::test::TempDir;

namespace {

// Each server uses a different loopback port, so every expected value shows which key it came
// from; some addresses end in a slash, and the tests expect that slash to be stripped.
const char* const LoopbackInstall =
    "[Install]\n"
    "GuestType=7\n"
    "UpdateURL=http://127.0.0.1:8081/update/\n"
    "OwnerName=acme\n"
    "Edition=1\n"
    "OwnerLine=ACME Remotes Ltd.\n"
    "WebAddress=www.acme.test\n"
    "EMail=help@acme.test\n"
    "[Servers]\n"
    "FixedOwnerName=ACME\n"
    "OwnerServer=http://127.0.0.1:8082/\n"
    "EditionServer=http://127.0.0.1:8083\n"
    "DefaultServer=http://127.0.0.1:8084\n"
    "WebServiceServer=http://127.0.0.1:8085/\n";

} // namespace

TEST(InstallInfo, LoadsEveryField) {
    TempDir dir;
    TInstallInfo info;
    TInstallServers servers;
    ASSERT_TRUE(LoadInstallInfo(dir.write("install.ini", LoopbackInstall), info, servers));
    EXPECT_EQ(info.GuestType, 7);
    // The trailing slash is dropped on loading: .../update/ becomes .../update.
    EXPECT_EQ(info.UpdateURL, "http://127.0.0.1:8081/update");
    EXPECT_EQ(info.OwnerName, "acme");
    EXPECT_EQ(info.EditionFlag, 1);
    EXPECT_EQ(info.OwnerLine, "ACME Remotes Ltd.");
    EXPECT_EQ(info.WebAddress, "www.acme.test");
    EXPECT_EQ(info.EMail, "help@acme.test");
    EXPECT_EQ(servers.FixedOwnerName, "ACME");
    EXPECT_EQ(servers.OwnerServer, "http://127.0.0.1:8082");
    EXPECT_EQ(servers.DefaultServer, "http://127.0.0.1:8084");
    EXPECT_EQ(servers.WebServiceServer, "http://127.0.0.1:8085");
}

TEST(InstallInfo, FieldsAreCutToTheirSizesAndNumbersKeptInRange) {
    TempDir dir;
    std::string longText(100, 'x');
    std::string file = dir.write("install.ini", "[Install]\nGuestType=65536\nEdition=-1\nUpdateURL=" + longText +
                                                    "\nOwnerName=" + longText + "\nOwnerLine=" + longText +
                                                    "\nWebAddress=" + longText + "\nEMail=" + longText + "\n");
    TInstallInfo info;
    TInstallServers servers;
    ASSERT_TRUE(LoadInstallInfo(file, info, servers));
    // Out-of-range numbers load as 0, so GuestType 65536 and Edition -1 both end up 0.
    EXPECT_EQ(info.GuestType, 0);
    EXPECT_EQ(info.EditionFlag, 0);
    // Each 100-character value is cut to its own field limit, which differs by field: 63, 8, 64,
    // 32 and 33 characters.
    EXPECT_EQ(info.UpdateURL.size(), 63u);
    EXPECT_EQ(info.OwnerName.size(), 8u);
    EXPECT_EQ(info.OwnerLine.size(), 64u);
    EXPECT_EQ(info.WebAddress.size(), 32u);
    EXPECT_EQ(info.EMail.size(), 33u);
}

TEST(InstallInfo, ServerChoice) {
    TInstallServers servers{"Acme", "owner", "edition", "default", "web"};
    struct Case {
        const char* owner;
        uint8_t edition;
        const char* expected;
    };
    // The owner name is compared with the fixed owner name regardless of case, so ACME picks the
    // owner server just as Acme does. Acme2 does not match, so edition flag 1 decides. With
    // neither, the default server is chosen.
    const Case cases[] = {
        {"Acme", 0, "owner"},
        {"ACME", 1, "owner"}, // the owner name wins over the edition flag
        {"Acme2", 1, "edition"},
        {"", 0, "default"},
        {"other", 0, "default"},
    };
    for (const auto& c : cases) {
        TInstallInfo info;
        info.OwnerName = c.owner;
        info.EditionFlag = c.edition;
        EXPECT_EQ(ChooseWebServerURL(info, servers), c.expected) << c.owner << int(c.edition);
    }
    // An installation without a fixed owner name never picks the owner server.
    TInstallServers noOwner{"", "owner", "edition", "default", "web"};
    EXPECT_EQ(ChooseWebServerURL(TInstallInfo{}, noOwner), "default");
}

TEST(InstallInfo, StartUpSetsTheServerAddresses) {
    TempDir dir;
    // Every global that LoadInstallation writes is blanked first, so the values checked below can
    // only come from the file in the folder AppPath points at.
    ScopedValue<std::string> app(AppPath, dir.folder());
    ScopedValue<std::string> web(WebServerURL, "");
    ScopedValue<std::string> update(UpdateBaseURL, "");
    ScopedValue<std::string> service(WebServiceURL, "");
    ScopedValue<TInstallInfo> info(InstallInfo, {});
    dir.write("Install.INI", LoopbackInstall);
    ASSERT_TRUE(LoadInstallation());
    EXPECT_EQ(WebServerURL, "http://127.0.0.1:8082");
    // The service address is the web service server without its trailing slash, with
    // /WebService.asmx appended.
    EXPECT_EQ(WebServiceURL, "http://127.0.0.1:8085/WebService.asmx");
    EXPECT_EQ(UpdateBaseURL, "http://127.0.0.1:8081/update");
    EXPECT_EQ(InstallInfo.GuestType, 7);
}

TEST(InstallInfo, MissingFileLeavesNoAddresses) {
    TempDir dir;
    ScopedValue<std::string> app(AppPath, dir.folder());
    ScopedValue<std::string> web(WebServerURL, "old");
    ScopedValue<std::string> update(UpdateBaseURL, "old");
    ScopedValue<TInstallInfo> info(InstallInfo, {});
    InstallInfo.GuestType = 9;
    // With no file, the call returns false and clears earlier results: both addresses become empty
    // and InstallInfo is reset, so GuestType 9 goes back to 0.
    EXPECT_FALSE(LoadInstallation());
    EXPECT_EQ(WebServerURL, "");
    EXPECT_EQ(UpdateBaseURL, "");
    EXPECT_EQ(InstallInfo.GuestType, 0);
}

TEST(InstallInfo, ShippedFileIsComplete) {
    TInstallInfo info;
    TInstallServers servers;
    // IRT_DATASRC_DIR is a string macro joined to the file name, so this reads the install.ini
    // that ships rather than a test copy.
    ASSERT_TRUE(LoadInstallInfo(IRT_DATASRC_DIR "/install.ini", info, servers));
    EXPECT_FALSE(info.UpdateURL.empty());
    EXPECT_FALSE(servers.OwnerServer.empty());
    EXPECT_FALSE(servers.EditionServer.empty());
    EXPECT_FALSE(servers.DefaultServer.empty());
    EXPECT_FALSE(servers.WebServiceServer.empty());
    // With the shipped settings, neither owner nor edition applies, so the choice falls through to
    // the default server.
    EXPECT_EQ(ChooseWebServerURL(info, servers), servers.DefaultServer);
    // A fresh installation talks to the server program on this machine.
    EXPECT_EQ(servers.DefaultServer, "http://127.0.0.1:8080");
    EXPECT_EQ(info.UpdateURL, "http://127.0.0.1:8080/update");
}

TEST(Globals, StartValues) {
    EXPECT_FALSE(AdminLoggedIn);
    EXPECT_FALSE(AutoIdentify);
}
