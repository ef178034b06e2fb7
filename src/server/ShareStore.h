#pragma once
// The server's storage in one SQLite file: accounts (password hashes only), the
// shares of both services with their code files, and the owners' settings.
// One connection guarded by a mutex; every statement is prepared with bound
// values.

#include <cstdint>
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

class ShareStore {
public:
    // Opens (creating) the database file; throws std::runtime_error when it cannot.
    ShareStore(const std::string& FileName, THashCost Cost);
    ~ShareStore();
    ShareStore(const ShareStore&) = delete;
    ShareStore& operator=(const ShareStore&) = delete;

    // A new account; nullopt when the name is taken or the name or password is
    // not acceptable (see ValidAccountName).
    std::optional<int64_t> AddAccount(const std::string& Name, const std::string& Password, bool Admin,
                                      int32_t GuestType);
    // The account when the password is its password.
    std::optional<TAccount> CheckAccount(const std::string& Name, const std::string& Password);
    std::optional<TAccount> AccountById(int64_t Id);
    void AddScore(int64_t AccountId, int32_t Delta);

    int64_t AddShare(const TShare& Share);
    // Without their code files unless WithData.
    std::vector<TShare> ListShares(char Service, std::optional<int32_t> GuestType, bool WithData = false);
    std::optional<TShare> GetShare(char Service, int64_t Id);
    bool DeleteShare(char Service, int64_t Id);
    int64_t LastShareId(char Service, int32_t GuestType);

    void SetBrowseAll(int32_t GuestType, bool Browse);
    bool BrowseAll(int32_t GuestType);

private:
    sqlite3* db_ = nullptr;
    THashCost cost_;
    std::mutex mutex_;
};

// Letters, digits, ".", "-" and "_", 1 to 31 characters: fits the upload header
// and cannot break up the check request's "user=...&pswd=..." text.
bool ValidAccountName(const std::string& Name);
// 1 to 31 bytes (the upload header's field), no line break.
bool ValidPassword(const std::string& Password);

} // namespace irt::server
