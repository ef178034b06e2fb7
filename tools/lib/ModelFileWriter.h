#pragma once
// Writes model files ("data\model.RMF"): the current layout ($F001) for the
// shipped data, and the older layouts for fixtures.

#include <cstdint>
#include <string>

#include "codedata/ModelFile.h"

namespace irt {

// The whole file in the layout of Format (a ModelFormat* code; any other code
// writes the oldest layout under that code). Older layouts keep only what they
// can hold: fields a layout lacks are left out, and the oldest layout keeps the
// keys that fit before its page fields.
Bytes WriteModelFile(const TMyModelRecords& Records, uint16_t Format = ModelFormatF001);

bool SaveModelFile(const std::string& Path, const TMyModelRecords& Records, uint16_t Format = ModelFormatF001);

} // namespace irt
