/*
 * Checks and installs files from the update site and verifies signed program updates. Each shipped
 * data name maps to a loader check in a table that SetUpdateFileCheck can replace. CheckUpdateFile
 * looks the check up under the mutex and runs it outside it, and InstallUpdateFiles applies it to
 * each downloaded file before writing it atomically over the user's data copy. The Ed25519 key
 * comes from the build, can be swapped for the run, and shares that mutex. CheckSignedSetup splits
 * the signature file, verifies it and then compares versions.
 */
#include "online/UpdateInstall.h"

#include <cstring>
#include <map>
#include <mutex>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "codedata/ConfigIni.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/KeyNameSets.h"
#include "codedata/ModelFile.h"
#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/ProgramInfo.h"
#include "protocol/ProtocolLibrary.h"

extern char** environ;

namespace irt {

namespace {

// 256 MiB, the largest file read back for checking or installing.
constexpr size_t UpdateFileCap = size_t(256) << 20;

// Guards both the check table and the current key.
std::mutex mutex;

bool isSoundModelFile(const std::string& path) {
    Bytes bytes;
    TMyModelRecords records;
    return ReadWholeFile(path, bytes, UpdateFileCap) && ParseModelFile(bytes, records) && !records.empty();
}

bool isSoundKeyNames(const std::string& path) {
    TKN_KeyNames sets;
    ReadKeyNameSetFile(path, sets);
    return !sets.empty();
}

// UI texts: the first language's section holds numbered texts.
bool isSoundUiTexts(const std::string& path) {
    IniDocument doc;
    if (!IniFile::Load(path, doc)) return false;
    for (const std::string& key : doc.ReadSection("1"))
        if (EqualsNoCaseAscii(std::string_view(key).substr(0, 7), "con_str")) return true;
    return false;
}

// Form translations: at least the first language's name.
bool isSoundFormTranslation(const std::string& path) {
    IniDocument doc;
    return IniFile::Load(path, doc) && !doc.ReadString("Language names", "Language_1", "").empty();
}

// Each shipped data file (ShippedDataNames) with the loader check it must pass.
std::map<std::string, TUpdateFileCheck>& checks() {
    // Keys are lower case because every lookup lowers the name first; the table is built on first
    // use.
    static std::map<std::string, TUpdateFileCheck> table = {
        {"sys02.lib", IsSoundProtocolLibrary},
        {"keysdata.rif", [](const std::string& path) { return TestKeysDataFile(path) == 0; }},
        {"remote.db", [](const std::string& path) { return TestRemoteDbFile(path) == 0; }},
        {"model.rmf", isSoundModelFile},
        {"keyname.ini", isSoundKeyNames},
        {"language.ini", isSoundUiTexts},
        {"language.sil", isSoundFormTranslation},
    };
    return table;
}

std::optional<TPublicKey> builtInKey() {
#ifdef IRT_UPDATE_PUBLIC_KEY
    const char* hex = IRT_UPDATE_PUBLIC_KEY;
    TPublicKey key{};
    size_t len = 0;
    // The hex text must decode to exactly 32 bytes; anything else leaves the program without a
    // key.
    if (sodium_hex2bin(key.data(), key.size(), hex, std::strlen(hex), nullptr, &len, nullptr) == 0 &&
        len == key.size())
        return key;
#endif
    return std::nullopt;
}

std::optional<TPublicKey>& currentKey() {
    static std::optional<TPublicKey> key = builtInKey();
    return key;
}

} // namespace

std::string UpdateFolder() {
    std::string folder = UserDataPath + "Update/";
    return MakeUserFolders(folder) ? folder : std::string();
}

void SetUpdateFileCheck(const std::string& Name, TUpdateFileCheck Check) {
    std::lock_guard lock(mutex);
    checks()[ToLowerAscii(Name)] = std::move(Check);
}

bool IsSoundProtocolLibrary(const std::string& Path) {
    TMyClientGsList library;
    bool ok = LoadProtocolLibrary(Path, library) == LibOk && !library.empty();
    FreeProtocolList(library);
    return ok;
}

bool CheckUpdateFile(const std::string& Name, const std::string& Path) {
    struct stat st {};
    // Missing paths, non-regular files and empty files are refused before any check runs.
    if (::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    TUpdateFileCheck check;
    {
        std::lock_guard lock(mutex);
        auto it = checks().find(ToLowerAscii(Name));
        // The name must be a shipped data name and also have a table entry, so a check set for any
        // other name is never used. The check is copied so it runs without the lock.
        if (ShippedDataName(Name).empty() || it == checks().end()) return false;
        check = it->second;
    }
    // An empty check refuses the file.
    return check && check(Path);
}

TInstallReport InstallUpdateFiles(const std::vector<TUpdateFile>& Files) {
    TInstallReport report;
    std::string folder = UpdateFolder();
    for (const TUpdateFile& f : Files) {
        // Files that were not downloaded appear in no list of the report.
        if (!f.Downloaded) continue;
        std::string shipped = ShippedDataName(f.Name);
        std::string source = folder + shipped;
        Bytes data;
        // The source path uses the shipped spelling of the name, not the listed spelling.
        const bool sound = !folder.empty() && !shipped.empty() && CheckUpdateFile(shipped, source);
        const bool ok = sound && ReadWholeFile(source, data, UpdateFileCap);
        std::string target = ok ? ResolveUserWritePath("data\\" + shipped) : std::string();
        if (ok && !target.empty() && WriteFileAtomic(target, data)) {
            report.Installed.push_back(f.Name);
            continue;
        }
        report.Failed.push_back(f.Name);
        // FailedCheck also gets files that could not be checked for want of a folder or a shipped
        // name. A read or write failure after a passing check lands in Failed only.
        if (!sound) report.FailedCheck.push_back(f.Name);
    }
    // Dates are recorded after all writes and only for installed names, each taking the Date of
    // its entry in Files.
    for (const std::string& name : report.Installed)
        for (const TUpdateFile& f : Files)
            if (f.Name == name) WriteSetting(TextSetting{UpdateInfoSection, name.c_str(), ""}, f.Date);
    return report;
}

std::optional<TPublicKey> UpdatePublicKey() {
    std::lock_guard lock(mutex);
    return currentKey();
}

void SetUpdatePublicKey(std::optional<TPublicKey> Key) {
    std::lock_guard lock(mutex);
    currentKey() = Key;
}

bool VerifyUpdateSignature(const Bytes& File, const Bytes& Signature, const TPublicKey& Key) {
    // sodium_init fails only when it returns a negative value; the signature must be exactly
    // crypto_sign_BYTES long.
    if (sodium_init() < 0 || Signature.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(Signature.data(), File.data(), File.size(), Key.data()) == 0;
}

Bytes SignedSetupMessage(const Bytes& File, const std::string& Version) {
    Bytes message(Version.begin(), Version.end());
    message.push_back(0);
    message.insert(message.end(), File.begin(), File.end());
    return message;
}

TSetupCheck CheckSignedSetup(const Bytes& File, const std::optional<Bytes>& SignatureFile,
                             const std::optional<TPublicKey>& Key, std::string& Version) {
    if (!Key || !SignatureFile) return TSetupCheck::Unsigned;
    constexpr size_t MaxVersion = 64;
    const Bytes& sig = *SignatureFile;
    // Accepts 65 to 128 bytes: the 64-byte signature plus 1 to 64 bytes of version text.
    if (sig.size() <= crypto_sign_BYTES || sig.size() > crypto_sign_BYTES + MaxVersion)
        return TSetupCheck::BadSignature;
    // Everything after the signature is the version, e.g. a 70-byte file gives a six-character
    // version.
    Version.assign(sig.begin() + crypto_sign_BYTES, sig.end());
    if (!VerifyUpdateSignature(SignedSetupMessage(File, Version), Bytes(sig.begin(), sig.begin() + crypto_sign_BYTES),
                               *Key))
        return TSetupCheck::BadSignature;
    // A verified setup that is not strictly newer is NotNewer, never Good.
    return IsNewerVersion(Version, ProgramVersionText()) ? TSetupCheck::Good : TSetupCheck::NotNewer;
}

namespace {
// The parts of a dotted decimal version; nullopt when it is none.
std::optional<std::vector<uint32_t>> versionParts(const std::string& Text) {
    std::vector<uint32_t> parts;
    size_t i = 0;
    // The <= bound lets the part after the last dot be read. An empty text, an empty part ("2..1",
    // "2.") or a part of over nine digits gives nullopt. Nine digits always fit a uint32.
    while (i <= Text.size()) {
        size_t end = Text.find('.', i);
        if (end == std::string::npos) end = Text.size();
        if (end == i || end - i > 9) return std::nullopt;
        uint32_t v = 0;
        for (size_t k = i; k < end; ++k) {
            if (Text[k] < '0' || Text[k] > '9') return std::nullopt;
            v = v * 10 + uint32_t(Text[k] - '0');
        }
        parts.push_back(v);
        i = end + 1;
    }
    return parts;
}
} // namespace

bool IsNewerVersion(const std::string& Offered, const std::string& Running) {
    auto a = versionParts(Offered), b = versionParts(Running);
    if (!a || !b) return false;
    size_t n = std::max(a->size(), b->size());
    a->resize(n, 0);
    b->resize(n, 0);
    // Both are padded with zeros and compared lexicographically: "2.1" against "2.0.5" is [2,1,0]
    // > [2,0,5], so newer. Equal versions are not newer.
    return *a > *b;
}

bool StartProgramFile(const std::string& Path) {
    // Gives only the owner read, write and execute rights; a failing chmod stops the start.
    if (::chmod(Path.c_str(), 0700) != 0) return false;
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(Path.c_str()), nullptr};
    // True once the spawn succeeds; the child is never waited for.
    return posix_spawn(&pid, Path.c_str(), nullptr, nullptr, argv, environ) == 0;
}

} // namespace irt
