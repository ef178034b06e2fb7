#pragma once
// The rows of the protocol selector: the library's selectable protocols, narrowed
// by a search text that may be part of a PID, a protocol name or a chip name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ProtocolLibrary.h"

namespace irt {

struct TProtocolRow {
    int32_t Index = -1; // library index
    std::string Pid;
    std::string Name;
    std::string ChipName;
};

// Entries of kinds 0..2 marked selectable "1", in library order; with a (trimmed)
// search text only those whose PID, name or chip name contains it, letter case ignored.
std::vector<TProtocolRow> ProtocolRows(const TMyClientGsList& Library, std::string_view Search);

} // namespace irt
