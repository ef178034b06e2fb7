#pragma once
// Throttles password guessing and mass registration: failed log-ins are counted
// per account and per address; past a few free ones each further failure locks
// both out for a time that doubles up to a cap. Registrations are counted per
// address within an hour. Records are forgotten after a quiet hour.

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
    int RegistrationsPerHour = 5;
};

class LoginGuard {
public:
    using Clock = std::chrono::steady_clock;
    explicit LoginGuard(TThrottleLimits Limits) : limits_(Limits) {}

    // How long Account, or Address, must still wait before a log-in is tried;
    // zero when it may be tried now.
    std::chrono::milliseconds Wait(const std::string& Account, const std::string& Address);
    void Failed(const std::string& Account, const std::string& Address);
    // A success clears the account's failures (the address keeps its own).
    void Succeeded(const std::string& Account);
    // Counts a registration from Address; false when its hour's share is used.
    bool MayRegister(const std::string& Address);

private:
    struct Record {
        int Failures = 0;
        Clock::time_point LockedUntil{}, Last{};
    };
    void fail(Record& R, Clock::time_point Now);
    void forgetOld(Clock::time_point Now);
    TThrottleLimits limits_;
    std::mutex mutex_;
    std::map<std::string, Record> accounts_, addresses_;
    std::map<std::string, std::pair<int, Clock::time_point>> registrations_;
};

} // namespace irt::server
