/*
 * Keeps accounts, shares, per-guest-type browse flags and the addresses each account logged in
 * from in one SQLite file, and hashes and checks passwords. Every public method holds mutex_ while
 * it touches the database; the lower-case helpers exec, addScore and insertShare expect the caller
 * to hold it already. Password hashing runs through throttled, which allows only as many hashes at
 * once as hashSlots_ has slots. A successful check is remembered for a while under a keyed digest
 * of name and password, and claims on that key let one check per pair run while the others wait.
 * generation_ rises after each share or browse-flag write.
 */
#include "server/ShareStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AsciiCase.h"

namespace irt::server {

namespace {

// Write-ahead logging: readers (another process too) no longer hold writers
// up, and a commit costs one sync; every commit is still synced before it is
// answered.
constexpr const char* Schema = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = FULL;
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  hash TEXT NOT NULL,
  score INTEGER NOT NULL DEFAULT 0,
  admin INTEGER NOT NULL DEFAULT 0,
  guest_type INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS shares (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  service TEXT NOT NULL,
  guest_type INTEGER NOT NULL DEFAULT 0,
  device_type TEXT NOT NULL, brand TEXT NOT NULL, model TEXT NOT NULL,
  description TEXT NOT NULL, provider TEXT NOT NULL,
  key_count INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS shares_newest ON shares (service, guest_type, id);
CREATE TABLE IF NOT EXISTS owners (
  guest_type INTEGER PRIMARY KEY,
  browse_all INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS proven (
  account_id INTEGER NOT NULL,
  address TEXT NOT NULL,
  last INTEGER NOT NULL,
  PRIMARY KEY (account_id, address));
)";

// Whole seconds since the epoch; proven.last holds these, and ProvenAddresses compares in the same
// unit.
int64_t unixSeconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// One prepared statement, finalised however the scope is left.
class Statement {
public:
    // Length -1 makes SQLite read the whole NUL-terminated text; a failure throws with SQLite's
    // message.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Indexes start at 1, as in SQLite; each bind returns the statement so calls chain.
    Statement& bind(int i, int64_t v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as std::string(1,
        // Service) may die before step.
        sqlite3_bind_text(st_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, const Bytes& v) {
        sqlite3_bind_blob(st_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True only for a row; both the end of the results and an error give false.
    bool step() { return sqlite3_step(st_) == SQLITE_ROW; }
    // A statement that returns no rows: true only when it ran to its end.
    bool run() { return sqlite3_step(st_) == SQLITE_DONE; }
    int64_t integer(int i) { return sqlite3_column_int64(st_, i); }
    std::string text(int i) {
        // A NULL column gives an empty string; the length comes from sqlite3_column_bytes, so
        // embedded NUL bytes are kept.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        return p ? std::string(p, size_t(sqlite3_column_bytes(st_, i))) : std::string();
    }
    Bytes blob(int i) {
        auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st_, i));
        return p ? Bytes(p, p + sqlite3_column_bytes(st_, i)) : Bytes();
    }

private:
    sqlite3_stmt* st_ = nullptr;
};

// Expects id, name, score, admin and guest_type in columns 0 to 4, as both account SELECTs list
// them; score and guest type are narrowed to 32 bits.
TAccount readAccount(Statement& s) {
    TAccount a;
    a.Id = s.integer(0);
    a.Name = s.text(1);
    a.Score = int32_t(s.integer(2));
    a.Admin = s.integer(3) != 0;
    a.GuestType = int32_t(s.integer(4));
    return a;
}

// Expects the ShareColumns order, with data as column 9 only when withData; an empty service text
// reads as 'A'.
TShare readShare(Statement& s, bool withData) {
    TShare sh;
    sh.Id = s.integer(0);
    sh.Service = s.text(1).empty() ? 'A' : s.text(1)[0];
    sh.GuestType = int32_t(s.integer(2));
    sh.DeviceType = s.text(3);
    sh.Brand = s.text(4);
    sh.Model = s.text(5);
    sh.Description = s.text(6);
    sh.Provider = s.text(7);
    sh.KeyCount = int32_t(s.integer(8));
    if (withData) sh.Data = s.blob(9);
    return sh;
}

// Callers append ", data" when they want the code file, then their FROM clause.
constexpr const char* ShareColumns =
    "SELECT id, service, guest_type, device_type, brand, model, description, provider, key_count";

} // namespace

// One to 31 ASCII letters, digits, '.', '-' or '_': "irt_user-1" passes, "a b" fails on the space,
// and 32 characters fail on length.
bool ValidAccountName(const std::string& Name) {
    if (Name.empty() || Name.size() > 31) return false;
    for (char c : Name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_'))
            return false;
    return true;
}

// One to 31 bytes containing no CR or LF; every other byte is allowed.
bool ValidPassword(const std::string& Password) {
    return !Password.empty() && Password.size() <= 31 && Password.find_first_of("\r\n") == std::string::npos;
}

// The steps run in order: create or restrict the file, open it, set the busy wait, start
// libsodium, draw the memory key, make the dummy hash, then create the tables.
ShareStore::ShareStore(const std::string& FileName, THashCost Cost, int BusyTimeoutMs) : cost_(Cost) {
    // The file holds password hashes: made private to its owner (and so are
    // the journal files SQLite creates beside it, which take its mode).
    if (int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // sqlite3_open can leave a handle even when it fails, so the handle is closed before throwing.
    if (sqlite3_open(FileName.c_str(), &db_) != SQLITE_OK) {
        std::string error = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
        sqlite3_close(db_);
        throw std::runtime_error(error);
    }
    // While another connection holds the lock, a statement retries for up to this many
    // milliseconds before it fails as busy.
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    // The memory key is drawn anew for each store, so remembered checks never outlive it.
    randombytes_buf(memoryKey_.data(), memoryKey_.size());
    // Made at the same cost as real hashes, so checking an unknown name takes as long as checking
    // a wrong password.
    dummyHash_ = HashPassword("no such account", Cost);
    char* error = nullptr;
    if (sqlite3_exec(db_, Schema, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string text = error ? error : "cannot create the tables";
        sqlite3_free(error);
        sqlite3_close(db_);
        throw std::runtime_error(text);
    }
}

ShareStore::~ShareStore() { sqlite3_close(db_); }

// Runs work while holding a hash slot. With no deadline it waits as long as needed, so the result
// always has a value; with a deadline it gives nullopt when no slot frees by then.
template <class Work>
auto ShareStore::throttled(Work work, std::optional<Clock::time_point> WaitUntil)
    -> std::optional<decltype(work())> {
    // The comma expression calls acquire() and then yields false, so the blocking form never
    // returns early.
    if (WaitUntil ? !hashSlots_.try_acquire_until(*WaitUntil) : (hashSlots_.acquire(), false)) return std::nullopt;
    // The slot and the count of running hashes come back even when the hash throws.
    struct Slot {
        ShareStore& store;
        explicit Slot(ShareStore& s) : store(s) {
            // On failure compare_exchange_weak reloads peak. For example, with peak 3 and now 4 it
            // stores 4; if another thread has meanwhile set 5, the reload ends the loop.
            int now = ++store.runningHashes_;
            for (int peak = store.peakHashes_; now > peak && !store.peakHashes_.compare_exchange_weak(peak, now);) {
            }
        }
        ~Slot() {
            --store.runningHashes_;
            // Counts every finished hash, including one that threw.
            ++store.hashesRun_;
            store.hashSlots_.release();
        }
    } slot(*this);
    return work();
}

// Keyed 32-byte BLAKE2b of the lower-cased name, a NUL and the password. The NUL keeps ("ab", "c")
// apart from ("a", "bc"). The plain copy is wiped, and the raw digest serves only as a map key.
std::string ShareStore::checkKey(const std::string& Name, const std::string& Password) const {
    std::string text = ToLowerAscii(Name); // names match in any case
    text += '\0';
    text += Password;
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       memoryKey_.data(), memoryKey_.size());
    sodium_memzero(text.data(), text.size());
    return std::string(reinterpret_cast<char*>(out), sizeof out);
}

// INSERT OR IGNORE leaves zero changes when the name already exists in any letter case (NOCASE),
// which gives nullopt; otherwise it gives the new row id. It takes mutex_ itself, so callers must
// not hold it.
std::optional<int64_t> ShareStore::insertAccount(const std::string& Name, const std::string& Hash, bool Admin,
                                                 int32_t GuestType) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT OR IGNORE INTO accounts (name, hash, admin, guest_type) VALUES (?, ?, ?, ?)");
    if (!s.bind(1, Name).bind(2, Hash).bind(3, Admin ? 1 : 0).bind(4, GuestType).run() || sqlite3_changes(db_) != 1)
        return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
}

std::optional<int64_t> ShareStore::AddAccount(const std::string& Name, const std::string& Password, bool Admin,
                                              int32_t GuestType) {
    if (!ValidAccountName(Name) || !ValidPassword(Password)) return std::nullopt;
    // No deadline is passed, so the optional always holds a value; an empty hash counts as
    // failure.
    std::string hashed = *throttled([&] { return HashPassword(Password, cost_); }, std::nullopt);
    if (hashed.empty()) return std::nullopt;
    return insertAccount(Name, hashed, Admin, GuestType);
}

// Returns Refused for an invalid or taken name, Busy when no hash slot frees by WaitUntil,
// Abandoned when Wanted says no after hashing, and otherwise Added. A name taken between the first
// look and the insert still ends as Refused through the ignored insert.
TRegistration ShareStore::Register(const std::string& Name, const std::string& Password, Clock::time_point WaitUntil,
                                   const StillWanted& Wanted) {
    if (!ValidAccountName(Name) || !ValidPassword(Password)) return TRegistration::Refused;
    {
        // A taken name costs no hash.
        std::lock_guard lock(mutex_);
        // name = ? uses the column's NOCASE collation, so "Bob" finds "bob".
        Statement s(db_, "SELECT 1 FROM accounts WHERE name = ?");
        s.bind(1, Name);
        if (s.step()) return TRegistration::Refused;
    }
    auto hashed = throttled([&] { return HashPassword(Password, cost_); }, WaitUntil);
    if (!hashed) return TRegistration::Busy;
    if (hashed->empty()) return TRegistration::Refused;
    // Asked after the slow hash and just before storing; a no leaves nothing written.
    if (Wanted && !Wanted()) return TRegistration::Abandoned;
    return insertAccount(Name, *hashed, false, 0) ? TRegistration::Added : TRegistration::Refused;
}

// Waits without a deadline and keeps only the account, dropping the busy flag.
std::optional<TAccount> ShareStore::CheckAccount(const std::string& Name, const std::string& Password) {
    return check(Name, Password, std::nullopt).Account;
}

TCheck ShareStore::Check(const std::string& Name, const std::string& Password, Clock::time_point WaitUntil) {
    return check(Name, Password, WaitUntil);
}

TCheck ShareStore::check(const std::string& Name, const std::string& Password,
                         std::optional<Clock::time_point> WaitUntil) {
    std::string key = checkKey(Name, Password);
    std::optional<int64_t> remembered;
    {
        // One check per name and password at a time; the others wait for it.
        std::unique_lock lock(memoryMutex_);
        // Uses a remembered success that has not expired, or claims the key in checking_, or else
        // waits for the claim's holder and looks again; with a deadline, a timeout answers busy.
        for (;;) {
            auto it = memory_.find(key);
            if (it != memory_.end() && it->second.second > Clock::now()) {
                remembered = it->second.first;
                break;
            }
            if (checking_.insert(key).second) break;
            if (!WaitUntil) memoryChanged_.wait(lock);
            else if (memoryChanged_.wait_until(lock, *WaitUntil) == std::cv_status::timeout) return {std::nullopt, true};
        }
    }
    // If the remembered account no longer exists, the check goes on to the database; mine is then
    // false, because this thread never claimed the key.
    if (remembered)
        if (auto account = AccountById(*remembered)) return {account, false};
    // Whatever the outcome, the next one waiting may go on.
    struct Done {
        // On every return path, Done drops this thread's claim and wakes all waiters so they look
        // at memory_ again.
        ShareStore& store;
        const std::string& key;
        bool mine;
        ~Done() {
            if (!mine) return;
            std::lock_guard lock(store.memoryMutex_);
            store.checking_.erase(key);
            store.memoryChanged_.notify_all();
        }
    } done{*this, key, !remembered};
    std::string stored;
    std::optional<TAccount> account;
    {
        std::lock_guard lock(mutex_);
        Statement s(db_, "SELECT id, name, score, admin, guest_type, hash FROM accounts WHERE name = ?");
        s.bind(1, Name);
        if (s.step()) {
            account = readAccount(s);
            stored = s.text(5);
        }
    }
    // An unknown name pays the same hash as a wrong password.
    auto verified = throttled([&] { return VerifyPassword(account ? stored : dummyHash_, Password); }, WaitUntil);
    // No hash slot by the deadline answers busy.
    if (!verified) return {std::nullopt, true};
    // A wrong password or an unknown name gives a value-initialised TCheck.
    if (!*verified || !account) return {};
    std::lock_guard lock(memoryMutex_);
    // When the memory holds 10000 entries it is emptied completely, so the following checks all
    // hash again.
    if (memory_.size() >= 10000) memory_.clear();
    // Remembered until now plus CheckMemory; an expired entry is skipped at the lookup and
    // overwritten here.
    memory_[key] = {account->Id, Clock::now() + CheckMemory};
    return {account, false};
}

// Reads the account without its hash column.
std::optional<TAccount> ShareStore::AccountById(int64_t Id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, name, score, admin, guest_type FROM accounts WHERE id = ?");
    s.bind(1, Id);
    if (!s.step()) return std::nullopt;
    return readAccount(s);
}

// SQLite's error text is discarded; only success or failure is returned.
bool ShareStore::exec(const char* Sql) { return sqlite3_exec(db_, Sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// False when no account has that id, since the update then changes no row.
bool ShareStore::addScore(int64_t AccountId, int32_t Delta) {
    Statement s(db_, "UPDATE accounts SET score = score + ? WHERE id = ?");
    return s.bind(1, Delta).bind(2, AccountId).run() && sqlite3_changes(db_) == 1;
}

// The caller holds mutex_; this does not change generation_.
bool ShareStore::insertShare(const TShare& Share) {
    // An empty code file would be stored as NULL; the column refuses it anyway.
    if (Share.Data.empty()) return false;
    Statement s(db_, "INSERT INTO shares (service, guest_type, device_type, brand, model, description, provider, "
                     "key_count, data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The service is stored as a one-character text.
    s.bind(1, std::string(1, Share.Service)).bind(2, Share.GuestType).bind(3, Share.DeviceType).bind(4, Share.Brand);
    s.bind(5, Share.Model).bind(6, Share.Description).bind(7, Share.Provider).bind(8, Share.KeyCount);
    return s.bind(9, Share.Data).run();
}

bool ShareStore::AddScore(int64_t AccountId, int32_t Delta) {
    std::lock_guard lock(mutex_);
    return addScore(AccountId, Delta);
}

// Wanted is asked under the lock, just before the insert; generation_ rises only when a row was
// added.
std::optional<int64_t> ShareStore::AddShare(const TShare& Share, const StillWanted& Wanted) {
    std::lock_guard lock(mutex_);
    if ((Wanted && !Wanted()) || !insertShare(Share)) return std::nullopt;
    ++generation_;
    return sqlite3_last_insert_rowid(db_);
}

// BEGIN IMMEDIATE takes the write lock before any work. The share, the score change and the
// read-back of the new score are committed together only if all three succeed and Wanted still
// says yes; otherwise everything is rolled back. For example, a score of 10 with Delta 2 returns
// 12.
std::optional<int32_t> ShareStore::AddShareWithScore(const TShare& Share, int64_t AccountId, int32_t Delta,
                                                     const StillWanted& Wanted) {
    std::lock_guard lock(mutex_);
    if (!exec("BEGIN IMMEDIATE")) return std::nullopt;
    std::optional<int32_t> score;
    if (insertShare(Share) && addScore(AccountId, Delta)) {
        Statement s(db_, "SELECT score FROM accounts WHERE id = ?");
        s.bind(1, AccountId);
        if (s.step()) score = int32_t(s.integer(0));
    }
    if (score && (!Wanted || Wanted()) && exec("COMMIT")) {
        ++generation_;
        return score;
    }
    exec("ROLLBACK");
    return std::nullopt;
}

// Parameter 2 is 1 when GuestType is absent, so every guest type matches; with GuestType 7 it
// binds 0 and 7, so only guest_type 7 matches. Rows come oldest first.
std::vector<TShare> ShareStore::ListShares(char Service, std::optional<int32_t> GuestType, bool WithData) {
    std::lock_guard lock(mutex_);
    Statement s(db_, (std::string(ShareColumns) + (WithData ? ", data" : "") +
                      " FROM shares WHERE service = ? AND (? OR guest_type = ?) ORDER BY id")
                         .c_str());
    s.bind(1, std::string(1, Service)).bind(2, GuestType ? 0 : 1).bind(3, GuestType.value_or(0));
    std::vector<TShare> out;
    while (s.step()) out.push_back(readShare(s, WithData));
    return out;
}

// The service must match as well, so an id belonging to the other service gives nullopt.
std::optional<TShare> ShareStore::GetShare(char Service, int64_t Id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, (std::string(ShareColumns) + ", data FROM shares WHERE service = ? AND id = ?").c_str());
    s.bind(1, std::string(1, Service)).bind(2, Id);
    if (!s.step()) return std::nullopt;
    return readShare(s, true);
}

// Deleting a missing id returns false and leaves generation_ alone.
bool ShareStore::DeleteShare(char Service, int64_t Id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "DELETE FROM shares WHERE service = ? AND id = ?");
    bool deleted = s.bind(1, std::string(1, Service)).bind(2, Id).run() && sqlite3_changes(db_) == 1;
    if (deleted) ++generation_;
    return deleted;
}

// COALESCE makes the answer 0 when that service and guest type have no shares.
int64_t ShareStore::LastShareId(char Service, int32_t GuestType) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT COALESCE(MAX(id), 0) FROM shares WHERE service = ? AND guest_type = ?");
    s.bind(1, std::string(1, Service)).bind(2, GuestType);
    return s.step() ? s.integer(0) : 0;
}

// Inserts the flag, or replaces it when the guest type already has one.
bool ShareStore::SetBrowseAll(int32_t GuestType, bool Browse) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT INTO owners (guest_type, browse_all) VALUES (?, ?) "
                     "ON CONFLICT(guest_type) DO UPDATE SET browse_all = excluded.browse_all");
    bool set = s.bind(1, GuestType).bind(2, Browse ? 1 : 0).run();
    if (set) ++generation_;
    return set;
}

// A guest type without a row counts as false.
bool ShareStore::BrowseAll(int32_t GuestType) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT browse_all FROM owners WHERE guest_type = ?");
    s.bind(1, GuestType);
    return s.step() && s.integer(0) != 0;
}

// Records or refreshes the address's time, then keeps only the account's Keep newest addresses,
// newest rowid first on equal times, all in one transaction. With Keep 3 and a fourth address, the
// oldest goes; Keep 0 deletes every row, the new one included.
bool ShareStore::RememberProven(int64_t AccountId, const std::string& Address, size_t Keep,
                                std::chrono::system_clock::time_point When) {
    std::lock_guard lock(mutex_);
    if (!exec("BEGIN IMMEDIATE")) return false;
    Statement put(db_, "INSERT INTO proven (account_id, address, last) VALUES (?, ?, ?) "
                       "ON CONFLICT(account_id, address) DO UPDATE SET last = excluded.last");
    // The account's newest Keep addresses stay.
    Statement trim(db_, "DELETE FROM proven WHERE account_id = ?1 AND address NOT IN "
                        "(SELECT address FROM proven WHERE account_id = ?1 ORDER BY last DESC, rowid DESC LIMIT ?2)");
    if (put.bind(1, AccountId).bind(2, Address).bind(3, unixSeconds(When)).run() &&
        trim.bind(1, AccountId).bind(2, int64_t(Keep)).run() && exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

// First deletes addresses older than MaxAge, then lists the rest with their account names. With
// now 1000 and MaxAge 300, rows before 700 go, and a row at 900 reports 100 seconds; a time in the
// future reports 0.
std::vector<TProven> ShareStore::ProvenAddresses(std::chrono::seconds MaxAge, std::chrono::system_clock::time_point Now) {
    std::lock_guard lock(mutex_);
    int64_t now = unixSeconds(Now);
    Statement forget(db_, "DELETE FROM proven WHERE last < ?");
    // The delete's result is not checked; the listing runs regardless.
    forget.bind(1, now - MaxAge.count()).run();
    Statement s(db_, "SELECT accounts.name, proven.address, proven.last FROM proven "
                     "JOIN accounts ON accounts.id = proven.account_id");
    std::vector<TProven> out;
    while (s.step()) out.push_back(TProven{s.text(0), s.text(1), std::chrono::seconds(std::max<int64_t>(0, now - s.integer(2)))});
    return out;
}

} // namespace irt::server
