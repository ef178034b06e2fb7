/*
 * Throttles log-ins and registrations by client address and account name. Each failed log-in
 * counts against the account-and-address pair, the address and the account, and each count past
 * its free allowance locks that key for a doubling time; WaitAt gives the longest of those locks
 * that applies. A successful log-in clears the pair's record and marks the address proven for the
 * account, which lifts the account's lock for it and may ask the caller to store it, to be fed
 * back later through RestoreProven. Registrations are counted in hour-long windows per address,
 * per network and in all. Each method that reads or changes this state holds mutex_.
 */
#include "server/LoginGuard.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

#include "platform/AsciiCase.h"

namespace irt::server {

namespace {

// How long a record must stay untouched before forgetQuiet may drop it, and how long a counting
// window lasts before it starts again from zero.
constexpr auto Quiet = std::chrono::hours(1);
// How often a proven address that keeps logging in is stored anew: well within
// ProvenFor, so that start-up never drops an address in use.
constexpr auto StoreProvenEvery = std::chrono::hours(24);

// Only the first 64 bytes are kept, so two names that share those bytes share one key.
std::string accountKey(const std::string& Account) { return ToLowerAscii(std::string_view(Account).substr(0, 64)); }

// Names match in any case.
std::string pairKey(const std::string& Account, const std::string& Address) {
    // The newline separates the two parts, so that an account text and an address text cannot join
    // into another pair's key.
    return accountKey(Account) + '\n' + LoginGuard::AddressKey(Address);
}

// Passed to each store of Records: a record counts as locked while its LockedUntil is still ahead
// of now.
template <class R>
bool locked(const R& r, LoginGuard::Clock::time_point now) {
    return r.LockedUntil > now;
}
// Passed to the stores of Windows, for which no entry is ever locked.
template <class V>
bool never(const V&, LoginGuard::Clock::time_point) {
    return false;
}

std::string prefixText(int family, unsigned char* bytes, int size, int prefix) {
    for (int bit = prefix; bit < size * 8; ++bit) bytes[bit / 8] &= (unsigned char)~(0x80 >> (bit % 8));
    char out[INET6_ADDRSTRLEN] = "";
    ::inet_ntop(family, bytes, out, sizeof out);
    return std::string(out) + "/" + std::to_string(prefix);
}

// Address with the bits past its prefix cleared, as "address/prefix"; an IPv4
// address at a prefix of 32 as it is; text that is no address as it is.
std::string masked(const std::string& Address, int V6Prefix, int V4Prefix) {
    // The first 12 bytes of an IPv4-mapped IPv6 address (::ffff:a.b.c.d).
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    unsigned char bytes[16];
    std::string v4 = Address;
    if (::inet_pton(AF_INET6, Address.c_str(), bytes) == 1) {
        if (std::memcmp(bytes, mapped, 12) != 0) return prefixText(AF_INET6, bytes, 16, V6Prefix);
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, bytes + 12, text, sizeof text);
        v4 = text;
    }
    // For a plain IPv4 address at 32, the text comes back exactly as it was given.
    if (::inet_pton(AF_INET, v4.c_str(), bytes) != 1 || V4Prefix >= 32) return v4;
    return prefixText(AF_INET, bytes, 4, V4Prefix);
}

} // namespace

LoginGuard::LoginGuard(TThrottleLimits Limits)
    : limits_(Limits), pairs_(Limits.MaxRecords, locked<Record>), addresses_(Limits.MaxRecords, locked<Record>),
      accounts_(Limits.MaxRecords, locked<Record>), registrations_(Limits.MaxRecords, never<Window>), networks_(Limits.MaxRecords, never<Window>) {}

// IPv6 clients are grouped by their /64, and IPv4 clients are keyed one address each.
std::string LoginGuard::AddressKey(const std::string& Address) { return masked(Address, 64, 32); }

// Wider groups for the registration cap per network: /48 for IPv6 and /24 for IPv4.
std::string LoginGuard::NetworkKey(const std::string& Address) { return masked(Address, 48, 24); }

std::chrono::milliseconds LoginGuard::WaitAt(const std::string& Account, const std::string& Address,
                                              Clock::time_point Now) {
    std::lock_guard lock(mutex_);
    // Starting from Now makes the answer zero when no lock is ahead.
    Clock::time_point until = Now;
    std::string pair = pairKey(Account, Address);
    if (Record* r = pairs_.Find(pair)) until = std::max(until, r->LockedUntil);
    if (Record* r = addresses_.Find(AddressKey(Address))) until = std::max(until, r->LockedUntil);
    // The brake over all addresses slows only those that never got in.
    if (Record* r = accounts_.Find(accountKey(Account)); r && !proven(accountKey(Account), AddressKey(Address), Now))
        until = std::max(until, r->LockedUntil);
    // Rounded up, so a lock with 0.4 ms left is reported as 1 ms rather than 0.
    return std::chrono::ceil<std::chrono::milliseconds>(until - Now);
}

void LoginGuard::fail(Record& R, int Free, Clock::time_point Now) {
    // The first Free failures cost nothing. With Free 3 and a FirstLock of 1 s, the 4th failure
    // locks for 1 s, the 5th for 2 s, the 6th for 4 s, and so on up to MaxLock. Capping doublings
    // at 20 keeps the shift from overflowing.
    if (++R.Failures <= Free) return;
    int doublings = std::min(R.Failures - Free - 1, 20);
    auto lock = std::min<std::chrono::milliseconds>(limits_.FirstLock * (1LL << doublings), limits_.MaxLock);
    // Taking the max means a new failure never shortens a lock already set.
    R.LockedUntil = std::max(R.LockedUntil, Now + lock);
}

void LoginGuard::FailedAt(const std::string& Account, const std::string& Address, Clock::time_point Now) {
    std::lock_guard lock(mutex_);
    forgetQuiet(Now);
    fail(pairs_.Touch(pairKey(Account, Address), Now), limits_.FreeFailures, Now);
    fail(addresses_.Touch(AddressKey(Address), Now), limits_.FreeFailures, Now);
    fail(accounts_.Touch(accountKey(Account), Now), limits_.AccountFreeFailures, Now);
}

bool LoginGuard::SucceededAt(const std::string& Account, const std::string& Address, Clock::time_point Now) {
    std::lock_guard lock(mutex_);
    forgetQuiet(Now);
    // Only the pair's record is cleared: the address and account records keep their failures.
    pairs_.Erase(pairKey(Account, Address));
    std::string account = accountKey(Account);
    Proven& entry = prove(account, AddressKey(Address), Now);
    // Counted from the last store, not the last log-in: one who logs in more
    // than once a day would otherwise never be stored again.
    if (entry.Stored && Now - *entry.Stored < StoreProvenEvery) return false;
    // The store count is kept per account in an hour-long window, so an account makes at most
    // ProvenPerAccount stores an hour.
    Window& stored = proven_[account].Stored;
    if (stored.Count == 0 || Now - stored.Since > Quiet) stored = Window{0, Now};
    if (size_t(stored.Count) >= limits_.ProvenPerAccount) return false;
    ++stored.Count;
    entry.Stored = Now;
    return true;
}

void LoginGuard::RestoreProven(const std::string& Account, const std::string& Address, Clock::time_point When) {
    std::lock_guard lock(mutex_);
    Proven& entry = prove(accountKey(Account), AddressKey(Address), When);
    // Keeps the later of the stored times when the same address is restored more than once.
    entry.Stored = std::max(entry.Stored.value_or(When), When);
}

bool LoginGuard::proven(const std::string& Account, const std::string& Address, Clock::time_point Now) const {
    auto found = proven_.find(Account);
    if (found == proven_.end()) return false;
    for (const Proven& p : found->second.Addresses)
        if (p.Address == Address) return Now - p.Last <= ProvenFor;
    return false;
}

LoginGuard::Proven& LoginGuard::prove(const std::string& Account, const std::string& Address, Clock::time_point When) {
    std::vector<Proven>& list = proven_[Account].Addresses;
    Proven entry{Address, When, std::nullopt};
    auto at = std::find_if(list.begin(), list.end(), [&](const Proven& p) { return p.Address == Address; });
    if (at != list.end()) {
        entry = *at;
        entry.Last = std::max(When, at->Last);
        list.erase(at);
    } else if (list.size() >= std::max<size_t>(limits_.ProvenPerAccount, 1)) {
        list.erase(list.begin()); // the account's oldest
    }
    // Oldest first.
    auto place = std::find_if(list.begin(), list.end(), [&](const Proven& p) { return p.Last > entry.Last; });
    // The entry keeps its Stored time when it is moved. The reference it returns points into the
    // vector and is only good until the list changes again.
    return *list.insert(place, std::move(entry));
}

TRegistrationLimit LoginGuard::ReserveAt(const std::string& Address, Clock::time_point Now) {
    std::lock_guard lock(mutex_);
    forgetQuiet(Now);
    auto open = [Now](Window& w, int limit) {
        if (w.Count == 0 || Now - w.Since > Quiet) w = Window{0, Now};
        return w.Count < limit;
    };
    // Both records are touched even when the request is then refused.
    Window& address = registrations_.Touch(AddressKey(Address), Now);
    Window& network = networks_.Touch(NetworkKey(Address), Now);
    if (!open(address, limits_.RegistrationsPerHour)) return TRegistrationLimit::Address;
    if (!open(network, limits_.RegistrationsPerHourPerNetwork)) return TRegistrationLimit::Network;
    if (!open(allRegistrations_, limits_.RegistrationsPerHourInAll)) return TRegistrationLimit::Closed;
    // The three counts rise together, and only when all three windows have room.
    ++address.Count;
    ++network.Count;
    ++allRegistrations_.Count;
    return TRegistrationLimit::Open;
}

void LoginGuard::ReleaseRegistration(const std::string& Address) {
    std::lock_guard lock(mutex_);
    // Does not go below zero; a record already forgotten (null) is skipped.
    auto give = [](Window* w) {
        if (w && w->Count > 0) --w->Count;
    };
    give(registrations_.Find(AddressKey(Address)));
    give(networks_.Find(NetworkKey(Address)));
    give(&allRegistrations_);
}

void LoginGuard::forgetQuiet(Clock::time_point Now) {
    // Only the oldest records are looked at: those quiet for an hour.
    pairs_.ForgetQuiet(Now, Quiet);
    addresses_.ForgetQuiet(Now, Quiet);
    accounts_.ForgetQuiet(Now, Quiet);
    registrations_.ForgetQuiet(Now, Quiet);
    networks_.ForgetQuiet(Now, Quiet);
    // The proven lists are swept at most once an hour.
    if (Now - provenSwept_ <= Quiet) return;
    provenSwept_ = Now;
    for (auto it = proven_.begin(); it != proven_.end();) {
        std::vector<Proven>& list = it->second.Addresses;
        std::erase_if(list, [&](const Proven& p) { return Now - p.Last > ProvenFor; });
        const Window& stored = it->second.Stored;
        const bool storing = stored.Count > 0 && Now - stored.Since <= Quiet;
        // An account whose hour of stores is still open is kept even with no addresses left, so
        // its store count is not reset early.
        it = list.empty() && !storing ? proven_.erase(it) : std::next(it);
    }
}

} // namespace irt::server
