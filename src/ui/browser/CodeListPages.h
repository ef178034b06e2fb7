#pragma once
// The four pages of the code-database browser as plain state: per page its
// device-type checks, filter texts, brand list, selected brand and rows, and the
// steps the page's buttons and edits run (search, reset, typing, clicks). The
// form copies texts in and shows what these hold.

#include <cstdint>
#include <string>
#include <vector>

#include "codedata/RemoteDbFile.h"
#include "codedata/UserDatabase.h"
#include "online/ShareFileCtrl.h"
#include "online/ShareRecords.h"
#include "ui/browser/BrowserRules.h"

namespace irt {

enum : int32_t { PageMy = 0, PageFactory = 1, PageOwner = 2, PageShared = 3 };

struct TBrowserOptions {
    bool AutoSearch = false;
    bool BrandLeft = true;
    bool TypeByPage = false;
};

// One brand-and-model page (factory, user or shared).
struct TListPage {
    TTypeChecks Types;
    std::string BrandFilter, ModelFilter; // as typed
    TBrandEntries Brands;                 // shared page: BrandIndex = position
    int32_t SelectedBrand = -1;           // position in Brands
    std::vector<int32_t> Rows;
    int32_t SelectedBrandIndex() const {
        return SelectedBrand >= 0 && size_t(SelectedBrand) < Brands.size() ? Brands[size_t(SelectedBrand)].BrandIndex
                                                                            : -1;
    }
};

struct TOwnerPage {
    TTypeChecks Types;
    std::string Filter;
    std::vector<int32_t> Rows;
};

class TCodeListPages {
public:
    TBrowserOptions Options;
    // The sources; the caller keeps them alive.
    const TMDFYFile* Factory = nullptr;
    TMyDbIndex My;
    // The user records the page was built from: what the user saw of each.
    TFileMyDataItems MyItems;
    TShareFileCtrlListArr OwnerItems;
    bool OwnerListAll = false;
    TShareDataItems SharedItems;

    TListPage FactoryPage, MyPage, SharedPage;
    TOwnerPage OwnerPage;
    bool ResultFilterOn = false;
    std::vector<int32_t> ResultNumbers;
    // The page the result came from: code ids and record numbers are not mixed.
    int32_t ResultPage = PageFactory;

    // Loads: type list rebuilt (all checked), brands by brand filter, first selected, rows.
    void LoadFactory();
    void LoadMy(const TFileMyDataItems& Items);
    void LoadOwner(bool AdminLoggedIn);
    void LoadShared();

    // Factory and user pages.
    void Search(int32_t Page);
    void Reset(int32_t Page);
    void BrandTyped(int32_t Page);
    void BrandClicked(int32_t Page, int32_t Entry);
    void TypeToggled(int32_t Page, size_t Item, bool Value, bool AdminLoggedIn);
    // The page name the main window shows: only with TypeByPage.
    void SelectTypesOfPage(std::string_view PageName);
    // A search's result list (code numbers) limits the factory or user page.
    void ApplyResult(int32_t SourcePage, std::vector<int32_t> Numbers);
    // Clears the result filter; true when it was on (both pages then searched again).
    bool ClearResultFilter();

    void FillOwner(bool AdminLoggedIn);

    // The search candidates of the factory page (Page 1) or the user page.
    TSCStructs Candidates(int32_t Page) const;
    TPageQuery Query(int32_t Page) const;

private:
    void fillBrandsByFilter(int32_t Page);
    void fillBrandsByModel(int32_t Page);
    void fillRows(int32_t Page);
    TListPage& list(int32_t Page);
};

} // namespace irt
