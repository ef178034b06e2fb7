#pragma once
// The common base of the three code-search forms the browser hosts: the candidate
// list and its source page, the key picture with the 20 search keys, the result
// list, the key filter and "Apply scope", which hands the listed candidates back to
// the browser.

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "ui/search/SearchKeys.h"

class QLabel;
class QListWidget;

namespace irt {

class TLIrFlashPicture;
class TMyHIDUSBMange;

// What the browser's current row names, for "Assign Code".
struct TBrowserRowRef {
    int32_t Page = -1; // 0 user, 1 factory
    int32_t Id = -1;   // record index or model index
};

class TIRSearchForm : public QWidget {
    Q_OBJECT
public:
    explicit TIRSearchForm(QWidget* Parent = nullptr);
    ~TIRSearchForm() override;

    int32_t SourcePage = SearchSourceFactory;
    TSCStructs Candidates;
    // The browser's current row (set by the browser).
    std::function<std::optional<TBrowserRowRef>()> BrowserRow;
    // The device manager the search sends and learns through (none: no device).
    TMyHIDUSBMange* Device = nullptr;
    // The user records the browser's page was built from (candidates' record
    // indices index it); none: read from the file.
    const TFileMyDataItems* MyItems = nullptr;

    // Recompute Passes and the result list.
    virtual void Refilter() = 0;
    virtual void NotifyShown() {}
    virtual void NotifyClosing() {}
    // The browser's lists or selection changed.
    virtual void BrowserChanged() {}

    TLIrFlashPicture* Picture() const { return picture_; }
    QListWidget* ResultList() const { return list_; }
    // The candidate index of each result line, in list order.
    std::vector<int32_t> ListedCandidates() const;
    // "Apply scope".
    void ApplyScope();

signals:
    void ScopeApplied(std::vector<int32_t> CandidateIndices);

protected:
    // The derived form names its picture, list and count label.
    void attach(TLIrFlashPicture* Picture, QListWidget* List, QLabel* Counts);
    // The 20 search keys on the picture; SelectFirst selects key 0.
    void setUpPicture(bool SelectFirst);
    // The key filter over the picture's checked list or its checked keys.
    void filterCandidates(bool UseCheckedList);
    void showResultList();
    void refilterWith(bool UseCheckedList);
    // The codes a candidate stores for the search keys, put on the picture.
    void loadCandidateCodes(const TSCStruct& Candidate);
    void loadFactoryCodes(int32_t CodeId);
    void loadUserCodes(int32_t RecordIndex);
    bool deviceOpen() const;
    // The browser's user records, or the file's read into Loaded.
    const TFileMyDataItems& userRecords(TFileMyDataItems& Loaded) const;
    // The stored keys of each candidate's remote.
    TLFURmtorKeyDataItemsGroupS candidateGroups() const;

private:
    TLIrFlashPicture* picture_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* counts_ = nullptr;
};

} // namespace irt
