/*
 * Matches a candidate's stored keys against the codes of the checked search keys, turns passing
 * candidates into list lines, and reads a candidate's stored keys back into the 20 search codes. A
 * stored key is found by name for user records and by key id for factory remotes. It is then
 * compared by exact PID with the library entry that the code's GroupIndex names, and by the
 * protocol's user parameters. Everything works only on the data passed in.
 */
#include "ui/search/SearchKeys.h"

#include <unordered_map>

#include "codedata/CodeNumbers.h"
#include "codedata/KeyAliases.h"
#include "codedata/KeyNameSets.h"
#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"

namespace irt {

// Example: Code -1 matches Stored -1 (sign-extended) and Stored 4294967295 (zero-extended). Stored
// 4294967296 lies in neither range, so it matches nothing even though its low 32 bits are 0.
bool StoredValueMatchesCode(int64_t Stored, int32_t Code) {
    const bool zeroExtended = Stored >= 0 && Stored <= int64_t(UINT32_MAX);
    const bool signExtended = Stored < 0 && Stored >= int64_t(INT32_MIN);
    if (!zeroExtended && !signExtended) return false;
    return uint32_t(uint64_t(Stored)) == uint32_t(Code);
}

namespace {

// Null when GroupIndex lies outside the library; both compares treat that as no match.
const TProtocolRootRec* CodeProtocol(const TBtnCodeRec& Code, const TMyClientGsList& Library) {
    if (Code.GroupIndex < 0 || size_t(Code.GroupIndex) >= Library.size()) return nullptr;
    return Library[size_t(Code.GroupIndex)].View->RootRec();
}

// Only called after CodeProtocol succeeded, so GroupIndex is in range. A protocol with more user
// parameters is compared on its first KeyParamCount only.
int32_t CodeParamCount(const TBtnCodeRec& Code, const TMyClientGsList& Library) {
    return std::min<int32_t>(UserParamCount(*Library[size_t(Code.GroupIndex)].View), int32_t(KeyParamCount));
}

} // namespace

bool CompareUserKey(const TFileMyKey& Key, const TBtnCodeRec& Code, const TMyClientGsList& Library) {
    const TProtocolRootRec* root = CodeProtocol(Code, Library);
    // The stored PID is compared untrimmed, whereas CodeOfKey trims it before its lookup.
    if (!root || Key.PID.view() != root->PID.view()) return false;
    const int32_t n = CodeParamCount(Code, Library);
    for (int32_t i = 0; i < n; ++i)
        if (!StoredValueMatchesCode(Key.Params[size_t(i)], Code.Values[size_t(i)])) return false;
    return true;
}

bool CompareFactoryKey(const TRemoteKeyData& Key, const TBtnCodeRec& Code, const TMyClientGsList& Library) {
    const TProtocolRootRec* root = CodeProtocol(Code, Library);
    if (!root || Key.PID.view() != root->PID.view()) return false;
    const int32_t n = CodeParamCount(Code, Library);
    for (int32_t i = 0; i < n; ++i)
        if (Key.Values[size_t(i)] != uint32_t(Code.Values[size_t(i)])) return false;
    return true;
}

// The three passes run in order of preference, and the first hit of a pass wins. An exact name
// anywhere in the record therefore beats an alias that appears earlier.
int32_t FindUserKeyFor(const TFileMyData& Record, std::string_view Name, int32_t KeyId) {
    const TFileMyKeys& keys = Record.Keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (EqualsNoCaseAscii(keys[i].KeyName.view(), Name)) return int32_t(i);
    for (size_t i = 0; i < keys.size(); ++i)
        if (KeyNamesMatch(keys[i].KeyName.view(), Name)) return int32_t(i);
    // A negative id skips only the id-based pass; names are still searched.
    if (KeyId < 0) return -1;
    for (size_t i = 0; i < keys.size(); ++i)
        if (IsKeyNameAt(keys[i].KeyName.view(), KeyId)) return int32_t(i);
    return -1;
}

int32_t FindFactoryKeyFor(const TLFURmtorKeyDataItems& Items, int32_t KeyId) {
    if (KeyId < 0) return -1;
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].KeyId == KeyId) return int32_t(i);
    return -1;
}

namespace {

bool MatchUserCandidate(const TFileMyData& Record, const std::vector<TPicCheckedKeyInfo>& Keys,
                        const TMyClientGsList& Library) {
    // Every checked key must match; a key the record lacks fails the candidate.
    for (const TPicCheckedKeyInfo& k : Keys) {
        int32_t i = FindUserKeyFor(Record, k.Name, k.KeyId);
        if (i < 0 || !CompareUserKey(Record.Keys[size_t(i)], k.Code, Library)) return false;
    }
    return true;
}

bool MatchFactoryCandidate(const TLFURmtorKeyDataItems& Items, const std::vector<TPicCheckedKeyInfo>& Keys,
                           const TMyClientGsList& Library) {
    for (const TPicCheckedKeyInfo& k : Keys) {
        int32_t i = FindFactoryKeyFor(Items, k.KeyId);
        if (i < 0 || !CompareFactoryKey(Items[size_t(i)], k.Code, Library)) return false;
    }
    return true;
}

} // namespace

void FilterCandidates(TSCStructs& Candidates, const std::vector<TPicCheckedKeyInfo>& Keys,
                      const TSearchSource& Source) {
    // With no keys, every candidate passes even when the source or library is null.
    if (Keys.empty()) {
        for (TSCStruct& c : Candidates) c.Passes = true;
        return;
    }
    // Resetting to false first means a missing library or source, a remote without a group, or an
    // out-of-range record index leaves the candidate failing.
    for (TSCStruct& c : Candidates) c.Passes = false;
    if (!Source.Library) return;
    if (Source.SourcePage == SearchSourceFactory) {
        if (!Source.Factory) return;
        std::unordered_map<int32_t, size_t> byId;
        // emplace keeps the first group when two groups share a RemoteId.
        for (size_t g = 0; g < Source.Factory->size(); ++g) byId.emplace((*Source.Factory)[g].RemoteId, g);
        for (TSCStruct& c : Candidates) {
            auto it = byId.find(c.CodeNumber);
            if (it != byId.end())
                c.Passes = MatchFactoryCandidate((*Source.Factory)[it->second].Keys, Keys, *Source.Library);
        }
        return;
    }
    if (!Source.User) return;
    for (TSCStruct& c : Candidates)
        if (c.TypeOrRecord >= 0 && size_t(c.TypeOrRecord) < Source.User->size())
            c.Passes = MatchUserCandidate((*Source.User)[size_t(c.TypeOrRecord)], Keys, *Source.Library);
}

std::string CandidateCodeText(const TSCStruct& Candidate, int32_t SourcePage) {
    if (SourcePage != SearchSourceFactory) return "M" + std::to_string(Candidate.CodeNumber);
    std::string digits = std::to_string(CodeIdToDisplayNumber(Candidate.CodeNumber));
    // A display number of 37 becomes 0037 after the device-type character; numbers of four or more
    // digits stay unpadded.
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return std::string(1, DeviceTypeCodeChar(Candidate.TypeOrRecord)) + digits;
}

std::vector<TResultLine> ResultLines(const TSCStructs& Candidates, int32_t SourcePage) {
    std::vector<TResultLine> lines;
    for (size_t i = 0; i < Candidates.size(); ++i)
        if (Candidates[i].Passes) lines.push_back({CandidateCodeText(Candidates[i], SourcePage), int32_t(i)});
    return lines;
}

namespace {

// The code of a stored key whose PID the library holds; none otherwise.
template <class Values>
TBtnCodeRec CodeOfKey(std::string_view Pid, const Values& Stored, const TMyClientGsList& Library) {
    TBtnCodeRec code;
    // An unknown PID returns the default code untouched, which CodesFromFactory reads as having no
    // code.
    int32_t lib = FindProtocolIndexIn(Library, TrimBlanks(Pid));
    if (lib < 0) return code;
    code.GroupIndex = lib;
    code.ValueCount = UserParamCount(*Library[size_t(lib)].View);
    // Copies up to the shorter of the two arrays, each value as its low 32 bits; ValueCount is the
    // protocol's uncapped count.
    for (size_t v = 0; v < code.Values.size() && v < Stored.size(); ++v) code.Values[v] = CodeValueOfStored(int64_t(Stored[v]));
    return code;
}

} // namespace

TSearchCodes CodesFromFactory(const TLFURmtorKeyDataItems& Items, const TMyClientGsList& Library) {
    TSearchCodes codes{};
    // Items with this key id whose PID the library lacks are skipped, so a later item with the
    // same id can still supply the code.
    for (size_t k = 0; k < SearchKeyCount; ++k) {
        for (const TRemoteKeyData& item : Items) {
            if (item.KeyId != SearchKeyTable[k].KeyId) continue;
            TBtnCodeRec code = CodeOfKey(item.PID.view(), item.Values, Library);
            if (code.GroupIndex < 0) continue;
            codes[k] = code;
            break;
        }
    }
    return codes;
}

TSearchCodes CodesFromUser(const TFileMyData& Record, const TMyClientGsList& Library) {
    TSearchCodes codes{};
    for (size_t k = 0; k < SearchKeyCount; ++k) {
        int32_t i = FindUserKeyFor(Record, SearchKeyTable[k].Name, SearchKeyTable[k].KeyId);
        // Only the key that FindUserKeyFor picks is tried; if its PID is unknown, the slot stays
        // without a code.
        if (i >= 0) codes[k] = CodeOfKey(Record.Keys[size_t(i)].PID.view(), Record.Keys[size_t(i)].Params, Library);
    }
    return codes;
}

} // namespace irt
