#pragma once
// Share service A for ordinary users: the account check, the upload of a code file,
// the share-list cache "Data\ShareIndex.dat" (in the user's data folder) and the
// log-in state of this run.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/ShareRecords.h"
#include "platform/ByteIO.h"

namespace irt {

// User name of the last successful account check; kept on log-out.
extern std::string ShareUserName;
// Password of that check, in memory for this run only; cleared on log-out.
extern std::string ShareUserPassword;
extern bool ShareLoggedIn;
// User id of the account-check reply (0 when it carries none).
extern uint32_t ShareUserId;
// The user's score: from the check, each upload and each single-file download.
extern std::atomic<int32_t> ShareUserScore;

// Clears the password, the log-in flag and the score; the user name stays.
void ShareLogOut();

// The user's copy of "Data\ShareIndex.dat" (where it is written).
std::string ShareIndexWritePath();
// Writes the decompressed list reply as the cache, atomically. False on failure.
bool SaveShareIndex(const Bytes& Reply);
// The records of a list reply: empty unless it is longer than the header, its
// total length is its size and it holds exactly the header's record count. Device
// type, brand and model are upper-cased (ASCII) and trimmed.
void LoadShareIndex(const Bytes& Reply, TShareDataItems& Items);
// The same from the cache file, where only device type and brand are upper-cased;
// a cache whose total length is right but whose count disagrees is deleted.
void LoadShareIndex(TShareDataItems& Items);

enum class TCheckResult { Refused = 0, Accepted = 1, TransportError = 2 };
// Asks service A whether the account exists. Accepted sets the log-in state; the
// message is what to show otherwise (UI text 31 for an unusable reply, the
// server's reason, or the transport's error).
TCheckResult CheckShareUser(const std::string& User, const std::string& Password, std::string& Message);

// Uploads a code file of the user's database under the logged-in account. True
// when the server answers "ok:" followed by the new score (which is taken when it
// is a number); the message is UI text 24, or else the server's reply or the
// transport's error.
bool UploadShareFile(const Bytes& CodeFile, const std::string& DeviceType, const std::string& Brand,
                     const std::string& Model, uint8_t KeyCount, const std::string& Description,
                     const std::string& ExtraText, std::string& Message);

// "ok:" at the very start: the exact form of a successful upload's reply. The
// number after it, when there is one.
bool IsShareOkReply(std::string_view Reply, std::optional<int32_t>& Score);

} // namespace irt
