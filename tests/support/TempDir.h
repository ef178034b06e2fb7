#pragma once
// A fresh folder below the system's temporary folder, removed with the object.

#include <filesystem>
#include <string>
#include <unistd.h>

namespace irt::test {

class TempDir {
public:
    explicit TempDir(const std::string& tag) {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("irt_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string dir() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

} // namespace irt::test
