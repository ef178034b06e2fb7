#pragma once
// The shipped protocol sources, parsed once per test program.

#include <string>
#include <vector>

#include "lib/ProtocolSource.h"

namespace irt::test {

inline std::string ShippedProtocolsPath() { return std::string(IRT_DATASRC_DIR) + "/protocols.txt"; }

// The parsed entries; Errors lists the parser's messages when it failed.
inline const ProtocolSourceEntries& ShippedProtocols(std::string* Errors = nullptr) {
    static std::vector<std::string> errors;
    static const ProtocolSourceEntries entries = [] {
        ProtocolSourceEntries e;
        LoadProtocolSourceFile(ShippedProtocolsPath(), e, errors);
        return e;
    }();
    if (Errors) {
        Errors->clear();
        for (const auto& e : errors) *Errors += e + "\n";
    }
    return entries;
}

inline const ProtocolSourceEntry* FindShipped(const std::string& Pid) {
    for (const auto& e : ShippedProtocols())
        if (e.View.RootRec()->PID == Pid) return &e;
    return nullptr;
}

} // namespace irt::test
