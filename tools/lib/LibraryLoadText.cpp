#include "lib/LibraryLoadText.h"

#include "protocol/ProtocolLibrary.h"

namespace irt {

namespace {

std::string reason(int16_t Result) {
    switch (Result) {
    case LibMissing: return "no such file";
    case LibBadMagic: return "not a protocol library file";
    case LibDamaged: return "the file is damaged (it does not decompress, or its sizes or header check are wrong)";
    default: return "unknown loader result " + std::to_string(Result);
    }
}

} // namespace

std::string LibraryLoadFailure(const std::string& FileName, int16_t Result) {
    return "cannot load " + FileName + ": " + reason(Result);
}

} // namespace irt
