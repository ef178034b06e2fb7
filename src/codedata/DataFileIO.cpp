/*
 * Reads a regular file whole into a byte buffer up to a size limit, and rewrites a file by writing
 * a temporary file beside it, then renaming that file over the target.
 */
#include "codedata/DataFileIO.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace irt {

bool ReadWholeFile(const std::string& Path, Bytes& Out, uint64_t MaxSize) {
    Out.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(Path, ec)) return false;
    uint64_t size = std::filesystem::file_size(Path, ec);
    // The size is checked before any allocation, so a file over MaxSize is refused unread.
    if (ec || size > MaxSize) return false;
    std::ifstream in(Path, std::ios::binary);
    if (!in) return false;
    Out.resize(static_cast<size_t>(size));
    // An empty file skips the read and returns true with Out empty.
    if (size > 0 && !in.read(reinterpret_cast<char*>(Out.data()), static_cast<std::streamsize>(size))) {
        Out.clear();
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& Path, const Bytes& Data) {
    std::string tmpl = Path + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    const uint8_t* p = Data.data();
    size_t left = Data.size();
    bool ok = true;
    // write may take fewer bytes than asked, so the loop advances past each partial write.
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            ok = false;
        } else {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    // mkstemp creates the file 0600; data files are ordinary readable files.
    ok = ok && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok && std::rename(tmpl.c_str(), Path.c_str()) == 0) return true;
    // On any failure the temporary file is removed and Path keeps its old content.
    std::remove(tmpl.c_str());
    return false;
}

bool IsRegularFile(const std::string& Path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Path, ec);
}

} // namespace irt
