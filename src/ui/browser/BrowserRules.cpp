/*
 * Filters the browser's four pages. Search texts are prepared first: trimmed and upper-cased for
 * the factory and user pages, only upper-cased for the owner page. Brands are then listed either
 * by a name filter or through the models that match, and a brand's models are listed from its
 * first model onward. The factory and user pages share templates parameterised by a traits struct
 * that supplies the model rule and the result number; the owner and shared pages filter flat item
 * lists. TTypeChecks holds the device-type checkboxes, with slot 0 standing for "all".
 */
#include "ui/browser/BrowserRules.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "codedata/CodeNumbers.h"
#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"

namespace irt {

// Upper-casing is ASCII only, so double-byte characters are compared as they are.
std::string PrepareFilter(std::string_view Text) { return ToUpperAscii(TrimBlanks(Text)); }
// The owner filter keeps its blanks; only its case changes.
std::string PrepareOwnerFilter(std::string_view Text) { return ToUpperAscii(Text); }

namespace {

bool Contains(std::string_view Text, std::string_view Part) { return Cp936Find(Text, Part) != std::string_view::npos; }

// With Left set, the match must start the text: Part "SON" passes "SONY" but not "ALLISON", while
// without Left both pass.
bool StartsOrContains(std::string_view Text, std::string_view Part, bool Left) {
    return Left ? Text.substr(0, Part.size()) == Part : Contains(Text, Part);
}

// Whether Chars holds the character C (one or two bytes) as a character of its own.
bool HoldsChar(std::string_view Chars, std::string_view C) {
    // The walk steps a whole character at a time, so a single-byte C is not matched against half
    // of a double-byte character.
    for (size_t i = 0; i < Chars.size(); i += Cp936CharLength(Chars, i))
        if (Chars.substr(i, Cp936CharLength(Chars, i)) == C) return true;
    return false;
}

// Text without the characters of Chars; a double-byte character goes or stays whole.
std::string WithoutChars(std::string_view Text, std::string_view Chars) {
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        // c is one character of one or two bytes, kept or dropped as a whole.
        const std::string_view c = Text.substr(i, Cp936CharLength(Text, i));
        if (!HoldsChar(Chars, c)) out += c;
        i += c.size();
    }
    return out;
}

} // namespace

// An empty filter passes every brand; the brand is upper-cased to meet a filter made by
// PrepareFilter.
bool BrandPasses(std::string_view Brand, std::string_view Filter, bool BrandLeft) {
    return Filter.empty() || StartsOrContains(ToUpperAscii(Brand), Filter, BrandLeft);
}

bool MatchFactoryModel(std::string_view ModelName, std::string_view SearchKey, std::string_view Filter,
                       std::string_view IgnoreChars) {
    // An empty filter matches no model here; callers that want "no filter means all" test
    // Model.empty() first.
    if (Filter.empty()) return false;
    if (Contains(ModelName, Filter) || Contains(SearchKey, Filter)) return true;
    if (IgnoreChars.empty()) return false;
    // Here the ignored characters are removed from the filter, and only the search key is
    // compared: filter "KD-32" with "-" ignored also finds the key "KD32".
    const std::string bare = WithoutChars(Filter, IgnoreChars);
    return !bare.empty() && Contains(SearchKey, bare);
}

bool MatchNameIgnoring(std::string_view Name, std::string_view Filter, std::string_view IgnoreChars) {
    if (Filter.empty()) return false;
    const std::string upper = ToUpperAscii(Name);
    if (Contains(upper, Filter)) return true;
    // Here the ignored characters are removed from the name instead: name "kd-32" becomes "KD32",
    // which the filter "KD32" finds.
    return !IgnoreChars.empty() && Contains(WithoutChars(upper, IgnoreChars), Filter);
}

// Shared brands are compared as stored, without upper-casing.
bool SharedBrandPasses(std::string_view Brand, std::string_view Filter, bool BrandLeft) {
    return Filter.empty() || StartsOrContains(Brand, Filter, BrandLeft);
}

void TTypeChecks::Reset(std::vector<std::string> Names) {
    names_ = std::move(Names);
    // There is one more slot than there are names: slot 0 is "all" and slot i+1 is names_[i];
    // every slot starts checked.
    checked_.assign(names_.size() + 1, true);
}

void TTypeChecks::Toggle(size_t Item, bool Value) {
    if (Item >= checked_.size()) return;
    checked_[Item] = Value;
    // Toggling "all" sets every slot alike; toggling one type makes "all" true only when every
    // type is checked.
    if (Item == 0) {
        std::fill(checked_.begin(), checked_.end(), Value);
        return;
    }
    checked_[0] = std::all_of(checked_.begin() + 1, checked_.end(), [](bool b) { return b; });
}

bool TTypeChecks::PassesIndex(int32_t TypeIndex) const {
    // While "all" is checked, any index passes, even a negative one; otherwise the type's own slot
    // decides.
    return Checked(0) || (TypeIndex >= 0 && Checked(size_t(TypeIndex) + 1));
}

bool TTypeChecks::PassesName(std::string_view Name) const {
    if (Checked(0)) return true;
    const std::string trimmed = TrimBlanks(Name);
    auto it = std::find(names_.begin(), names_.end(), trimmed);
    // A name not in the list passes, so only known, unchecked types are filtered out.
    return it == names_.end() || Checked(size_t(it - names_.begin()) + 1);
}

void TTypeChecks::SelectByPageName(std::string_view PageName) {
    const std::string page = ToUpperAscii(PageName);
    if (checked_.empty()) return;
    checked_[0] = false;
    // "all" is cleared and each type whose upper-cased name occurs in the page name is checked,
    // e.g. page "TV 2" checks "TV".
    for (size_t i = 0; i < names_.size(); ++i) checked_[i + 1] = Contains(page, ToUpperAscii(names_[i]));
}

// Names keep their first-seen order and are trimmed, so "TV " and "TV" count as one.
template <class Items>
std::vector<std::string> DistinctTypeNames(const Items& List) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& item : List) {
        std::string n = TrimBlanks(item.DeviceType.view());
        if (seen.insert(n).second) names.push_back(std::move(n));
    }
    return names;
}
template std::vector<std::string> DistinctTypeNames(const TShareFileCtrlListArr&);
template std::vector<std::string> DistinctTypeNames(const TShareDataItems&);

namespace {

// The factory and user pages walk the same three-level index; they differ in
// the model rule and the number the result check compares.
struct FactoryTraits {
    const TMDFYFile& Db;
    bool ModelMatches(size_t i, const TPageQuery& Q) const {
        // A model beyond the end of the search-key list is matched with an empty key.
        std::string_view key = i < Db.SearchKeys.size() ? Db.SearchKeys[i].view() : std::string_view();
        return MatchFactoryModel(Db.Models[i].Name.view(), key, Q.Model, Q.IgnoreChars);
    }
    // Factory results are compared by code id; user results are compared by record number
    // (MyTraits).
    int32_t ResultNumber(size_t i) const { return Db.Models[i].CodeId; }
};
struct MyTraits {
    const TMyDbIndex& Db;
    bool ModelMatches(size_t i, const TPageQuery& Q) const {
        return MatchNameIgnoring(Db.Models[i].Name.view(), Q.Model, Q.IgnoreChars);
    }
    int32_t ResultNumber(size_t i) const { return Db.Models[i].Number; }
};

bool InResults(const TPageQuery& Q, int32_t Number) {
    return std::find(Q.Results->begin(), Q.Results->end(), Number) != Q.Results->end();
}

bool TypePasses(const TPageQuery& Q, int32_t TypeIndex) { return !Q.Types || Q.Types->PassesIndex(TypeIndex); }

template <class Db>
TBrandEntries BrandsByFilter(const Db& D, const TPageQuery& Q) {
    TBrandEntries out;
    for (size_t b = 0; b < D.Brands.size(); ++b)
        if (BrandPasses(D.Brands[b].Name.view(), Q.Brand, Q.BrandLeft))
            out.push_back({TrimBlanks(D.Brands[b].Name.view()), int32_t(b)});
    return out;
}

// Brands that share a first-model index are aliases of each other.
template <class Db>
std::unordered_map<int32_t, std::vector<int32_t>> AliasGroups(const Db& D) {
    std::unordered_map<int32_t, std::vector<int32_t>> groups;
    // The map is keyed by FirstModel, so every brand sharing a first model falls into the same
    // group.
    for (size_t b = 0; b < D.Brands.size(); ++b) groups[D.Brands[b].FirstModel].push_back(int32_t(b));
    return groups;
}

template <class Db, class Traits>
TBrandEntries BrandsByModel(const Db& D, const Traits& T, const TPageQuery& Q) {
    TBrandEntries out;
    // With neither a model filter nor a results list, listing by model gives no brands.
    if (Q.Model.empty() && !Q.ResultsActive()) return out;
    auto groups = AliasGroups(D);
    std::unordered_set<std::string> listed;
    // A brand's models are handled on its first qualifying model only: lastBrand skips the
    // following models of that brand, and INT32_MIN equals no brand index.
    int32_t lastBrand = INT32_MIN;
    for (size_t i = 0; i < D.Models.size(); ++i) {
        const auto& m = D.Models[i];
        bool qualifies = Q.ResultsActive() ? InResults(Q, T.ResultNumber(i)) : T.ModelMatches(i, Q);
        if (!qualifies || m.BrandIndex == lastBrand || !TypePasses(Q, m.DeviceTypeIndex)) continue;
        if (m.BrandIndex < 0 || size_t(m.BrandIndex) >= D.Brands.size()) continue;
        lastBrand = m.BrandIndex;
        // Every alias of the model's brand that passes the brand filter is listed, each trimmed
        // name only once.
        for (int32_t b : groups[D.Brands[size_t(m.BrandIndex)].FirstModel]) {
            std::string name = TrimBlanks(D.Brands[size_t(b)].Name.view());
            if (BrandPasses(D.Brands[size_t(b)].Name.view(), Q.Brand, Q.BrandLeft) && listed.insert(name).second)
                out.push_back({std::move(name), b});
        }
    }
    return out;
}

template <class Db, class Traits>
std::vector<int32_t> ModelsOfBrand(const Db& D, const Traits& T, int32_t BrandIndex, const TPageQuery& Q) {
    std::vector<int32_t> rows;
    if (BrandIndex < 0 || size_t(BrandIndex) >= D.Brands.size()) return rows;
    // A brand's models start at its FirstModel and run while BrandIndex equals that model's brand;
    // aliases share this run.
    const int32_t first = D.Brands[size_t(BrandIndex)].FirstModel;
    if (first < 0 || size_t(first) >= D.Models.size()) return rows;
    const int32_t brand = D.Models[size_t(first)].BrandIndex;
    if (brand < 0) return rows;
    for (size_t i = size_t(first); i < D.Models.size(); ++i) {
        const auto& m = D.Models[i];
        if (!TypePasses(Q, m.DeviceTypeIndex)) continue;
        if (Q.ResultsActive() && !InResults(Q, T.ResultNumber(i))) continue;
        // The walk ends at the first model that has passed the type and result tests and belongs
        // to another brand.
        if (m.BrandIndex != brand) break;
        if (!Q.Model.empty() && !T.ModelMatches(i, Q)) continue;
        rows.push_back(int32_t(i));
    }
    return rows;
}

// A model passes the candidate tests but for its brand.
template <class Db, class Traits>
bool CandidateModelPasses(const Db& D, const Traits& T, size_t i, const TPageQuery& Q) {
    const auto& m = D.Models[i];
    // When a results list is active, it replaces the model filter.
    if (Q.ResultsActive()) {
        if (!InResults(Q, T.ResultNumber(i))) return false;
    } else if (!Q.Model.empty() && !T.ModelMatches(i, Q)) {
        return false;
    }
    // The brand index is checked here, so callers may index Brands with it directly.
    return TypePasses(Q, m.DeviceTypeIndex) && m.BrandIndex >= 0 && size_t(m.BrandIndex) < D.Brands.size();
}

} // namespace

TBrandEntries FillFactoryBrands(const TMDFYFile& Db, const TPageQuery& Q) { return BrandsByFilter(Db, Q); }
TBrandEntries FillFactoryBrandsByModel(const TMDFYFile& Db, const TPageQuery& Q) {
    return BrandsByModel(Db, FactoryTraits{Db}, Q);
}
std::vector<int32_t> FillFactoryModels(const TMDFYFile& Db, int32_t BrandIndex, const TPageQuery& Q) {
    return ModelsOfBrand(Db, FactoryTraits{Db}, BrandIndex, Q);
}

std::string FactoryCodeText(const TMDFYFile& Db, int32_t ModelIndex) {
    if (ModelIndex < 0 || size_t(ModelIndex) >= Db.Models.size()) return {};
    const TMDFYModel& m = Db.Models[size_t(ModelIndex)];
    return CandidateCodeText({m.DeviceTypeIndex, m.CodeId, true}, SearchSourceFactory);
}

TBrandEntries FillMyBrands(const TMyDbIndex& Db, const TPageQuery& Q) { return BrandsByFilter(Db, Q); }
TBrandEntries FillMyBrandsByModel(const TMyDbIndex& Db, const TPageQuery& Q) {
    return BrandsByModel(Db, MyTraits{Db}, Q);
}
std::vector<int32_t> FillMyModels(const TMyDbIndex& Db, int32_t BrandIndex, const TPageQuery& Q) {
    return ModelsOfBrand(Db, MyTraits{Db}, BrandIndex, Q);
}

std::vector<int32_t> FillOwnerGrid(const TShareFileCtrlListArr& Items, std::string_view Filter, bool ListAll,
                                   const TTypeChecks& Types, std::string_view IgnoreChars) {
    std::vector<int32_t> rows;
    // Without ListAll, a filter of two bytes or fewer lists nothing, e.g. "TV" gives no rows while
    // "TVS" is searched.
    if (!ListAll && Filter.size() <= 2) return rows;
    for (size_t i = 0; i < Items.size(); ++i) {
        const TShareFileCtrlItem& it = Items[i];
        if (!Types.PassesName(it.DeviceType.view())) continue;
        // A row passes when the filter matches either its brand or its model.
        if (!Filter.empty() && !MatchNameIgnoring(it.Brand.view(), Filter, IgnoreChars) &&
            !MatchNameIgnoring(it.Model.view(), Filter, IgnoreChars))
            continue;
        rows.push_back(int32_t(i));
    }
    return rows;
}

std::vector<std::string> FillSharedBrands(const TShareDataItems& Items, std::string_view Filter, bool BrandLeft) {
    std::vector<std::string> out;
    std::unordered_set<std::string> listed;
    // Brands are listed once each, untrimmed, in first-seen order.
    for (const TShareDataItem& it : Items)
        if (SharedBrandPasses(it.Brand.view(), Filter, BrandLeft) && listed.insert(it.Brand.str()).second)
            out.push_back(it.Brand.str());
    return out;
}

std::vector<std::string> FillSharedBrandsByModel(const TShareDataItems& Items, const TPageQuery& Q) {
    std::vector<std::string> out;
    std::unordered_set<std::string> listed;
    for (const TShareDataItem& it : Items) {
        // An empty Model matches nothing here, so this list is empty without a model filter.
        if (!MatchNameIgnoring(it.Model.view(), Q.Model, Q.IgnoreChars)) continue;
        if (Q.Types && !Q.Types->PassesName(it.DeviceType.view())) continue;
        if (SharedBrandPasses(it.Brand.view(), Q.Brand, Q.BrandLeft) && listed.insert(it.Brand.str()).second)
            out.push_back(it.Brand.str());
    }
    return out;
}

std::vector<int32_t> FillSharedModels(const TShareDataItems& Items, std::string_view Brand, const TPageQuery& Q) {
    std::vector<int32_t> rows;
    for (size_t i = 0; i < Items.size(); ++i) {
        const TShareDataItem& it = Items[i];
        if (Q.Types && !Q.Types->PassesName(it.DeviceType.view())) continue;
        // The brand must equal the one given byte for byte, without trimming or case folding.
        if (it.Brand.view() != Brand) continue;
        if (!Q.Model.empty() && !MatchNameIgnoring(it.Model.view(), Q.Model, Q.IgnoreChars)) continue;
        rows.push_back(int32_t(i));
    }
    return rows;
}

TSCStructs BuildFactoryCandidates(const TMDFYFile& Db, const TPageQuery& Q) {
    TSCStructs out;
    FactoryTraits t{Db};
    auto groups = AliasGroups(Db);
    std::unordered_set<int32_t> taken;
    for (size_t i = 0; i < Db.Models.size(); ++i) {
        const TMDFYModel& m = Db.Models[i];
        // Each code id is taken once: the first model that passes claims it, and later models with
        // the same code are skipped.
        if (taken.count(m.CodeId) || !CandidateModelPasses(Db, t, i, Q)) continue;
        bool brandOk = Q.Brand.empty();
        // The model passes when any alias of its brand passes the brand filter; an empty filter
        // passes at once.
        for (size_t k = 0; !brandOk && k < groups[Db.Brands[size_t(m.BrandIndex)].FirstModel].size(); ++k) {
            int32_t b = groups[Db.Brands[size_t(m.BrandIndex)].FirstModel][k];
            brandOk = BrandPasses(Db.Brands[size_t(b)].Name.view(), Q.Brand, Q.BrandLeft);
        }
        if (!brandOk) continue;
        taken.insert(m.CodeId);
        out.push_back({m.DeviceTypeIndex, m.CodeId, true});
    }
    return out;
}

TSCStructs BuildMyCandidates(const TMyDbIndex& Db, const TPageQuery& Q) {
    TSCStructs out;
    MyTraits t{Db};
    for (size_t i = 0; i < Db.Models.size(); ++i) {
        const auto& m = Db.Models[i];
        if (!CandidateModelPasses(Db, t, i, Q)) continue;
        // Only the model's own brand is tested here, not its aliases, and each passing model gives
        // one candidate of its record index and number.
        if (!BrandPasses(Db.Brands[size_t(m.BrandIndex)].Name.view(), Q.Brand, Q.BrandLeft)) continue;
        out.push_back({m.RecordIndex, m.Number, true});
    }
    return out;
}

} // namespace irt
