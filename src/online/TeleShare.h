#pragma once
// Share service B, the owner's code database: the administrator's check, upload and
// delete, and the newest share id. The administrator's account is whatever they
// typed at their log-in, kept in memory for this run; nothing is built in.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/ByteIO.h"

namespace irt {

// The account of the last successful administrator check (AdminLoggedIn).
extern std::string TeleAdminName;
extern std::string TeleAdminPassword;

// Uploads a code file to the owner database. True when the server answers "ok"
// (trailing white space allowed); the message is UI text 24, or else the server's
// reply or the transport's error.
bool UploadTeleShareFile(const Bytes& CodeFile, const std::string& AccountName, const std::string& AccountPassword,
                         uint8_t KeyCount, const std::string& Description, const std::string& Model,
                         const std::string& Brand, const std::string& DeviceType, std::string& Message);
// Deletes a share as the logged-in administrator (HTTP basic authentication).
bool DeleteTeleShare(uint32_t ShareId, std::string& Message);
// Asks service B whether the name and password are the owner's administrator.
// True on "ok"; the success also makes them the administrator's account of this
// run (TeleAdminName, TeleAdminPassword).
bool CheckTeleUser(const std::string& User, const std::string& Password, std::string& Message);
// The newest share id of the owner database; -1 on any error.
int32_t GetShareLastId(const std::atomic<bool>* Cancel = nullptr);

} // namespace irt
