#pragma once
// Installing what the update site delivered: every data file is checked by the
// program's own loader before it replaces the user's copy atomically, and a
// program update runs only when a detached signature proves it is ours.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/UpdateList.h"
#include "platform/ByteIO.h"

namespace irt {

// The per-user folder downloads go to, with a trailing '/'; created on demand.
// Empty when it cannot be made.
std::string UpdateFolder();

// Whether a downloaded file (at Path) is a sound file of its kind.
using TUpdateFileCheck = std::function<bool(const std::string& Path)>;
// Sets the check of a file name (letter case ignored); an empty check refuses
// every file of that name. "sys02.lib" and "MyProtocol.lib" are checked as
// protocol libraries, "keysData.rif" and "remote.db" by the factory database's
// loaders.
void SetUpdateFileCheck(const std::string& Name, TUpdateFileCheck Check);
// Refused when empty or when the check of its name fails; a name without a check
// passes.
bool CheckUpdateFile(const std::string& Name, const std::string& Path);
// A protocol library that inflates and holds at least one protocol.
bool IsSoundProtocolLibrary(const std::string& Path);

struct TInstallReport {
    std::vector<std::string> Installed;
    std::vector<std::string> Failed;
    // Of Failed: the files that arrived but failed their check.
    std::vector<std::string> FailedCheck;
};
// Checks every downloaded file in UpdateFolder() and copies those that pass over
// the user's "data" copy, atomically; config.ini [updateinfo] records the dates of
// the installed ones only.
TInstallReport InstallUpdateFiles(const std::vector<TUpdateFile>& Files);

using TPublicKey = std::array<uint8_t, 32>;
// The Ed25519 key update programs are signed with, built into the program
// (configure option IRT_UPDATE_PUBLIC_KEY); none when the build has none.
std::optional<TPublicKey> UpdatePublicKey();
// Replaces the key for this run (tests); nullopt means none.
void SetUpdatePublicKey(std::optional<TPublicKey> Key);
bool VerifyUpdateSignature(const Bytes& File, const Bytes& Signature, const TPublicKey& Key);

// "setup.exe.sig": the Ed25519 signature (64 bytes) followed by the version text of
// the program it carries ("2.1.0.0"); the signature covers that text, one zero
// byte and the whole file, so the version cannot be changed apart from it.
Bytes SignedSetupMessage(const Bytes& File, const std::string& Version);
enum class TSetupCheck {
    Unsigned,     // no key built in, or no signature offered
    BadSignature, // a signature that does not verify: never to be run
    NotNewer,     // signed, but not newer than the running program
    Good,
};
TSetupCheck CheckSignedSetup(const Bytes& File, const std::optional<Bytes>& SignatureFile,
                             const std::optional<TPublicKey>& Key, std::string& Version);
// Dotted decimal versions compared part by part (missing parts 0); a text that is
// no such version is never newer.
bool IsNewerVersion(const std::string& Offered, const std::string& Running);

// Starts a program file directly (no shell), made executable for the user first.
using TProgramStarter = std::function<bool(const std::string& Path)>;
bool StartProgramFile(const std::string& Path);

} // namespace irt
