#pragma once
// The shipped factory database from its readable source (data-src/factory.txt):
// the real codes of a Flipper-IRDB style collection become remotes with keys,
// their brands and models the index.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codedata/KeyAliases.h"
#include "codedata/KeyNameSets.h"
#include "lib/FactoryDbWriter.h"
#include "lib/FlipperIrFile.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

struct TFactorySource {
    std::string CodesFolder;  // the collection
    std::string KeyNamesFile; // keyname.ini
    std::string AliasesFile;  // KeyCare.txt
    // Collection folder and device-type name, in the index's order.
    std::vector<std::pair<std::string, std::string>> DeviceTypes;
};

// Lines "codes = path", "key-names = path", "aliases = path" (relative to
// BaseFolder) and "type FOLDER = NAME"; false with a message naming the line.
bool ParseFactorySourceText(std::string_view Text, const std::string& BaseFolder, TFactorySource& Source,
                            std::string& Error);

// What went in and what was left out, with the reason and how often.
struct TFactoryReport {
    int32_t Remotes = 0, Brands = 0, Models = 0, DeviceTypes = 0, Keys = 0;
    std::map<std::string, int32_t> SkippedCodes; // reason: codes
    std::map<std::string, int32_t> SkippedFiles; // reason: files
    std::string Text() const;
};

struct TFactoryData {
    TKeysDataGroups Groups; // one per device type
    TMDFYFile Db;
};

// The names a key-id search tries: the key-name set of the device type, then
// the common aliases that lead to a name of that set.
struct TFactoryKeyNames {
    TKN_KeyNames Sets;
    TIRKeyNameItem Aliases;
    // Key id of a collection key name ("Vol_up") in the set for DeviceType; -1 when none.
    int32_t KeyIdOf(std::string_view Name, std::string_view DeviceType) const;
};

// Remote ids run from 1 in index order (brand, device type, model); each must
// stay below 10,000 for its code number. False when there are more remotes.
bool BuildFactoryData(const std::vector<FlipperSignal>& Signals, const TFactorySource& Source,
                      const TFactoryKeyNames& Names, TMyClientGsList& Library, TFactoryData& Data,
                      TFactoryReport& Report, std::string& Error);

// Reads the source and what it names, builds the database against the protocol
// library file, writes both files and reads them back.
bool ConvertFactorySource(const std::string& SourcePath, const std::string& LibraryPath, const std::string& KeysPath,
                          const std::string& DbPath, TFactoryReport& Report, std::string& Error);

} // namespace irt
