#pragma once
// The shared core of the three code searches: the table of 20 search keys, the
// candidate list the browser hands a search, the key filter that narrows it, the
// result-list lines, and the codes a candidate stores for the search keys. Plain
// C++: the search forms only show what these return.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/KeysDataFile.h"
#include "codedata/UserDatabase.h"
#include "controls/FlashKeys.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

struct TSearchKey {
    std::string_view Name;
    std::string_view SecondName; // empty in every entry
    int32_t KeyId;
};
inline constexpr size_t SearchKeyCount = 20;
inline constexpr std::array<TSearchKey, SearchKeyCount> SearchKeyTable{{
    {"POWER", "", 0}, {"OK", "", 24},  {"AV", "", 1},    {"MUTE", "", 9},   {"VOL+", "", 27},
    {"VOL-", "", 28}, {"CH+", "", 30}, {"CH-", "", 29},  {"UP", "", 22},    {"DOWN", "", 26},
    {"LEFT", "", 23}, {"RIGHT", "", 25}, {"1", "", 6},   {"2", "", 7},      {"3", "", 8},
    {"4", "", 10},    {"5", "", 11},   {"6", "", 12},    {"7", "", 14},     {"8", "", 15},
}};

// Source pages of a candidate list.
enum : int32_t { SearchSourceUser = 0, SearchSourceFactory = 1 };

struct TSCStruct {
    int32_t TypeOrRecord = 0; // factory: device-type index; user: record index in the database
    int32_t CodeNumber = 0;   // factory: code id; user: record number
    bool Passes = true;
};
using TSCStructs = std::vector<TSCStruct>;

// What a key filter compares a candidate's keys with: the loaded source and the library.
struct TSearchSource {
    int32_t SourcePage = SearchSourceFactory;
    const TLFURmtorKeyDataItemsGroupS* Factory = nullptr;
    const TFileMyDataItems* User = nullptr;
    const TMyClientGsList* Library = nullptr;
};

// The one widening rule between a code's 32-bit value and a value the user
// database stores in 64 bits: a stored value that is a 32-bit value written
// either sign-extended or zero-extended is that value's 32 bits; anything wider
// holds no 32-bit code.
bool StoredValueMatchesCode(int64_t Stored, int32_t Code);
// A stored value as a code value (the low 32 bits), for loading a candidate's codes.
inline int32_t CodeValueOfStored(int64_t Stored) { return int32_t(uint32_t(uint64_t(Stored))); }

// Whether a stored key (PID text as stored, values) carries the code: the PID
// equals the library entry's exactly and the protocol's user parameters agree.
bool CompareUserKey(const TFileMyKey& Key, const TBtnCodeRec& Code, const TMyClientGsList& Library);
bool CompareFactoryKey(const TRemoteKeyData& Key, const TBtnCodeRec& Code, const TMyClientGsList& Library);

// The record's key that stands for a search key: same name (ASCII case ignored),
// else an alias of it, else a name the key-name sets give the key id. -1 when none.
int32_t FindUserKeyFor(const TFileMyData& Record, std::string_view Name, int32_t KeyId);
// The remote's first key item with the key id; -1 when none (or a negative id).
int32_t FindFactoryKeyFor(const TLFURmtorKeyDataItems& Items, int32_t KeyId);

// Sets Passes of every candidate: true for all when Keys is empty; else true
// exactly when every key matches the candidate's stored key.
void FilterCandidates(TSCStructs& Candidates, const std::vector<TPicCheckedKeyInfo>& Keys,
                      const TSearchSource& Source);

// One result-list line per passing candidate, in candidate order.
struct TResultLine {
    std::string Text;
    int32_t Candidate = 0;
};
std::vector<TResultLine> ResultLines(const TSCStructs& Candidates, int32_t SourcePage);
// The code text of a candidate as its list line shows it.
std::string CandidateCodeText(const TSCStruct& Candidate, int32_t SourcePage);

// The codes a candidate stores for the 20 search keys (GroupIndex -1 where none).
using TSearchCodes = std::array<TBtnCodeRec, SearchKeyCount>;
TSearchCodes CodesFromFactory(const TLFURmtorKeyDataItems& Items, const TMyClientGsList& Library);
TSearchCodes CodesFromUser(const TFileMyData& Record, const TMyClientGsList& Library);

} // namespace irt
