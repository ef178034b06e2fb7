/*
 * Parses Flipper ".ir" text into FlipperSignal records: each "name:" line starts a new signal, and
 * the key lines after it fill that signal's fields. ReadFlipperCollection finds every ".ir" file
 * under a root, sorts the paths and parses them one by one. As a result each file's signals end up
 * contiguous and carry their path relative to the root.
 */
#include "lib/FlipperIrFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>

#include "lib/SourceText.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

int64_t number(std::string_view text, int base = 10) {
    int64_t v = 0;
    // The from_chars result is ignored: when there are no digits or the number is out of range, v
    // stays 0.
    std::from_chars(text.data(), text.data() + text.size(), v, base);
    return v;
}

std::array<uint8_t, 4> littleEndianBytes(const std::string& text) {
    std::array<uint8_t, 4> b{};
    std::istringstream in(text);
    std::string hex;
    // Reads up to four hex tokens. Missing ones stay 0, extra ones are ignored, and each keeps
    // only its low byte, so "07 00" gives {7, 0, 0, 0}.
    for (size_t i = 0; i < b.size() && in >> hex; ++i) b[i] = uint8_t(number(hex, 16));
    return b;
}

std::vector<int32_t> durations(const std::string& text) {
    std::vector<int32_t> out;
    std::istringstream in(text);
    std::string v;
    // Signs alternate starting with a mark, and negative inputs clamp to 0. For example "9000 4500
    // 560" gives {9000, -4500, 560}.
    for (bool mark = true; in >> v; mark = !mark) {
        const int32_t d = int32_t(std::clamp<int64_t>(number(v), 0, INT32_MAX));
        out.push_back(mark ? d : -d);
    }
    return out;
}

} // namespace

void ParseFlipperText(std::string_view Text, const std::string& File, std::vector<FlipperSignal>& Out) {
    FlipperSignal cur;
    auto flush = [&] {
        // Only named signals are kept, so any lines before the first name are dropped. The reset
        // also sets File for the next signal.
        if (!cur.Name.empty()) Out.push_back(std::move(cur));
        cur = FlipperSignal{};
        cur.File = File;
    };
    flush();
    while (!Text.empty()) {
        const size_t end = std::min(Text.find('\n'), Text.size());
        const std::string line = TrimBlanks(Text.substr(0, end));
        // Drops the line together with its newline; the last line may have none.
        Text.remove_prefix(std::min(end + 1, Text.size()));
        const size_t colon = line.find(':');
        // The key is compared exactly as written up to the colon, so "name :" matches no key.
        if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon), value = TrimBlanks(line.substr(colon + 1));
        if (key == "name") {
            flush();
            cur.Name = value;
        } else if (key == "type") {
            // Any type other than "raw" counts as parsed.
            cur.Raw = value == "raw";
        } else if (key == "protocol") {
            cur.Protocol = value;
        } else if (key == "address") {
            cur.Address = littleEndianBytes(value);
        } else if (key == "command") {
            cur.Command = littleEndianBytes(value);
        } else if (key == "frequency") {
            cur.Frequency = int32_t(number(value));
        } else if (key == "data") {
            cur.Data = durations(value);
        }
    }
    flush();
}

void ReadFlipperFile(const std::string& Path, const std::string& Root, std::vector<FlipperSignal>& Out) {
    std::string text;
    if (!ReadTextFile(Path, text)) return;
    ParseFlipperText(text, std::filesystem::relative(Path, Root).string(), Out);
}

std::vector<FlipperSignal> ReadFlipperCollection(const std::string& Root) {
    std::vector<std::string> files;
    std::error_code ec;
    // Because an error code is passed, a root that cannot be opened gives no files instead of
    // throwing.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Root, ec))
        if (e.is_regular_file() && e.path().extension() == ".ir") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::vector<FlipperSignal> out;
    for (const auto& f : files) ReadFlipperFile(f, Root, out);
    return out;
}

} // namespace irt
