#pragma once
// Throttles password guessing and mass registration. Failed log-ins are counted
// per address, per account and address together, and per account over all
// addresses; past a few free ones each further failure locks that address (for
// every account), that account from that address, and that account from every
// address that has never logged in as it, for a time that doubles up to a cap.
// An account is never locked for its owner: an address that logged in as it
// before keeps its way in, and so does any address while only others guess.
// Those proven addresses are kept per account (its newest few, for 30 days),
// so that no other account's log-ins can push them out.
// An IPv6 client is counted by its /64, which it usually holds whole.
// Registrations are counted per address, per network (IPv4 /24, IPv6 /48) and
// over all addresses within an hour; only those that cost count (an account
// made or a password hash computed). Records are forgotten after a quiet hour,
// and each table is bounded by dropping its oldest record that holds no lock.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/RecentTable.h"

namespace irt::server {

struct TThrottleLimits {
    int FreeFailures = 5;          // per address, and per account from one address
    int AccountFreeFailures = 10;  // per account from all addresses together
    std::chrono::milliseconds FirstLock{1000};
    std::chrono::milliseconds MaxLock{15 * 60 * 1000};
    int RegistrationsPerHour = 5;            // from one address
    int RegistrationsPerHourPerNetwork = 20; // from one network
    int RegistrationsPerHourInAll = 100;     // from all addresses together
    size_t MaxRecords = 100000;              // per table
    size_t ProvenPerAccount = 32;            // addresses an account's owner keeps its way in from
};

// Why a registration may not go ahead now.
enum class TRegistrationLimit { Open, Address, Network, Closed /* the limit over all addresses */ };

class LoginGuard {
public:
    using Clock = std::chrono::steady_clock;
    explicit LoginGuard(TThrottleLimits Limits);

    // Each at the time Now, from the caller's clock (the server's, which tests
    // may move on).
    // How long a log-in to Account from Address must still wait; zero when it
    // may be tried now.
    std::chrono::milliseconds WaitAt(const std::string& Account, const std::string& Address, Clock::time_point Now);
    void FailedAt(const std::string& Account, const std::string& Address, Clock::time_point Now);
    // A success clears the failures of the account from that address (the
    // address keeps its own) and proves the address for the account. True when
    // the address is to be kept in storage: it is newly proven, or storage last
    // kept it a day or more before, however often it logged in since (at most
    // ProvenPerAccount an hour for one account, so that a flood of log-ins
    // costs no flood of writes).
    bool SucceededAt(const std::string& Account, const std::string& Address, Clock::time_point Now);
    // Takes a registration's place for Address, or says which limit is reached.
    TRegistrationLimit ReserveAt(const std::string& Address, Clock::time_point Now);
    // Gives a reserved place back: the registration cost nothing.
    void ReleaseRegistration(const std::string& Address);
    // An address proven for Account at When, as storage kept it (and when it
    // kept it).
    void RestoreProven(const std::string& Account, const std::string& Address, Clock::time_point When);
    // How long a proven address keeps its way in.
    static constexpr auto ProvenFor = std::chrono::hours(24 * 30);

    // The key an address is counted by: an IPv4 address as it is (also when
    // written as IPv4-mapped IPv6), an IPv6 address by its /64.
    static std::string AddressKey(const std::string& Address);
    // The network it belongs to: an IPv4 /24, an IPv6 /48.
    static std::string NetworkKey(const std::string& Address);

private:
    struct Record {
        int Failures = 0;
        Clock::time_point LockedUntil{};
    };
    struct Window {
        int Count = 0;
        Clock::time_point Since{};
    };
    struct Proven {
        std::string Address;
        Clock::time_point Last;                  // its latest log-in
        std::optional<Clock::time_point> Stored; // when storage last kept it
    };
    void fail(Record& R, int Free, Clock::time_point Now);
    void forgetQuiet(Clock::time_point Now);
    bool proven(const std::string& Account, const std::string& Address, Clock::time_point Now) const;
    // Proves Address for Account at When; its entry.
    Proven& prove(const std::string& Account, const std::string& Address, Clock::time_point When);
    TThrottleLimits limits_;
    std::mutex mutex_;
    RecentTable<Record> pairs_, addresses_, accounts_;
    struct ProvenList {
        std::vector<Proven> Addresses; // oldest first, at most ProvenPerAccount
        Window Stored;                 // how many were handed to storage this hour
    };
    // By account: the addresses that logged in as it. Addresses past
    // ProvenFor are dropped once an hour (forgetQuiet), not on every call.
    std::unordered_map<std::string, ProvenList> proven_;
    Clock::time_point provenSwept_{};
    RecentTable<Window> registrations_, networks_;
    Window allRegistrations_;
};

} // namespace irt::server
