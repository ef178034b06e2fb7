#pragma once
// Reads the signal files of the real-code collection in tests/data/irdb-cc0:
// "name:", "type: parsed" with "protocol:", "address:", "command:" (four
// little-endian bytes each), or "type: raw" with "frequency:" and "data:"
// (microseconds, alternating mark and space from a mark).

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace irt::test {

struct FlipperSignal {
    std::string File; // the file that holds it, below the collection folder
    std::string Name;
    bool Raw = false;
    std::string Protocol;            // parsed
    std::array<uint8_t, 4> Address{}; // parsed
    std::array<uint8_t, 4> Command{}; // parsed
    int32_t Frequency = 0;           // raw
    std::vector<int32_t> Data;       // raw, microseconds, marks positive
};

inline std::string FlipperDataDir() { return std::string(IRT_TESTS_DIR) + "/data/irdb-cc0"; }

inline std::string trimmedIr(std::string s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
    return s.substr(i);
}

inline std::array<uint8_t, 4> irBytes(const std::string& text) {
    std::array<uint8_t, 4> b{};
    std::istringstream in(text);
    std::string hex;
    for (size_t i = 0; i < 4 && in >> hex; ++i) b[i] = uint8_t(std::stoul(hex, nullptr, 16));
    return b;
}

inline void readFlipperFile(const std::filesystem::path& path, std::vector<FlipperSignal>& out) {
    std::ifstream in(path);
    std::string line;
    FlipperSignal cur;
    bool open = false;
    auto flush = [&] {
        if (open && !cur.Name.empty()) out.push_back(cur);
        cur = FlipperSignal{};
        cur.File = std::filesystem::relative(path, FlipperDataDir()).string();
        open = false;
    };
    flush();
    while (std::getline(in, line)) {
        line = trimmedIr(line);
        const size_t colon = line.find(':');
        if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon), value = trimmedIr(line.substr(colon + 1));
        if (key == "name") {
            flush();
            cur.Name = value;
            open = true;
        } else if (key == "type") {
            cur.Raw = value == "raw";
        } else if (key == "protocol") {
            cur.Protocol = value;
        } else if (key == "address") {
            cur.Address = irBytes(value);
        } else if (key == "command") {
            cur.Command = irBytes(value);
        } else if (key == "frequency") {
            cur.Frequency = std::stoi(value);
        } else if (key == "data") {
            std::istringstream values(value);
            int32_t v;
            for (bool mark = true; values >> v; mark = !mark) cur.Data.push_back(mark ? v : -v);
        }
    }
    flush();
}

// Every signal of the collection, file by file in path order.
inline std::vector<FlipperSignal> ReadFlipperCollection() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FlipperDataDir()))
        if (e.is_regular_file() && e.path().extension() == ".ir") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<FlipperSignal> out;
    for (const auto& f : files) readFlipperFile(f, out);
    return out;
}

} // namespace irt::test
