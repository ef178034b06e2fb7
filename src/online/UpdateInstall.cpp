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
#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "protocol/ProtocolLibrary.h"

extern char** environ;

namespace irt {

namespace {

constexpr size_t UpdateFileCap = size_t(256) << 20;

std::mutex mutex;

std::map<std::string, TUpdateFileCheck>& checks() {
    static std::map<std::string, TUpdateFileCheck> table = {
        {"sys02.lib", IsSoundProtocolLibrary},
        {"myprotocol.lib", IsSoundProtocolLibrary},
        {"keysdata.rif", [](const std::string& path) { return TestKeysDataFile(path) == 0; }},
        {"remote.db", [](const std::string& path) { return TestRemoteDbFile(path) == 0; }},
    };
    return table;
}

std::optional<TPublicKey> builtInKey() {
#ifdef IRT_UPDATE_PUBLIC_KEY
    const char* hex = IRT_UPDATE_PUBLIC_KEY;
    TPublicKey key{};
    size_t len = 0;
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
    if (::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    TUpdateFileCheck check;
    {
        std::lock_guard lock(mutex);
        auto it = checks().find(ToLowerAscii(Name));
        if (it == checks().end()) return true;
        check = it->second;
    }
    return check && check(Path);
}

TInstallReport InstallUpdateFiles(const std::vector<TUpdateFile>& Files) {
    TInstallReport report;
    std::string folder = UpdateFolder();
    for (const TUpdateFile& f : Files) {
        if (!f.Downloaded) continue;
        std::string source = folder + f.Name;
        Bytes data;
        bool ok = !folder.empty() && IsPlainFileName(f.Name) && CheckUpdateFile(f.Name, source) &&
                  ReadWholeFile(source, data, UpdateFileCap);
        std::string target = ok ? ResolveUserWritePath("data\\" + f.Name) : std::string();
        if (ok && !target.empty() && WriteFileAtomic(target, data)) report.Installed.push_back(f.Name);
        else report.Failed.push_back(f.Name);
    }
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
    if (sodium_init() < 0 || Signature.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(Signature.data(), File.data(), File.size(), Key.data()) == 0;
}

bool StartProgramFile(const std::string& Path) {
    if (::chmod(Path.c_str(), 0700) != 0) return false;
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(Path.c_str()), nullptr};
    return posix_spawn(&pid, Path.c_str(), nullptr, nullptr, argv, environ) == 0;
}

} // namespace irt
