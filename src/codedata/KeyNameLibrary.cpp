/*
 * Converts the key-name library between its fixed 14-byte records and a list of strings, loads the
 * user's or shipped file and saves the user's copy atomically, and adds names only when no entry
 * already matches them with ASCII letter case ignored.
 */
#include "codedata/KeyNameLibrary.h"

#include <algorithm>

#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "protocol/DurationText.h"

namespace irt {

TKeyNameItemsG ReadKeyNameLibraryBytes(const Bytes& File) {
    TKeyNameItemsG names;
    for (size_t at = 0; at + KeyNameRecordSize <= File.size(); at += KeyNameRecordSize) {
        // The length byte is capped at 13, so a damaged byte such as 200 reads only the record's
        // 13 characters and never runs into the next record.
        const size_t len = std::min<size_t>(File[at], KeyNameLibraryLength);
        names.emplace_back(reinterpret_cast<const char*>(File.data() + at + 1), len);
    }
    return names;
}

Bytes WriteKeyNameLibraryBytes(const TKeyNameItemsG& Names) {
    // The buffer starts zero-filled, so the bytes after each name stay zero.
    Bytes out(Names.size() * KeyNameRecordSize, 0);
    for (size_t i = 0; i < Names.size(); ++i) {
        // A longer name is cut, and the length byte holds the cut length.
        const size_t len = std::min(Names[i].size(), KeyNameLibraryLength);
        out[i * KeyNameRecordSize] = uint8_t(len);
        std::copy_n(Names[i].begin(), len, out.begin() + std::ptrdiff_t(i * KeyNameRecordSize + 1));
    }
    return out;
}

TKeyNameItemsG LoadKeyNameLibrary() {
    Bytes file;
    // A missing, unreadable or oversized file gives an empty library.
    if (!ReadWholeFile(ResolveUserReadPath(KeyNameLibraryFile), file, MaxKeyNameLibraryBytes)) return {};
    return ReadKeyNameLibraryBytes(file);
}

bool SaveKeyNameLibrary(const TKeyNameItemsG& Names) {
    const std::string path = ResolveUserWritePath(KeyNameLibraryFile);
    return !path.empty() && WriteFileAtomic(path, WriteKeyNameLibraryBytes(Names));
}

bool NameInLibrary(const TKeyNameItemsG& Names, std::string_view Name) {
    for (const std::string& n : Names)
        if (EqualsNoCaseAscii(n, Name)) return true;
    return false;
}

bool AddToLibrary(TKeyNameItemsG& Names, std::string_view Name) {
    // The duplicate check uses the trimmed, upper-cased, cut form, so names that differ only in
    // blanks or case are added once.
    const std::string upper(Cp936Prefix(ToUpperAscii(TrimBlanks(Name)), KeyNameLibraryLength));
    if (upper.empty() || NameInLibrary(Names, upper)) return false;
    Names.push_back(upper);
    return true;
}

} // namespace irt
