#pragma once
// The decisions of the code-database browser, without a screen: how filter texts
// are prepared, the matching rules, the device-type check lists, and which brands,
// rows and search candidates each of the four pages shows. Rows are indices into
// the page's source, so that a view formats only the rows it paints.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codedata/RemoteDbFile.h"
#include "codedata/UserDatabase.h"
#include "online/ShareFileCtrl.h"
#include "online/ShareRecords.h"
#include "ui/search/SearchKeys.h"

namespace irt {

// Filter texts: trimmed and upper-cased (ASCII); the owner filter is not trimmed.
std::string PrepareFilter(std::string_view Text);
std::string PrepareOwnerFilter(std::string_view Text);

// The brand rule of the factory and user pages: the upper-cased brand begins with
// (BrandLeft) or contains the filter; an empty filter passes every brand.
bool BrandPasses(std::string_view Brand, std::string_view Filter, bool BrandLeft);
// The model name as stored contains the filter, or else its search key does;
// the search key is compared with the filter without the ignored characters, as
// the key itself is made. An empty filter matches nothing.
bool MatchFactoryModel(std::string_view ModelName, std::string_view SearchKey, std::string_view Filter,
                       std::string_view IgnoreChars = {});
// The upper-cased name contains the filter; else, with ignored characters, the
// upper-cased name without them does. An empty filter matches nothing.
bool MatchNameIgnoring(std::string_view Name, std::string_view Filter, std::string_view IgnoreChars);
// The shared brand rule: the filter within the brand as stored (not upper-cased),
// at its start when BrandLeft.
bool SharedBrandPasses(std::string_view Brand, std::string_view Filter, bool BrandLeft);

// A device-type check list: item 0 stands for all types, item i + 1 for type i.
class TTypeChecks {
public:
    // Names become items 1..n, every item checked.
    void Reset(std::vector<std::string> Names);
    const std::vector<std::string>& Names() const { return names_; }
    size_t ItemCount() const { return checked_.size(); }
    bool Checked(size_t Item) const { return Item < checked_.size() && checked_[Item]; }
    // The user toggled Item to Value: item 0 sets all; any other sets item 0
    // exactly when all others are checked.
    void Toggle(size_t Item, bool Value);
    // Type index (0-based) passes: item 0 checked or the type's item checked.
    bool PassesIndex(int32_t TypeIndex) const;
    // By name (owner and shared pages): a name not in the list passes.
    bool PassesName(std::string_view Name) const;
    // Only the items whose name occurs in the upper-cased page name stay checked.
    void SelectByPageName(std::string_view PageName);

private:
    std::vector<std::string> names_;
    std::vector<bool> checked_;
};

// Distinct trimmed device-type names in order of first appearance.
template <class Items>
std::vector<std::string> DistinctTypeNames(const Items& List);

// What a factory or user page filters by.
struct TPageQuery {
    std::string Brand; // prepared
    std::string Model; // prepared
    bool BrandLeft = true;
    std::string IgnoreChars;
    const TTypeChecks* Types = nullptr;
    // The result check: active when not null and not empty.
    const std::vector<int32_t>* Results = nullptr;
    bool ResultsActive() const { return Results && !Results->empty(); }
};

struct TBrandEntry {
    std::string Name;
    int32_t BrandIndex = -1;
    bool operator==(const TBrandEntry&) const = default;
};
using TBrandEntries = std::vector<TBrandEntry>;

// Factory page (remote.db with its search keys).
TBrandEntries FillFactoryBrands(const TMDFYFile& Db, const TPageQuery& Q);
TBrandEntries FillFactoryBrandsByModel(const TMDFYFile& Db, const TPageQuery& Q);
std::vector<int32_t> FillFactoryModels(const TMDFYFile& Db, int32_t BrandIndex, const TPageQuery& Q);
// The "Code NO." of a factory model.
std::string FactoryCodeText(const TMDFYFile& Db, int32_t ModelIndex);

// User page (the index of the user database); rows are model indices of the index.
TBrandEntries FillMyBrands(const TMyDbIndex& Db, const TPageQuery& Q);
TBrandEntries FillMyBrandsByModel(const TMyDbIndex& Db, const TPageQuery& Q);
std::vector<int32_t> FillMyModels(const TMyDbIndex& Db, int32_t BrandIndex, const TPageQuery& Q);

// Owner page: items listed, by index. Listing needs the browse flag or the
// administrator, or else a filter of more than 2 characters.
std::vector<int32_t> FillOwnerGrid(const TShareFileCtrlListArr& Items, std::string_view Filter, bool ListAll,
                                   const TTypeChecks& Types, std::string_view IgnoreChars);

// Shared page.
std::vector<std::string> FillSharedBrands(const TShareDataItems& Items, std::string_view Filter, bool BrandLeft);
std::vector<std::string> FillSharedBrandsByModel(const TShareDataItems& Items, const TPageQuery& Q);
std::vector<int32_t> FillSharedModels(const TShareDataItems& Items, std::string_view Brand, const TPageQuery& Q);

// Search candidates of the factory and user pages.
TSCStructs BuildFactoryCandidates(const TMDFYFile& Db, const TPageQuery& Q);
TSCStructs BuildMyCandidates(const TMyDbIndex& Db, const TPageQuery& Q);

} // namespace irt
