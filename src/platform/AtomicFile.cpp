/*
 * Reads and writes whole files. ReadWholeFile reads in 64 KiB chunks up to a byte cap.
 * WriteFileAtomic writes to a uniquely named temporary file beside the target, sets its
 * permissions, syncs it and renames it over the target. The Bytes overloads convert their data and
 * delegate to the string versions.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace irt {

bool ReadWholeFile(const std::string& Path, std::string& Out, size_t MaxBytes) {
    Out.clear();
    int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // The cap is checked before appending, so a file of exactly MaxBytes passes, and the final
        // zero-length read adds nothing.
        if (n < 0 || Out.size() + size_t(n) > MaxBytes) {
            ok = false;
            break;
        }
        if (n == 0) break;
        Out.append(buf, size_t(n));
    }
    ::close(fd);
    if (!ok) Out.clear();
    return ok;
}

namespace {

bool writeAll(int fd, std::string_view Data) {
    while (!Data.empty()) {
        ssize_t n = ::write(fd, Data.data(), Data.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 is a failure, so the loop cannot spin forever.
        if (n <= 0) return false;
        Data.remove_prefix(size_t(n));
    }
    return true;
}

// Creates a fresh file beside Path with at most the permissions Perm; the umask
// still applies.
int createTemp(const std::string& Path, std::string& TempPath, mode_t Perm) {
    // Each thread seeds its own generator once.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    namespace fs = std::filesystem;
    fs::path p(Path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
        // The name is "." + filename + "." + 16 hex digits + ".tmp" in the same folder, so the
        // rename never crosses file systems.
        TempPath = (p.parent_path() / ("." + p.filename().string() + suffix)).string();
        int fd = ::open(TempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Perm);
        // Only a name collision (EEXIST) is retried, up to 100 times. Any other open error is
        // returned at once as -1.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

bool WriteFileAtomic(const std::string& Path, std::string_view Data, std::optional<unsigned> Mode) {
    std::optional<mode_t> perm;
    struct stat old {};
    if (Mode) perm = mode_t(*Mode);
    else if (::stat(Path.c_str(), &old) == 0) perm = old.st_mode & 07777;
    std::string temp;
    // Created no more open than the final file, so a private file's new contents
    // are never readable by others, not even before the permissions are set.
    int fd = createTemp(Path, temp, perm ? (*perm & 0777) : 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, Data);
    if (ok && perm) ok = ::fchmod(fd, *perm) == 0;
    // The data is synced before the rename, so the new name never points at unwritten contents.
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), Path.c_str()) == 0;
    // On any failure the temporary file is removed, and Path is left as it was.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool IsRegularFile(const std::string& Path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Path, ec);
}

bool ReadWholeFile(const std::string& Path, Bytes& Out, size_t MaxBytes) {
    std::string text;
    bool ok = ReadWholeFile(Path, text, MaxBytes);
    // Out is assigned even on failure, when it is empty.
    Out.assign(text.begin(), text.end());
    return ok;
}

bool WriteFileAtomic(const std::string& Path, const Bytes& Data, std::optional<unsigned> Mode) {
    return WriteFileAtomic(Path, std::string_view(reinterpret_cast<const char*>(Data.data()), Data.size()), Mode);
}

} // namespace irt
