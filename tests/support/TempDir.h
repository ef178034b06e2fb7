#pragma once
// A fresh temporary folder for one test, removed with everything in it afterwards.

#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace irt::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "irt-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder with a trailing '/', as AppPath holds it.
    std::string folder() const { return path_.string() + "/"; }
    std::string file(std::string_view Relative) const { return (path_ / Relative).string(); }

    // Writes Bytes to a file below the folder, creating its folders.
    std::string write(std::string_view Relative, std::string_view Bytes) const {
        std::filesystem::path p = path_ / Relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << Bytes;
        return p.string();
    }
    std::string read(std::string_view Relative) const {
        std::ifstream in(path_ / Relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};

// The permission bits of a file or folder.
inline unsigned FileMode(const std::filesystem::path& Path) {
    struct stat st {};
    ::stat(Path.c_str(), &st);
    return st.st_mode & 07777;
}

// Gives a global (AppPath, a flag) another value for the life of a test.
template <class T>
class ScopedValue {
public:
    ScopedValue(T& Slot, T Value) : slot_(Slot), old_(Slot) { slot_ = std::move(Value); }
    ~ScopedValue() { slot_ = old_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& slot_;
    T old_;
};

} // namespace irt::test
