// irshare-server: the share, web-service and update server the program talks to.
//
//   irshare-server [--host 127.0.0.1] [--port 8080] [--data irshare-data] [--fault NAME]
//   irshare-server --data DIR --add-user NAME          (password read from stdin)
//   irshare-server --data DIR --add-admin NAME --guest-type N
//   irshare-server --data DIR --browse-all N on|off
//   irshare-server --keygen SECRET-KEY-FILE            (prints the public key)
//   irshare-server --sign FILE SECRET-KEY-FILE         (writes FILE.sig)
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sodium.h>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "server/ShareServer.h"

using namespace irt;
using namespace irt::server;

namespace {

ShareServer* running = nullptr;

void onSignal(int) {
    if (running) running->Stop();
}

int usage() {
    std::cerr << "usage: irshare-server [--host H] [--port N] [--data DIR] [--fault NAME]\n"
                 "       irshare-server --data DIR --add-user NAME | --add-admin NAME --guest-type N\n"
                 "       irshare-server --data DIR --browse-all N on|off\n"
                 "       irshare-server --keygen SECRET-KEY-FILE | --sign FILE SECRET-KEY-FILE\n";
    return 2;
}

std::string readPassword() {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

int keygen(const std::string& secretFile) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    if (!WriteFileAtomic(secretFile, Bytes(sk, sk + sizeof sk), 0600)) return 1;
    char hex[2 * sizeof pk + 1];
    std::cout << sodium_bin2hex(hex, sizeof hex, pk, sizeof pk) << "\n";
    return 0;
}

int sign(const std::string& file, const std::string& secretFile) {
    Bytes data, sk;
    if (!ReadWholeFile(file, data, size_t(1) << 30) || !ReadWholeFile(secretFile, sk, 1024) ||
        sk.size() != crypto_sign_SECRETKEYBYTES)
        return 1;
    Bytes sig(crypto_sign_BYTES);
    crypto_sign_detached(sig.data(), nullptr, data.data(), data.size(), sk.data());
    return WriteFileAtomic(file + ".sig", sig) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) return 1;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string host = "127.0.0.1", data = "irshare-data", fault, addUser, addAdmin;
    int port = 8080, guestType = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
        const std::string& a = args[i];
        if (a == "--host") host = next();
        else if (a == "--port") port = std::atoi(next().c_str());
        else if (a == "--data") data = next();
        else if (a == "--fault") fault = next();
        else if (a == "--add-user") addUser = next();
        else if (a == "--add-admin") addAdmin = next();
        else if (a == "--guest-type") guestType = std::atoi(next().c_str());
        else if (a == "--keygen") return keygen(next());
        else if (a == "--sign") {
            std::string file = next();
            return sign(file, next());
        } else if (a == "--browse-all") {
            int guest = std::atoi(next().c_str());
            bool on = next() == "on";
            ShareServer server({data, THashCost::Interactive});
            server.Store().SetBrowseAll(guest, on);
            return 0;
        } else return usage();
    }
    try {
        ShareServer server({data, THashCost::Interactive});
        if (!addUser.empty() || !addAdmin.empty()) {
            std::string name = addUser.empty() ? addAdmin : addUser;
            if (!server.Store().AddAccount(name, readPassword(), !addAdmin.empty(), guestType)) {
                std::cerr << "irshare-server: the account was not added (name taken or not acceptable)\n";
                return 1;
            }
            return 0;
        }
        if (!fault.empty()) {
            if (FaultFromName(fault) == TFault::None) return usage();
            server.SetFault(FaultFromName(fault));
        }
        running = &server;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::cerr << "irshare-server: serving " << data << " on http://" << host << ":" << port << "\n";
        if (!server.Listen(host, port)) {
            std::cerr << "irshare-server: cannot listen on " << host << ":" << port << "\n";
            return 1;
        }
        running = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "irshare-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
