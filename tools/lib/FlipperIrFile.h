#pragma once
// Reads the signal files of a Flipper-IRDB style collection (folders: device
// type / brand / model ".ir"): "name:", "type: parsed" with "protocol:",
// "address:", "command:" (four little-endian bytes each), or "type: raw" with
// "frequency:" and "data:" (microseconds, alternating mark and space from a mark).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace irt {

struct FlipperSignal {
    std::string File; // the file that holds it, relative to the collection folder
    std::string Name;
    bool Raw = false;
    std::string Protocol;             // parsed
    std::array<uint8_t, 4> Address{}; // parsed
    std::array<uint8_t, 4> Command{}; // parsed
    int32_t Frequency = 0;            // raw
    std::vector<int32_t> Data;        // raw, microseconds, marks positive
};

// Appends the signals of the text of one file, named File. Malformed numbers
// read as 0.
void ParseFlipperText(std::string_view Text, const std::string& File, std::vector<FlipperSignal>& Out);

// Appends the signals of one file; File is named relative to Root. Malformed
// numbers read as 0.
void ReadFlipperFile(const std::string& Path, const std::string& Root, std::vector<FlipperSignal>& Out);

// Every signal below Root, file by file in path order.
std::vector<FlipperSignal> ReadFlipperCollection(const std::string& Root);

} // namespace irt
