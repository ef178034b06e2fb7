#pragma once
// The real-code collection in tests/data/irdb-cc0, read with the data tool's reader.

#include <string>
#include <vector>

#include "lib/FlipperIrFile.h"

namespace irt::test {

using irt::FlipperSignal;

inline std::string FlipperDataDir() { return std::string(IRT_TESTS_DIR) + "/data/irdb-cc0"; }

// Every signal of the collection, file by file in path order.
inline std::vector<FlipperSignal> ReadFlipperCollection() { return irt::ReadFlipperCollection(FlipperDataDir()); }

} // namespace irt::test
