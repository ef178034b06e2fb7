#pragma once
// Writes protocol library files: the built-in file with its keyed header check,
// or a user file without one.

#include <string>
#include <vector>

#include "protocol/ProtocolLibrary.h"

namespace irt {

struct LibraryFileOptions {
    std::string Name = "Default protocol library";
    bool WithCheck = true; // the built-in file carries a keyed check
    int32_t Magic = TLibraryHeader::MagicValue;
};

// The decompressed content: header, index records, numbered blobs.
Bytes BuildLibraryContent(const TMyClientGsList& Library, const LibraryFileOptions& Options);
// The file as stored: the content as one zlib stream.
Bytes BuildLibraryFile(const TMyClientGsList& Library, const LibraryFileOptions& Options);
bool WriteLibraryFile(const std::string& Path, const TMyClientGsList& Library, const LibraryFileOptions& Options);

} // namespace irt
