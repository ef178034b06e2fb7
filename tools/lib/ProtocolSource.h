#pragma once
// Readable protocol sources: the text form of the protocols that the data tool
// writes into a protocol library file. The format is described in
// data-src/README.md; in short:
//
//   protocol PID0001
//     name "NEC"                       root Name and caption
//     selectable "1"
//     carrier 38000
//     time-unit 564
//     digit-order lsb
//     symbol 0 "1,-1"
//     symbol 1 "1,-3"
//     frame Data period=108000
//       lit 0 Leader "9024,-4512"
//       par 1 D 8
//       inv 2 "~D" 1
//       ...

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ProtocolTree.h"

namespace irt {

// One protocol with the fields of its library index record.
struct ProtocolSourceEntry {
    TMyTeeView View;
    std::string IndexName;
    std::string Description;
    std::string Selectable;
    int64_t IndexValue = 0;
    uint8_t Kind = 0;
    int32_t Number = 0;
};
using ProtocolSourceEntries = std::vector<ProtocolSourceEntry>;

// Capacities of the index record's text fields.
constexpr size_t IndexNameCapacity = 31;
constexpr size_t DescriptionCapacity = 128;
constexpr size_t SelectableCapacity = 32;
// Tree text and blob lengths are 16-bit in the library file.
constexpr size_t MaxTreeTextLength = 65535;

// Parses protocol source text in file order. FileName only names the text in the
// messages. On failure Entries is empty and Errors holds one "file:line: message"
// per fault found.
bool ParseProtocolSource(std::string_view Text, std::string_view FileName, ProtocolSourceEntries& Entries,
                         std::vector<std::string>& Errors);

// Reads and parses one source file.
bool LoadProtocolSourceFile(const std::string& Path, ProtocolSourceEntries& Entries,
                            std::vector<std::string>& Errors);

} // namespace irt
