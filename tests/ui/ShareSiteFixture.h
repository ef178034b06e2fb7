#pragma once
// Our share server on a free local port, with the user alice, for the window
// tests that send a page up: the program's addresses point at it while the site
// lives, and the log-in dialog logs alice in.

#include <string>

#include "codedata/ProgramGlobals.h"
#include "online/ShareDatabase.h"
#include "server/ShareServer.h"
#include "ui/BrowserFixture.h"

namespace irt::test {

class LocalShareSite {
public:
    LocalShareSite(const std::string& Root, ScriptedBrowserDialogs& Dialogs)
        : site_(server::TServerOptions{Root + "server", server::THashCost::Minimal}), web_(WebServerURL),
          service_(WebServiceURL) {
        const int port = site_.Start("127.0.0.1", 0);
        started_ = port > 0 && site_.Store().AddAccount("alice", "pa55-word", false, 0);
        WebServerURL = "http://127.0.0.1:" + std::to_string(port);
        WebServiceURL = WebServerURL + "/WebService.asmx";
        Dialogs.Login = [] {
            std::string message;
            return CheckShareUser("alice", "pa55-word", message) == TCheckResult::Accepted;
        };
    }
    ~LocalShareSite() {
        WebServerURL = web_;
        WebServiceURL = service_;
    }
    LocalShareSite(const LocalShareSite&) = delete;
    LocalShareSite& operator=(const LocalShareSite&) = delete;
    bool Started() const { return started_; }

private:
    server::ShareServer site_;
    std::string web_, service_;
    bool started_ = false;
};

} // namespace irt::test
