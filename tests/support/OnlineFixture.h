#pragma once
// Every online test talks to our server program, started in this process on
// 127.0.0.1 at a free port, with its storage, the program's folders, settings and
// remembered log-ins in a temporary folder, a secret store in memory and short
// time-outs.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "online/OnlineSettings.h"
#include "online/SecretStore.h"
#include "online/ShareDatabase.h"
#include "online/TeleShare.h"
#include "platform/UserRegistry.h"
#include "server/ShareServer.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace irt::test {

class MemorySecretStore : public ISecretStore {
public:
    bool Store(const std::string& Account, const std::string& Secret) override {
        secrets[Account] = Secret;
        return true;
    }
    std::optional<std::string> Lookup(const std::string& Account) override {
        auto it = secrets.find(Account);
        if (it == secrets.end()) return std::nullopt;
        return it->second;
    }
    void Clear(const std::string& Account) override { secrets.erase(Account); }
    std::map<std::string, std::string> secrets;
};

// A password that would rewrite an unencoded query or cut it short.
inline const std::string HostilePassword = "p&aid=1#x%20+";

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppPath = dir.folder() + "app/";
        UserDataPath = dir.folder() + "data/";
        UserConfigPath = dir.folder() + "config/";
        SetRegistryFile(dir.folder() + "config/registry.ini");
        // Every UI text the online parts show, each one telling its number.
        std::string texts = "[1]\n";
        for (int n : {10, 15, 24, 28, 29, 31, 32, 42, 43, 48, 57, 58, 70, 71, 72, 421, 427})
            texts += "con_str" + std::to_string(1000 + n).substr(1) + "=Text " + std::to_string(n) + "\n";
        for (int n : {420, 422, 423, 426})
            texts += "con_str" + std::to_string(n) + "=Text " + std::to_string(n) + ": %s\n";
        dir.write("app/data/Language.ini", texts);
        ReleaseLangTexts();
        secrets = std::make_shared<MemorySecretStore>();
        SetSecretStore(secrets);
        RequestTimeoutMs = GenerousWaitMs; // tests of a stall set their own
        StartServer();
        aliceId = *server->Store().AddAccount("alice", HostilePassword, false, 0);
        server->Store().AddAccount("admin7", "s3cret&gtype=0", true, 7);
        InstallInfo = TInstallInfo{};
        InstallInfo.GuestType = 7;
        InstallInfo.OwnerName = "acme";
        ShareUserName.clear();
        ShareLogOut();
        ShareUserId = 0;
        TeleAdminName.clear();
        TeleAdminPassword.clear();
        AdminLoggedIn = false;
    }
    void TearDown() override {
        server.reset();
        ReleaseLangTexts();
        SetSecretStore(nullptr);
        SetRegistryFile("");
        RequestTimeoutMs = GenerousWaitMs;
        InstallInfo = TInstallInfo{};
        AdminLoggedIn = false;
    }
    void StartServer() {
        serverOptions.DataFolder = dir.folder() + "server";
        server = std::make_unique<server::ShareServer>(serverOptions);
        int port = server->Start("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        base = "http://127.0.0.1:" + std::to_string(port);
        WebServerURL = base;
        WebServiceURL = base + "/WebService.asmx";
        UpdateBaseURL = base + "/update";
    }
    void RestartServer() {
        server.reset();
        StartServer();
    }
    // A base address where nothing listens.
    void PointAtNothing() {
        server.reset();
        WebServerURL = "http://127.0.0.1:1";
        WebServiceURL = WebServerURL + "/WebService.asmx";
        UpdateBaseURL = WebServerURL + "/update";
    }
    void LogInAlice() {
        std::string message;
        ASSERT_EQ(CheckShareUser("alice", HostilePassword, message), TCheckResult::Accepted) << message;
    }

    TempDir dir;
    ScopedValue<std::string> app{AppPath, ""};
    ScopedValue<std::string> userData{UserDataPath, ""};
    ScopedValue<std::string> userConfig{UserConfigPath, ""};
    ScopedValue<std::string> web{WebServerURL, ""};
    ScopedValue<std::string> service{WebServiceURL, ""};
    ScopedValue<std::string> update{UpdateBaseURL, ""};
    std::shared_ptr<MemorySecretStore> secrets;
    std::unique_ptr<server::ShareServer> server;
    // Changed by a test before RestartServer.
    server::TServerOptions serverOptions{"", server::THashCost::Minimal};
    std::string base;
    int64_t aliceId = 0;
};

inline Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// How often What occurs in Text (a log, replies).
inline size_t Occurrences(const std::string& Text, const std::string& What) {
    size_t n = 0;
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++n;
    return n;
}

} // namespace irt::test
