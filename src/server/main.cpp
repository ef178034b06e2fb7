// irshare-server: the share, web-service and update server the program talks to.
//
//   irshare-server [--host 127.0.0.1] [--port 8080] [--data irshare-data] [--update DIR] [--log FILE]
//                  [--workers N] [--per-address N] [--max-connections N]
//                  [--request-deadline SECONDS] [--fault NAME]
//                  [--behind-proxy]                   (client address from X-Real-IP)
//   irshare-server [--data DIR | --update DIR] --init-update (a starter update folder)
//   irshare-server --data DIR --add-user NAME          (password read from stdin)
//   irshare-server --data DIR --add-admin NAME --guest-type N
//   irshare-server --data DIR --browse-all N on|off
//   irshare-server --keygen SECRET-KEY-FILE            (prints the public key)
//   irshare-server --sign FILE SECRET-KEY-FILE VERSION (writes FILE.sig)
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sodium.h>
#include <string>
#include <thread>
#include <vector>

#include "online/UpdateInstall.h"
#include "platform/AtomicFile.h"
#include "server/ServerCommandLine.h"
#include "server/ShareServer.h"

using namespace irt;
using namespace irt::server;

namespace {

// Set by the signal handler and polled by serve's loop every 100 ms; being atomic, the handler's
// write is seen by the main thread.
std::atomic<bool> stopRequested{false};

// Only raises the flag: the server is stopped on the main thread once the poll loop sees it, not
// inside the handler.
void onSignal(int) { stopRequested = true; }

// Any error goes first, then the usage text, both to stderr; the result 2 is what main and serve
// return for a bad command line.
int usage(const std::string& error) {
    if (!error.empty()) std::cerr << "irshare-server: " << error << "\n";
    std::cerr << "usage: irshare-server [--host H] [--port N] [--data DIR] [--update DIR] [--log FILE] [--workers N]\n"
                 "                      [--per-address N] [--max-connections N] [--request-deadline S]\n"
                 "                      [--behind-proxy] [--fault NAME]\n"
                 "       irshare-server --data DIR --add-user NAME | --add-admin NAME --guest-type N\n"
                 "       irshare-server --data DIR --browse-all N on|off\n"
                 "       irshare-server --data DIR | --update DIR --init-update\n"
                 "       irshare-server --keygen SECRET-KEY-FILE | --sign FILE SECRET-KEY-FILE VERSION\n";
    return 2;
}

// One line from stdin; a trailing carriage return from a CRLF line end is dropped so it does not
// become part of the password. Empty input gives an empty password, which AddAccount refuses.
std::string readPassword() {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

// The secret key is written atomically with mode 0600 and only the public key is printed, in hex;
// when the write fails nothing is printed and the result is 1.
int keygen(const std::string& secretFile) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    if (!WriteFileAtomic(secretFile, Bytes(sk, sk + sizeof sk), 0600)) return 1;
    // Two hex digits per key byte plus the terminating NUL that sodium_bin2hex writes.
    char hex[2 * sizeof pk + 1];
    std::cout << sodium_bin2hex(hex, sizeof hex, pk, sizeof pk) << "\n";
    return 0;
}

// The signature covers the version too, so that an old signed setup cannot be
// offered as a new one.
int sign(const std::string& file, const std::string& secretFile, const std::string& version) {
    // The file may be up to 1 GiB; the key file must be exactly a secret key's size, so a wrong
    // file fails with 1 before anything is signed.
    Bytes data, sk;
    if (version.empty() || !ReadWholeFile(file, data, size_t(1) << 30) || !ReadWholeFile(secretFile, sk, 1024) ||
        sk.size() != crypto_sign_SECRETKEYBYTES)
        return 1;
    Bytes message = SignedSetupMessage(data, version);
    Bytes sig(crypto_sign_BYTES);
    crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), sk.data());
    // The version's bytes follow the detached signature in the .sig file, so the signature's fixed
    // length separates the two.
    sig.insert(sig.end(), version.begin(), version.end());
    return WriteFileAtomic(file + ".sig", sig) ? 0 : 1;
}


int serve(const TCommandLine& c) {
    TServerOptions options(c.Data, THashCost::Interactive);
    options.Limits = c.Limits;
    options.LogFile = c.LogFile;
    options.UpdateFolder = c.Update;
    options.BehindProxy = c.BehindProxy;
    ShareServer server(options);
    if (!c.Fault.empty()) {
        // A name that maps to TFault::None is refused as unknown, before the server starts.
        if (FaultFromName(c.Fault) == TFault::None) return usage("unknown fault " + c.Fault);
        server.SetFault(FaultFromName(c.Fault));
    }
    // SIGPIPE is ignored so that writing to a connection the client closed returns an error
    // instead of ending the process.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    int port = server.Start(c.Host, c.Port);
    if (port < 0) {
        std::cerr << "irshare-server: cannot listen on " << c.Host << ":" << c.Port << "\n";
        return 1;
    }
    // The address printed uses the port Start returned, not the one asked for.
    std::cerr << "irshare-server: serving " << c.Data << " on http://" << c.Host << ":" << port << std::endl;
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
}

// The first request found wins, in this order: keygen, sign, init-update, browse-all, add account,
// else serve.
int run(const TCommandLine& c) {
    if (!c.KeygenFile.empty()) return keygen(c.KeygenFile);
    if (!c.Sign.empty()) return sign(c.Sign[0], c.Sign[1], c.Sign[2]);
    if (c.InitUpdate) {
        std::string error;
        // Without --update the folder is "update" inside the data folder.
        if (InitUpdateFolder(c.Update.empty() ? c.Data + "/update" : c.Update, error)) return 0;
        std::cerr << "irshare-server: " << error << "\n";
        return 1;
    }
    if (c.BrowseAll) {
        // The server is built but never started, only to reach its store.
        ShareServer server({c.Data, THashCost::Interactive});
        return server.Store().SetBrowseAll(c.BrowseAll->first, c.BrowseAll->second) ? 0 : 1;
    }
    if (!c.AddUser.empty() || !c.AddAdmin.empty()) {
        ShareServer server({c.Data, THashCost::Interactive});
        // The admin flag depends only on whether --add-admin was given, whichever name is used.
        std::string name = c.AddUser.empty() ? c.AddAdmin : c.AddUser;
        if (!server.Store().AddAccount(name, readPassword(), !c.AddAdmin.empty(), c.GuestType)) {
            std::cerr << "irshare-server: the account was not added (name taken or not acceptable)\n";
            return 1;
        }
        return 0;
    }
    return serve(c);
}

} // namespace

int main(int argc, char** argv) {
    // libsodium must be initialised before keygen, sign or the store's hashing; failure exits with
    // 1 and no message.
    if (sodium_init() < 0) return 1;
    std::string error;
    auto line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!line) return usage(error);
    // Exceptions, such as the store's std::runtime_error when its database cannot be opened,
    // become one message and status 1.
    try {
        return run(*line);
    } catch (const std::exception& e) {
        std::cerr << "irshare-server: " << e.what() << "\n";
        return 1;
    }
}
