#pragma once
// Throttles password guessing and mass registration. Failed log-ins are counted
// per address and per account and address together; past a few free ones each
// further failure locks that address (for every account), and that account from
// that address, for a time that doubles up to a cap. An account is never locked
// for everyone: its owner, from an address that has not failed, still gets in.
// Registrations are counted per address and over all addresses within an hour.
// Records are forgotten after a quiet hour.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace irt::server {

struct TThrottleLimits {
    int FreeFailures = 5;
    std::chrono::milliseconds FirstLock{1000};
    std::chrono::milliseconds MaxLock{15 * 60 * 1000};
    int RegistrationsPerHour = 5;         // from one address
    int RegistrationsPerHourInAll = 100; // from all addresses together
};

class LoginGuard {
public:
    using Clock = std::chrono::steady_clock;
    explicit LoginGuard(TThrottleLimits Limits) : limits_(Limits) {}

    // How long a log-in to Account from Address must still wait; zero when it
    // may be tried now.
    std::chrono::milliseconds Wait(const std::string& Account, const std::string& Address) {
        return WaitAt(Account, Address, Clock::now());
    }
    void Failed(const std::string& Account, const std::string& Address) { FailedAt(Account, Address, Clock::now()); }
    // A success clears the failures of the account from that address (the
    // address keeps its own).
    void Succeeded(const std::string& Account, const std::string& Address);
    // Counts a registration from Address; false when the hour's share of the
    // address, or of all addresses, is used.
    bool MayRegister(const std::string& Address);

    // The same at a given time.
    std::chrono::milliseconds WaitAt(const std::string& Account, const std::string& Address, Clock::time_point Now);
    void FailedAt(const std::string& Account, const std::string& Address, Clock::time_point Now);

private:
    struct Record {
        int Failures = 0;
        Clock::time_point LockedUntil{}, Last{};
    };
    void fail(Record& R, Clock::time_point Now);
    void forgetOld(Clock::time_point Now);
    TThrottleLimits limits_;
    std::mutex mutex_;
    std::map<std::string, Record> pairs_, addresses_;
    std::map<std::string, std::pair<int, Clock::time_point>> registrations_;
    std::pair<int, Clock::time_point> allRegistrations_{0, {}};
};

} // namespace irt::server
