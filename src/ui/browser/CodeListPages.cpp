/*
 * Keeps the state of the browser's four pages and runs each page's steps on it. Each list page
 * (factory, user, shared) follows the same path. Query gathers the page's filters and type checks,
 * plus the result numbers when the result filter targets that page. A brand fill then rebuilds and
 * sorts the brand list from the page's source, either by brand filter or by model, and fillRows
 * lists the rows of the selected brand. The owner page has no brands and fills its grid straight
 * from its filter and type checks. The result filter is shared state: turning it off searches the
 * factory and user pages again.
 */
#include "ui/browser/CodeListPages.h"

#include <algorithm>

#include "codedata/ProgramGlobals.h"
#include "platform/AsciiCase.h"

namespace irt {

namespace {

// Copies each type's name into a plain string list, the form the type checks are reset from.
template <class Types>
std::vector<std::string> TypeNames(const Types& List) {
    std::vector<std::string> names;
    for (const auto& t : List) names.push_back(t.Name.str());
    return names;
}

// list() maps any other page to the shared page, so the public steps check this before touching a
// brand list.
bool IsListPage(int32_t Page) { return Page == PageFactory || Page == PageMy || Page == PageShared; }

// The brand lists are sorted by name, letter case ignored.
void SortBrands(TBrandEntries& Brands) {
    // stable_sort keeps names that differ only in case, such as "sony" and "Sony", in the order
    // the source gave them.
    std::stable_sort(Brands.begin(), Brands.end(), [](const TBrandEntry& a, const TBrandEntry& b) {
        return ToUpperAscii(a.Name) < ToUpperAscii(b.Name);
    });
}

} // namespace

TListPage& TCodeListPages::list(int32_t Page) {
    return Page == PageFactory ? FactoryPage : Page == PageMy ? MyPage : SharedPage;
}

TPageQuery TCodeListPages::Query(int32_t Page) const {
    // Repeats list()'s choice because list() is not const.
    const TListPage& p = Page == PageFactory ? FactoryPage : Page == PageMy ? MyPage : SharedPage;
    TPageQuery q;
    q.Brand = PrepareFilter(p.BrandFilter);
    q.Model = PrepareFilter(p.ModelFilter);
    q.BrandLeft = Options.BrandLeft;
    q.IgnoreChars = IgnoreChars;
    q.Types = &p.Types;
    // Left null otherwise, so one page's result numbers never filter the other page.
    if (ResultFilterOn && ResultPage == Page) q.Results = &ResultNumbers;
    return q;
}

void TCodeListPages::fillBrandsByFilter(int32_t Page) {
    TListPage& p = list(Page);
    const TPageQuery q = Query(Page);
    if (Page == PageFactory) {
        p.Brands = Factory ? FillFactoryBrands(*Factory, q) : TBrandEntries{};
    } else if (Page == PageMy) {
        p.Brands = FillMyBrands(My, q);
    } else {
        // Shared brands come back as names only. Each gets its position in that unsorted list as
        // BrandIndex, and its rows are later found by name.
        p.Brands.clear();
        for (std::string& b : FillSharedBrands(SharedItems, q.Brand, q.BrandLeft))
            p.Brands.push_back({std::move(b), int32_t(p.Brands.size())});
    }
    SortBrands(p.Brands);
    // A brand-filter fill leaves no brand chosen; the callers that want the first one set it
    // themselves.
    p.SelectedBrand = -1;
}

void TCodeListPages::fillBrandsByModel(int32_t Page) {
    TListPage& p = list(Page);
    const TPageQuery q = Query(Page);
    if (Page == PageFactory) {
        p.Brands = Factory ? FillFactoryBrandsByModel(*Factory, q) : TBrandEntries{};
    } else if (Page == PageMy) {
        p.Brands = FillMyBrandsByModel(My, q);
    } else {
        p.Brands.clear();
        for (std::string& b : FillSharedBrandsByModel(SharedItems, q))
            p.Brands.push_back({std::move(b), int32_t(p.Brands.size())});
    }
    SortBrands(p.Brands);
    // A fill by model selects the first brand, so its matching rows show at once.
    p.SelectedBrand = p.Brands.empty() ? -1 : 0;
}

void TCodeListPages::fillRows(int32_t Page) {
    TListPage& p = list(Page);
    p.Rows.clear();
    // With no brand selected, or an index past the list, the rows stay empty; so they do on a
    // factory page without its file.
    if (p.SelectedBrand < 0 || size_t(p.SelectedBrand) >= p.Brands.size()) return;
    const TPageQuery q = Query(Page);
    if (Page == PageFactory && Factory)
        p.Rows = FillFactoryModels(*Factory, p.SelectedBrandIndex(), q);
    else if (Page == PageMy)
        p.Rows = FillMyModels(My, p.SelectedBrandIndex(), q);
    else if (Page == PageShared)
        p.Rows = FillSharedModels(SharedItems, p.Brands[size_t(p.SelectedBrand)].Name, q);
}

void TCodeListPages::LoadFactory() {
    // Without a factory file the page gets an empty type list, and below no brands or rows.
    FactoryPage.Types.Reset(Factory ? TypeNames(Factory->DeviceTypes) : std::vector<std::string>{});
    fillBrandsByFilter(PageFactory);
    FactoryPage.SelectedBrand = FactoryPage.Brands.empty() ? -1 : 0;
    fillRows(PageFactory);
}

void TCodeListPages::LoadMy(const TFileMyDataItems& Items) {
    MyItems = Items;
    BuildMyDbIndex(Items, My);
    MyPage.Types.Reset(TypeNames(My.DeviceTypes));
    fillBrandsByFilter(PageMy);
    MyPage.SelectedBrand = MyPage.Brands.empty() ? -1 : 0;
    fillRows(PageMy);
}

void TCodeListPages::LoadOwner(bool AdminLoggedIn) {
    OwnerPage.Types.Reset(DistinctTypeNames(OwnerItems));
    FillOwner(AdminLoggedIn);
}

void TCodeListPages::FillOwner(bool AdminLoggedIn) {
    // The whole list is asked for when OwnerListAll is set or an administrator is logged in.
    OwnerPage.Rows = FillOwnerGrid(OwnerItems, PrepareOwnerFilter(OwnerPage.Filter), OwnerListAll || AdminLoggedIn,
                                   OwnerPage.Types, IgnoreChars);
}

void TCodeListPages::LoadShared() {
    SharedPage.Types.Reset(DistinctTypeNames(SharedItems));
    fillBrandsByFilter(PageShared);
    SharedPage.SelectedBrand = SharedPage.Brands.empty() ? -1 : 0;
    fillRows(PageShared);
}

void TCodeListPages::Search(int32_t Page) {
    if (!IsListPage(Page)) return;
    TListPage& p = list(Page);
    // A typed model, or the result filter aimed at this page, makes the brand list come from the
    // matching models. The shared page ignores the result filter here.
    const bool byModel = !PrepareFilter(p.ModelFilter).empty() || (Page != PageShared && ResultFilterOn && ResultPage == Page);
    if (byModel) {
        fillBrandsByModel(Page);
    } else {
        // A brand the user had chosen stays chosen when the new list still has it.
        const std::string chosen = p.SelectedBrand >= 0 ? p.Brands[size_t(p.SelectedBrand)].Name : std::string();
        fillBrandsByFilter(Page);
        for (size_t i = 0; i < p.Brands.size(); ++i)
            if (p.Brands[i].Name == chosen) p.SelectedBrand = int32_t(i);
    }
    fillRows(Page);
}

void TCodeListPages::Reset(int32_t Page) {
    if (!IsListPage(Page)) return;
    // Turning the result filter off already searches both pages with the old model text; the
    // search below runs again without it.
    if (Page != PageShared) ClearResultFilter();
    list(Page).ModelFilter.clear();
    Search(Page);
}

void TCodeListPages::BrandTyped(int32_t Page) {
    if (!IsListPage(Page)) return;
    // The shared page has no result filter and lists the first brand's rows right away.
    if (Page == PageShared) {
        fillBrandsByFilter(Page);
        SharedPage.SelectedBrand = SharedPage.Brands.empty() ? -1 : 0;
        fillRows(Page);
        return;
    }
    ClearResultFilter();
    // The grid keeps its rows until a brand is chosen.
    fillBrandsByFilter(Page);
}

void TCodeListPages::BrandClicked(int32_t Page, int32_t Entry) {
    if (!IsListPage(Page)) return;
    TListPage& p = list(Page);
    // An entry outside the list deselects, and fillRows then empties the grid.
    p.SelectedBrand = Entry >= 0 && size_t(Entry) < p.Brands.size() ? Entry : -1;
    fillRows(Page);
}

void TCodeListPages::TypeToggled(int32_t Page, size_t Item, bool Value, bool AdminLoggedIn) {
    if (Page == PageOwner) {
        OwnerPage.Types.Toggle(Item, Value);
        FillOwner(AdminLoggedIn);
        return;
    }
    list(Page).Types.Toggle(Item, Value);
    // The shared page only records the check; its brands and rows stay as they are until the next
    // search.
    if (Page == PageShared) return;
    // Only the factory page with a typed model refills its brands, because the query's type checks
    // change which models match.
    if (Page == PageFactory && !PrepareFilter(FactoryPage.ModelFilter).empty()) fillBrandsByModel(Page);
    fillRows(Page);
}

void TCodeListPages::SelectTypesOfPage(std::string_view PageName) {
    // Does nothing unless TypeByPage is set; the owner and shared pages keep their checks.
    if (!Options.TypeByPage) return;
    FactoryPage.Types.SelectByPageName(PageName);
    fillRows(PageFactory);
    MyPage.Types.SelectByPageName(PageName);
    fillRows(PageMy);
}

void TCodeListPages::ApplyResult(int32_t SourcePage, std::vector<int32_t> Numbers) {
    // Any source other than the factory page counts as the user page.
    const int32_t page = SourcePage == PageFactory ? PageFactory : PageMy;
    ResultNumbers = std::move(Numbers);
    ResultFilterOn = true;
    ResultPage = page;
    // The typed model is cleared so the numbers alone decide the brands. For example, ten numbers
    // spread over three brands list those three, with the first selected.
    list(page).ModelFilter.clear();
    fillBrandsByModel(page);
    fillRows(page);
}

bool TCodeListPages::ClearResultFilter() {
    if (!ResultFilterOn) return false;
    ResultFilterOn = false;
    Search(PageFactory);
    Search(PageMy);
    return true;
}

TSCStructs TCodeListPages::Candidates(int32_t Page) const {
    // Every page but the factory page yields the user page's candidates; a missing factory file
    // yields none.
    if (Page == PageFactory) return Factory ? BuildFactoryCandidates(*Factory, Query(PageFactory)) : TSCStructs{};
    return BuildMyCandidates(My, Query(PageMy));
}

} // namespace irt
