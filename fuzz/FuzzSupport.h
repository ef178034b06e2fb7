#pragma once
// Shared pieces of the fuzz targets: a failed round-trip check stops the run,
// and readers that take a file name read the input from a scratch folder.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace irt::fuzz {

[[noreturn]] inline void Fail(const char* What, const char* File, int Line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", File, Line, What);
    std::abort();
}

#define FUZZ_CHECK(cond)                                      \
    do {                                                      \
        if (!(cond)) ::irt::fuzz::Fail(#cond, __FILE__, __LINE__); \
    } while (0)

// A folder of this process's own, made on first use and removed at exit; ends in '/'.
inline const std::string& ScratchFolder() {
    struct Folder {
        std::string path;
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "irt-fuzz-XXXXXX").string();
            if (!mkdtemp(pattern.data())) std::abort();
            path = pattern + "/";
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Writes Data as the file Name below the scratch folder; returns its path.
inline std::string WriteScratchFile(const std::string& Name, const uint8_t* Data, size_t Size) {
    const std::string path = ScratchFolder() + Name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
    if (!out) std::abort();
    return path;
}

inline std::string_view AsText(const uint8_t* Data, size_t Size) {
    return std::string_view(reinterpret_cast<const char*>(Data), Size);
}

// Fields taken from the front of the input, little-endian; 0 once it is used up.
// Seeds are written field by field in the same order.
class FuzzInput {
public:
    FuzzInput(const uint8_t* Data, size_t Size) : p_(Data), n_(Size) {}
    size_t Left() const { return n_; }
    uint64_t Unsigned(size_t Bytes) {
        uint64_t v = 0;
        for (size_t i = 0; i < Bytes && n_ > 0; ++i, ++p_, --n_) v |= uint64_t(*p_) << (8 * i);
        return v;
    }
    uint8_t U8() { return uint8_t(Unsigned(1)); }
    bool Bool() { return (U8() & 1) != 0; }
    int32_t I32() { return int32_t(uint32_t(Unsigned(4))); }
    int64_t I64() { return int64_t(Unsigned(8)); }
    // Lo..Hi from one byte.
    int32_t Small(int32_t Lo, int32_t Hi) { return Lo + int32_t(U8() % uint32_t(Hi - Lo + 1)); }
    // A text of at most 255 bytes, its length in the byte before it.
    std::string Text() { return Take(U8()); }
    std::string Take(size_t Count) {
        Count = std::min(Count, n_);
        std::string s(reinterpret_cast<const char*>(p_), Count);
        p_ += Count;
        n_ -= Count;
        return s;
    }
    std::string Rest() { return Take(n_); }

private:
    const uint8_t* p_;
    size_t n_;
};

} // namespace irt::fuzz
