#pragma once
// The server's storage in one SQLite file: accounts (password hashes only), the
// shares of both services with their code files, the owners' settings, and the
// addresses each account's owner logged in from.
// One connection guarded by a mutex; every statement is prepared with bound
// values.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <semaphore>
#include <set>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ByteIO.h"
#include "server/PasswordHash.h"

struct sqlite3;

namespace irt::server {

struct TAccount {
    int64_t Id = 0;
    std::string Name;
    int32_t Score = 0;
    bool Admin = false;      // administrator of service B's owner database
    int32_t GuestType = 0;   // the owner (guest type) an administrator manages
};

struct TShare {
    int64_t Id = 0;
    char Service = 'A'; // 'A' or 'B'
    int32_t GuestType = 0;
    std::string DeviceType, Brand, Model, Description, Provider;
    int32_t KeyCount = 0;
    Bytes Data;
};

// A password check that may find every hash slot taken until its time is up.
struct TCheck {
    std::optional<TAccount> Account;
    bool Busy = false; // no slot came free in time: nothing was checked
};

// An address its account's owner logged in from, and how long ago.
struct TProven {
    std::string Account, Address;
    std::chrono::seconds Age{0};
};

// A registration's outcome.
enum class TRegistration { Added, Refused /* name taken or not acceptable */, Busy, Abandoned };

class ShareStore {
public:
    using Clock = std::chrono::steady_clock;
    // Asked right before a change is committed: false when its answer can no
    // longer reach the client, and the change is dropped.
    using StillWanted = std::function<bool()>;

    // Opens (creating) the database file, private to its owner (0600); throws
    // std::runtime_error when it cannot. BusyTimeoutMs: how long a write waits
    // for another connection's lock before it fails.
    ShareStore(const std::string& FileName, THashCost Cost, int BusyTimeoutMs = 5000);
    ~ShareStore();
    ShareStore(const ShareStore&) = delete;
    ShareStore& operator=(const ShareStore&) = delete;

    // A new account; nullopt when the name is taken or the name or password is
    // not acceptable (see ValidAccountName).
    std::optional<int64_t> AddAccount(const std::string& Name, const std::string& Password, bool Admin,
                                      int32_t GuestType);
    // The account when the password is its password. An unknown name costs the
    // same hash as a known one, so that timing does not tell which names exist;
    // at most ConcurrentHashes run at once. A check that succeeded is
    // remembered for CheckMemory (by a keyed hash of name and password, never
    // the password), so a user's next requests do not pay the slow hash again.
    std::optional<TAccount> CheckAccount(const std::string& Name, const std::string& Password);
    // The same, waiting for a hash slot only until WaitUntil.
    TCheck Check(const std::string& Name, const std::string& Password, Clock::time_point WaitUntil);
    // A new user account, its hash waiting for a slot only until WaitUntil, and
    // stored only when Wanted still says so.
    TRegistration Register(const std::string& Name, const std::string& Password, Clock::time_point WaitUntil,
                           const StillWanted& Wanted);
    // How many password hashes were computed or checked, and the most at once.
    uint64_t HashesRun() const { return hashesRun_; }
    int PeakConcurrentHashes() const { return peakHashes_; }

    // Bumped by every change of the shares or owners' settings (caches of
    // answers built from them compare it).
    uint64_t Generation() const { return generation_; }
    std::optional<TAccount> AccountById(int64_t Id);
    // False when the storage failed.
    bool AddScore(int64_t AccountId, int32_t Delta);

    // The new share's id; nullopt when the storage failed (nothing stored).
    std::optional<int64_t> AddShare(const TShare& Share, const StillWanted& Wanted = {});
    // A share and its provider's reward in one transaction: both or neither. The
    // provider's new score; nullopt when the storage failed.
    std::optional<int32_t> AddShareWithScore(const TShare& Share, int64_t AccountId, int32_t Delta,
                                             const StillWanted& Wanted = {});
    // Without their code files unless WithData.
    std::vector<TShare> ListShares(char Service, std::optional<int32_t> GuestType, bool WithData = false);
    std::optional<TShare> GetShare(char Service, int64_t Id);
    // False when no such share was deleted (missing, or the storage failed).
    bool DeleteShare(char Service, int64_t Id);
    int64_t LastShareId(char Service, int32_t GuestType);

    bool SetBrowseAll(int32_t GuestType, bool Browse);
    bool BrowseAll(int32_t GuestType);

    // Records that the account's owner logged in from Address (an address key)
    // at When; only the account's newest Keep addresses are kept. False when the
    // storage failed.
    bool RememberProven(int64_t AccountId, const std::string& Address, size_t Keep,
                        std::chrono::system_clock::time_point When);
    // The addresses recorded within MaxAge before Now (older ones are forgotten).
    std::vector<TProven> ProvenAddresses(std::chrono::seconds MaxAge, std::chrono::system_clock::time_point Now);

    static constexpr int ConcurrentHashes = 4;
    static constexpr std::chrono::seconds CheckMemory{60};

private:
    bool insertShare(const TShare& Share);
    std::optional<int64_t> insertAccount(const std::string& Name, const std::string& Hash, bool Admin,
                                         int32_t GuestType);
    // Runs a password hash in one of the slots, counted; nullopt when no slot
    // came free before WaitUntil (none: wait as long as it takes).
    template <class Work>
    auto throttled(Work work, std::optional<Clock::time_point> WaitUntil) -> std::optional<decltype(work())>;
    TCheck check(const std::string& Name, const std::string& Password, std::optional<Clock::time_point> WaitUntil);
    std::string checkKey(const std::string& Name, const std::string& Password) const;
    bool addScore(int64_t AccountId, int32_t Delta);
    bool exec(const char* Sql);
    sqlite3* db_ = nullptr;
    THashCost cost_;
    std::mutex mutex_;
    std::string dummyHash_;
    std::counting_semaphore<ConcurrentHashes> hashSlots_{ConcurrentHashes};
    std::atomic<uint64_t> hashesRun_{0};
    std::atomic<int> runningHashes_{0}, peakHashes_{0};
    std::atomic<uint64_t> generation_{1};
    std::mutex memoryMutex_;
    // The checks running now (by their keys): a request of the same name and
    // password waits for that result instead of hashing again.
    std::condition_variable memoryChanged_;
    std::set<std::string> checking_;
    std::array<unsigned char, 32> memoryKey_{};
    std::unordered_map<std::string, std::pair<int64_t, std::chrono::steady_clock::time_point>> memory_;
};

// Letters, digits, ".", "-" and "_", 1 to 31 characters: fits the upload header
// and cannot break up the check request's "user=...&pswd=..." text.
bool ValidAccountName(const std::string& Name);
// 1 to 31 bytes (the upload header's field), no line break.
bool ValidPassword(const std::string& Password);

} // namespace irt::server
