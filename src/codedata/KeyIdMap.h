#pragma once
// Key-id maps of the remote models, stored in "data\keyid.map": per model and
// page up to 8 maps that give each key definition another key id, and the map
// the page uses. The user's map file (below UserDataPath) is read when it exists,
// else the shipped one; saving writes the user's file.

#include <cstdint>

#include "codedata/CodeSet.h"

namespace irt {

constexpr size_t KeyIdMapRecordSize = 18092;
constexpr size_t KeyIdMapKeyRoom = 113;

enum class TKeyIdMapResult : uint8_t {
    Ok,
    NoFile,      // loading: no map file, the model has no maps
    WrongSize,   // the file is not a whole number of records: left untouched
    WriteFailed, // saving: the file could not be written
    ModelIdOutOfRange, // saving: the model id does not fit the file's 16 bits; nothing written
};

// Resets the maps of the model's pages and applies the model's stored record.
// A damaged file leaves the model without maps and is reported, not emptied.
TKeyIdMapResult LoadKeyIdMap(TCurrCodeInfo& Info);
TKeyIdMapResult LoadKeyIdMap();
// Stores the model's record in place of its previous one (dropping any further
// records of the model), or appends it.
TKeyIdMapResult SaveKeyIdMap(const TCurrCodeInfo& Info);
TKeyIdMapResult SaveKeyIdMap();

} // namespace irt
