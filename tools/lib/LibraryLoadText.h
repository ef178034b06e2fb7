#pragma once
// What the data tool says when a protocol library file does not load.

#include <cstdint>
#include <string>

namespace irt {

// "cannot load <file>: <reason>" for a loader result other than LibOk.
std::string LibraryLoadFailure(const std::string& FileName, int16_t Result);

} // namespace irt
