#pragma once
// Whole-file reads with a size cap, and rewrites that a crash cannot tear.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ByteIO.h"

namespace irt {

// Reads the whole file into Out. False (Out emptied) when it cannot be read or
// holds more than MaxBytes.
bool ReadWholeFile(const std::string& Path, std::string& Out, size_t MaxBytes);

// Writes Data to a temporary file in the same folder, flushes it and renames it
// over Path, so a kill at any moment leaves the old or the new file. The new file
// gets Mode when given, else the old file's permissions, else 0666 less the umask.
bool WriteFileAtomic(const std::string& Path, std::string_view Data,
                     std::optional<unsigned> Mode = std::nullopt);

bool IsRegularFile(const std::string& Path);

// The same for binary data.
bool ReadWholeFile(const std::string& Path, Bytes& Out, size_t MaxBytes);
bool WriteFileAtomic(const std::string& Path, const Bytes& Data, std::optional<unsigned> Mode = std::nullopt);

} // namespace irt
