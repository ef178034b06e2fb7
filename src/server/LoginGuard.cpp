#include "server/LoginGuard.h"

#include <algorithm>

#include "platform/AsciiCase.h"

namespace irt::server {

namespace {

constexpr auto Quiet = std::chrono::hours(1);
constexpr size_t MaxRecords = 100000;

// Names match in any case.
std::string pairKey(const std::string& Account, const std::string& Address) {
    return ToLowerAscii(std::string_view(Account).substr(0, 64)) + '\n' + Address;
}

template <class Map, class Last>
void dropQuiet(Map& map, LoginGuard::Clock::time_point now, Last last) {
    for (auto it = map.begin(); it != map.end();) it = now - last(it->second) > Quiet ? map.erase(it) : std::next(it);
    if (map.size() > MaxRecords) map.clear(); // a flood of names must not grow without end
}

} // namespace

std::chrono::milliseconds LoginGuard::WaitAt(const std::string& Account, const std::string& Address,
                                              Clock::time_point Now) {
    std::lock_guard lock(mutex_);
    Clock::time_point now = Now, until = now;
    if (auto it = pairs_.find(pairKey(Account, Address)); it != pairs_.end())
        until = std::max(until, it->second.LockedUntil);
    if (auto it = addresses_.find(Address); it != addresses_.end()) until = std::max(until, it->second.LockedUntil);
    return std::chrono::ceil<std::chrono::milliseconds>(until - now);
}

void LoginGuard::fail(Record& R, Clock::time_point Now) {
    R.Last = Now;
    if (++R.Failures <= limits_.FreeFailures) return;
    int doublings = std::min(R.Failures - limits_.FreeFailures - 1, 20);
    auto lock = std::min<std::chrono::milliseconds>(limits_.FirstLock * (1LL << doublings), limits_.MaxLock);
    R.LockedUntil = Now + lock;
}

void LoginGuard::FailedAt(const std::string& Account, const std::string& Address, Clock::time_point Now) {
    std::lock_guard lock(mutex_);
    forgetOld(Now);
    fail(pairs_[pairKey(Account, Address)], Now);
    fail(addresses_[Address], Now);
}

void LoginGuard::Succeeded(const std::string& Account, const std::string& Address) {
    std::lock_guard lock(mutex_);
    pairs_.erase(pairKey(Account, Address));
}

bool LoginGuard::MayRegister(const std::string& Address) {
    std::lock_guard lock(mutex_);
    Clock::time_point now = Clock::now();
    forgetOld(now);
    // Counts within an hour from the first; a refused one counts too.
    auto take = [now](std::pair<int, Clock::time_point>& window, int limit) {
        auto& [count, since] = window;
        if (count == 0 || now - since > Quiet) {
            count = 0;
            since = now;
        }
        return ++count <= limit;
    };
    if (!take(registrations_[Address], limits_.RegistrationsPerHour)) return false;
    return take(allRegistrations_, limits_.RegistrationsPerHourInAll);
}

void LoginGuard::forgetOld(Clock::time_point Now) {
    auto last = [](const Record& r) { return r.Last; };
    dropQuiet(pairs_, Now, last);
    dropQuiet(addresses_, Now, last);
    dropQuiet(registrations_, Now, [](const std::pair<int, Clock::time_point>& r) { return r.second; });
}

} // namespace irt::server
