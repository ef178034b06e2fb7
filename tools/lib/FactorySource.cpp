/*
 * Turns a Flipper-style signal collection into the factory key data and index.
 * ConvertFactorySource reads the settings text, the key-name sets, the aliases and the protocol
 * library. BuildFactoryData then groups the signals by file into remotes, keeping each code that
 * maps to a library protocol, fits its parameters, encodes and has a key id. buildIndex sorts the
 * remotes, numbers them from 1, and fills the brands, models, device types and one key group per
 * type. The files are then written and loaded back as a check, and TFactoryReport counts what went
 * in and, by reason, what was dropped.
 */
#include "lib/FactorySource.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "codedata/FactoryDatabase.h"
#include "lib/FlipperCodes.h"
#include "lib/KeyAliasText.h"
#include "lib/SourceText.h"
#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

// Ids start at 1, so at most 9,999 remotes fit.
constexpr int32_t RemoteIdLimit = 10000; // code numbers have four digits
constexpr size_t DeviceTypeNameLength = 8;

// A collection name as the database shows it: underscores become blanks.
std::string displayName(std::string s) {
    // For example "Sony_" becomes "Sony": the trailing underscore turns into a blank, which the
    // trim then drops.
    std::replace(s.begin(), s.end(), '_', ' ');
    return TrimBlanks(s);
}

struct SourceRemote {
    std::string Brand, Model;
    size_t TypeOrder = 0; // position of its folder in the source's type list
    std::string TypeName;
    TLFURmtorKeyDataItems Keys;
};

// The device-type entry of a collection folder, or nullptr.
const std::pair<std::string, std::string>* typeOfFolder(const TFactorySource& source, const std::string& folder,
                                                        size_t& order) {
    // The first entry whose folder matches wins, and its position becomes the sort key between
    // device types.
    for (size_t i = 0; i < source.DeviceTypes.size(); ++i)
        if (source.DeviceTypes[i].first == folder) {
            order = i;
            return &source.DeviceTypes[i];
        }
    return nullptr;
}

bool encodes(TProtocolEntry& entry, const TInt64Arr& values) {
    // Uses the shared global decoder, so each call changes its protocol and parameters. One repeat
    // is enough to test that the values encode.
    TIRDecoding& d = GlobalDecoder();
    d.SetProtocol(entry.View.get());
    d.SetParams(values, false);
    d.RepeatCount = 1;
    return d.Encode() == TIRDecoding::EncodeResult::Ok;
}

// One code as a key item; the reason it is left out otherwise.
bool keyOfSignal(const FlipperSignal& s, const std::string& typeName, const TFactoryKeyNames& names,
                 TMyClientGsList& library, TRemoteKeyData& key, std::string& reason) {
    std::string pid;
    TInt64Arr values;
    // The checks run in this order, and each sets its own reason; that reason becomes a key of the
    // report's skipped-code counts.
    if (s.Raw) return reason = "raw capture, no protocol", false;
    if (!FlipperCodeToProtocol(s, pid, values)) return reason = "protocol not carried: " + s.Protocol, false;
    const int32_t index = FindProtocolIndexIn(library, pid);
    if (index < 0) return reason = "protocol not in the library: " + pid, false;
    TProtocolEntry& entry = library[size_t(index)];
    // The count check keeps the copy below within the key's fixed value array.
    if (!FitParameterValues(entry, values) || values.size() > RemoteKeyValueCount)
        return reason = "parameters do not match " + pid, false;
    // After this loop every value lies between 0 and UINT32_MAX, so the casts to uint32_t lose
    // nothing.
    for (int64_t v : values)
        if (v < 0 || v > int64_t(UINT32_MAX)) return reason = "value wider than 32 bits", false;
    if (!encodes(entry, values)) return reason = "does not encode", false;
    const int32_t keyId = names.KeyIdOf(s.Name, typeName);
    if (keyId < 0) return reason = "no key id for the key name", false;
    key = TRemoteKeyData{};
    key.PID = pid;
    key.KeyId = uint8_t(keyId);
    for (size_t i = 0; i < values.size(); ++i) key.Values[i] = uint32_t(values[i]);
    return true;
}

// The remote of one collection file; false (with the reason) when it has no place or no key.
bool remoteOfFile(const std::vector<FlipperSignal>& signals, size_t begin, size_t end, const TFactorySource& source,
                  const TFactoryKeyNames& names, TMyClientGsList& library, SourceRemote& remote,
                  TFactoryReport& report, std::string& reason) {
    // File is relative to the collection. For example "TV/Sony_Corp/KDL_40.ir" gives the parts
    // "TV" and "Sony_Corp", the brand "Sony Corp" and the model "KDL 40". A file directly in the
    // root, or deeper than two folders, is rejected.
    const std::filesystem::path file(signals[begin].File);
    std::vector<std::string> parts;
    for (const auto& p : file.parent_path()) parts.push_back(p.string());
    if (parts.size() != 2) return reason = "not in a device type / brand folder", false;
    const auto* type = typeOfFolder(source, parts[0], remote.TypeOrder);
    if (!type) return reason = "collection folder without a device type", false;
    remote.TypeName = type->second;
    remote.Brand = displayName(parts[1]);
    remote.Model = displayName(file.stem().string());
    // Holds the key ids already used by this remote: the first code with an id keeps it, and later
    // ones are counted as skipped.
    std::set<uint8_t> ids;
    for (size_t i = begin; i < end; ++i) {
        TRemoteKeyData key;
        std::string why;
        if (!keyOfSignal(signals[i], remote.TypeName, names, library, key, why)) {
            ++report.SkippedCodes[why];
        } else if (!ids.insert(key.KeyId).second) {
            ++report.SkippedCodes["key id taken by an earlier key of its remote"];
        } else {
            remote.Keys.push_back(key);
        }
    }
    if (remote.Keys.empty()) return reason = "no key left", false;
    return true;
}

void buildIndex(std::vector<SourceRemote>& remotes, TFactoryData& data) {
    // Sorts by brand, then by the device type's place in the source, then by model, comparing
    // letters in upper case. This order fixes the remote ids.
    std::sort(remotes.begin(), remotes.end(), [](const SourceRemote& a, const SourceRemote& b) {
        const std::string ba = ToUpperAscii(a.Brand), bb = ToUpperAscii(b.Brand);
        if (ba != bb) return ba < bb;
        if (a.TypeOrder != b.TypeOrder) return a.TypeOrder < b.TypeOrder;
        return ToUpperAscii(a.Model) < ToUpperAscii(b.Model);
    });
    TMDFYFile& db = data.Db;
    std::vector<std::string> typeNames;
    for (size_t i = 0; i < remotes.size(); ++i) {
        const SourceRemote& r = remotes[i];
        const int32_t remoteId = int32_t(i) + 1;
        // The list is sorted by brand, so a new brand record is needed only when the name differs,
        // ignoring case, from the last one. Each brand record stores the index of its first model.
        if (db.Brands.empty() || !EqualsNoCaseAscii(db.Brands.back().Name.view(), ShortString<28>(r.Brand).view()))
            db.Brands.push_back({ShortString<28>(r.Brand), int32_t(db.Models.size())});
        // Device types are numbered by first appearance in the sorted list, not by source order.
        // The same number indexes the key group and the model's type field.
        auto t = std::find(typeNames.begin(), typeNames.end(), r.TypeName);
        if (t == typeNames.end()) t = typeNames.insert(typeNames.end(), r.TypeName);
        const size_t type = size_t(t - typeNames.begin());
        db.Models.push_back({int32_t(db.Brands.size()) - 1, ShortString<48>(r.Model), uint16_t(type), uint16_t(remoteId)});
        if (data.Groups.size() <= type) data.Groups.resize(type + 1);
        data.Groups[type].Name = r.TypeName;
        data.Groups[type].Entries.push_back(WriteRemoteBlob(remoteId, r.Keys));
    }
    // Written last and in the numbering order used above, so each model's type index points at its
    // name.
    for (const std::string& name : typeNames) db.DeviceTypes.push_back({ShortString<8>(name)});
}

bool readKeyNames(const TFactorySource& source, TFactoryKeyNames& names, std::string& error) {
    // With no set, KeyIdOf could not find any name, so this is an error.
    ReadKeyNameSetFile(source.KeyNamesFile, names.Sets);
    if (names.Sets.empty()) return error = "no key-name sets in " + source.KeyNamesFile, false;
    std::string text;
    if (!ReadTextFile(source.AliasesFile, text)) return error = "cannot read " + source.AliasesFile, false;
    return ParseKeyAliasText(text, names.Aliases, error);
}

} // namespace

bool ParseFactorySourceText(std::string_view Text, const std::string& BaseFolder, TFactorySource& Source,
                            std::string& Error) {
    // Reset first, so settings from an earlier call never mix with these.
    Source = TFactorySource{};
    const std::filesystem::path base(BaseFolder);
    for (const TSourceLine& line : SourceLines(Text)) {
        const size_t eq = line.Text.find('=');
        if (eq == std::string::npos) return Error = LineError("factory", line.Number, "expected name = value"), false;
        const std::string key = TrimBlanks(line.Text.substr(0, eq)), value = TrimBlanks(line.Text.substr(eq + 1));
        // rfind at position 0 tests for the "type " prefix, and the rest of the key is the
        // collection folder. For example "type Air_Purifiers = AIRP" maps that folder to the type
        // AIRP.
        if (key.rfind("type ", 0) == 0) {
            const std::string folder = TrimBlanks(key.substr(5));
            if (folder.empty() || value.empty() || value.size() > DeviceTypeNameLength)
                return Error = LineError("factory", line.Number, "type FOLDER = NAME of 1 to 8 characters"), false;
            Source.DeviceTypes.emplace_back(folder, value);
        } else if (key == "codes") {
            Source.CodesFolder = (base / value).lexically_normal().string();
        } else if (key == "key-names") {
            Source.KeyNamesFile = (base / value).lexically_normal().string();
        } else if (key == "aliases") {
            Source.AliasesFile = (base / value).lexically_normal().string();
        } else {
            return Error = LineError("factory", line.Number, "unknown setting " + key), false;
        }
    }
    // Type lines are optional here; a collection folder without one is later skipped file by file.
    if (Source.CodesFolder.empty() || Source.KeyNamesFile.empty() || Source.AliasesFile.empty())
        return Error = "factory: codes, key-names and aliases are required", false;
    return true;
}

int32_t TFactoryKeyNames::KeyIdOf(std::string_view Name, std::string_view DeviceType) const {
    if (Sets.empty()) return -1;
    // When the lookup finds no set for the device type, the first set is used.
    int32_t set = FindKeyNameSetIn(Sets, ToUpperAscii(DeviceType));
    if (set < 0) set = 0;
    const TStrArray& standard = Sets[size_t(set)].Names;
    // A key id is the position of the name in the set; empty slots never match.
    auto positionOf = [&](std::string_view n) -> int32_t {
        for (size_t id = 0; id < standard.size(); ++id)
            if (!standard[id].empty() && EqualsNoCaseAscii(standard[id], n)) return int32_t(id);
        return -1;
    };
    // The collection name is normalized like a folder name, so "Vol_up" is searched for as "VOL
    // UP".
    const std::string name = ToUpperAscii(displayName(std::string(Name)));
    if (name.empty()) return -1;
    if (int32_t id = positionOf(name); id >= 0) return id;
    // Failing a direct hit, any alias item that holds the name, its first name included, sends the
    // search on to that item's first name. The first item whose first name is in the set wins.
    for (const TKeyNameAliases& item : Aliases)
        for (const auto& alias : item.Names)
            if (!alias.empty() && EqualsNoCaseAscii(alias.view(), name))
                if (int32_t id = positionOf(item.Names[0].view()); id >= 0) return id;
    return -1;
}

std::string TFactoryReport::Text() const {
    std::string s = std::to_string(Remotes) + " remotes (" + std::to_string(Models) + " models, " +
                    std::to_string(Brands) + " brands, " + std::to_string(DeviceTypes) + " device types), " +
                    std::to_string(Keys) + " keys\n";
    // std::map keeps the reasons sorted, so the report text comes out the same from run to run.
    for (const auto& [reason, n] : SkippedFiles) s += "  files left out, " + reason + ": " + std::to_string(n) + "\n";
    for (const auto& [reason, n] : SkippedCodes) s += "  codes left out, " + reason + ": " + std::to_string(n) + "\n";
    return s;
}

bool BuildFactoryData(const std::vector<FlipperSignal>& Signals, const TFactorySource& Source,
                      const TFactoryKeyNames& Names, TMyClientGsList& Library, TFactoryData& Data,
                      TFactoryReport& Report, std::string& Error) {
    // Both outputs are reset, so a second call does not add to the first call's counts.
    Data = TFactoryData{};
    Report = TFactoryReport{};
    std::vector<SourceRemote> remotes;
    for (size_t begin = 0, end = 0; begin < Signals.size(); begin = end) {
        // Signals of one file are contiguous because ReadFlipperCollection reads file by file, so
        // each run of equal File values is one remote.
        for (end = begin; end < Signals.size() && Signals[end].File == Signals[begin].File;) ++end;
        SourceRemote remote;
        std::string reason;
        if (remoteOfFile(Signals, begin, end, Source, Names, Library, remote, Report, reason))
            remotes.push_back(std::move(remote));
        else
            ++Report.SkippedFiles[reason];
    }
    // Checked before numbering, so every id that buildIndex gives stays below the limit.
    if (remotes.size() >= size_t(RemoteIdLimit))
        return Error = "more remotes than four-digit code numbers can tell apart", false;
    for (const SourceRemote& r : remotes) Report.Keys += int32_t(r.Keys.size());
    buildIndex(remotes, Data);
    Report.Remotes = int32_t(remotes.size());
    Report.Models = int32_t(Data.Db.Models.size());
    Report.Brands = int32_t(Data.Db.Brands.size());
    Report.DeviceTypes = int32_t(Data.Db.DeviceTypes.size());
    return true;
}

bool ConvertFactorySource(const std::string& SourcePath, const std::string& LibraryPath, const std::string& KeysPath,
                          const std::string& DbPath, TFactoryReport& Report, std::string& Error) {
    std::string text;
    if (!ReadTextFile(SourcePath, text)) return Error = "cannot read " + SourcePath, false;
    TFactorySource source;
    // A source path with no folder resolves its settings from the current folder.
    const std::string base = std::filesystem::path(SourcePath).parent_path().string();
    if (!ParseFactorySourceText(text, base.empty() ? "." : base, source, Error)) return false;
    TFactoryKeyNames names;
    if (!readKeyNames(source, names, Error)) return false;
    TMyClientGsList library;
    if (LoadProtocolLibrary(LibraryPath, library) != LibOk) return Error = "cannot load " + LibraryPath, false;
    const std::vector<FlipperSignal> signals = ReadFlipperCollection(source.CodesFolder);
    if (signals.empty()) return Error = "no codes in " + source.CodesFolder, false;
    TFactoryData data;
    if (!BuildFactoryData(signals, source, names, library, data, Report, Error)) return false;
    if (!SaveKeysDataFile(KeysPath, data.Groups) || !SaveRemoteDbFile(DbPath, data.Db))
        return Error = "cannot write " + KeysPath + " or " + DbPath, false;
    // Files the program cannot load must not ship.
    TFactoryDatabase check;
    // Besides loading without error, the two files together must yield exactly as many remote ids
    // as were built.
    if (check.LoadKeysData(KeysPath) != KeysDataOk || check.LoadRemoteDb(DbPath) != RemoteDbOk ||
        int32_t(check.RemoteIds().size()) != Report.Remotes)
        return Error = KeysPath + " or " + DbPath + " does not load back", false;
    return true;
}

} // namespace irt
