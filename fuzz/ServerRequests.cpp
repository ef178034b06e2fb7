// Raw HTTP requests from outside, fed in process to every route of our server as
// one connection: whatever arrives, the server answers or closes, never crashes,
// and a stored share is never empty nor larger than a code file can be.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzSupport.h"
#include "server/ShareServer.h"

namespace {

irt::server::ShareServer& server() {
    static std::unique_ptr<irt::server::ShareServer> s = [] {
        irt::server::TServerOptions o(irt::fuzz::ScratchFolder() + "server", irt::server::THashCost::Minimal);
        o.BusyTimeoutMs = 10;
        o.LogFile = irt::fuzz::ScratchFolder() + "server.log";
        o.Throttle.FreeFailures = 1 << 30; // every input may log in
        o.Throttle.AccountFreeFailures = 1 << 30;
        o.Throttle.RegistrationsPerHour = 1 << 30;
        o.Throttle.RegistrationsPerHourPerNetwork = 1 << 30;
        o.Throttle.RegistrationsPerHourInAll = 1 << 30;
        auto made = std::make_unique<irt::server::ShareServer>(o);
        made->Store().AddAccount("alice", "pw", false, 0);
        made->Store().AddAccount("admin7", "pw", true, 7);
        irt::server::TShare share{0, 'A', 0, "TV", "SONY", "RM-1", "", "alice", 1, irt::Bytes{1, 2, 3}};
        made->Store().AddShare(share);
        share.Service = 'B';
        share.GuestType = 7;
        made->Store().AddShare(share);
        std::string list = "remoteCount=1\nsoftid=1\nfilecount=0\n";
        irt::fuzz::WriteScratchFile("server/update/up.txt", reinterpret_cast<const uint8_t*>(list.data()), list.size());
        return made;
    }();
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    irt::server::ShareServer& s = server();
    s.HandleRaw(std::string_view(reinterpret_cast<const char*>(Data), Size));
    for (char service : {'A', 'B'})
        for (const irt::server::TShare& share : s.Store().ListShares(service, std::nullopt, true))
            FUZZ_CHECK(!share.Data.empty() && share.Data.size() <= irt::server::MaxShareBytes);
    return 0;
}
