#pragma once
// Whole-file reads and the atomic rewrite of the data files the program changes.

#include <cstdint>
#include <string>

#include "platform/ByteIO.h"

namespace irt {

// False when the file cannot be opened or read, or is larger than MaxSize.
bool ReadWholeFile(const std::string& Path, Bytes& Out, uint64_t MaxSize = uint64_t(1) << 30);

// Writes Data to a temporary file in the same folder and renames it over Path,
// so that an interruption leaves either the old or the new file.
bool WriteFileAtomically(const std::string& Path, const Bytes& Data);

bool IsRegularFile(const std::string& Path);

} // namespace irt
