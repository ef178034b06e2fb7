#pragma once
// The key-name library "data\keynameLib.dat": known key names the key-name
// management offers, as 14-byte records (a length byte and up to 13 characters,
// upper-cased). The record count is the file size divided by 14; a trailing
// partial record is ignored.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteIO.h"

namespace irt {

inline constexpr std::string_view KeyNameLibraryFile = "data\\keynameLib.dat";
constexpr size_t KeyNameRecordSize = 14;
constexpr size_t KeyNameLibraryLength = 13;
// A larger library is not read.
constexpr size_t MaxKeyNameLibraryBytes = size_t(4) << 20;

using TKeyNameItemsG = std::vector<std::string>;

TKeyNameItemsG ReadKeyNameLibraryBytes(const Bytes& File);
Bytes WriteKeyNameLibraryBytes(const TKeyNameItemsG& Names);
// The user's copy when there is one, else the shipped file; empty when neither reads.
TKeyNameItemsG LoadKeyNameLibrary();
// Writes the user's copy atomically; false when it cannot be written.
bool SaveKeyNameLibrary(const TKeyNameItemsG& Names);

// Name, upper-cased, equals a library name (ASCII letter case ignored).
bool NameInLibrary(const TKeyNameItemsG& Names, std::string_view Name);
// Appends the upper-cased name (cut to 13) unless it is blank or there already; true when appended.
bool AddToLibrary(TKeyNameItemsG& Names, std::string_view Name);

} // namespace irt
