#pragma once
// The main window's "Select..." road: the code-database browser (created once and
// kept, so its filters and lists persist between showings), shown modally for the
// current device page, and the chosen code set applied to that page.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "ui/browser/ApplyChoice.h"
#include "ui/browser/BrowserDialogs.h"
#include "ui/browser/CodeList.h"

class QWidget;

namespace irt {

class TfrmCodeList;

// Whether a choice may replace the page: an edited or learned page asks first.
bool MayReplacePage(const TCurrCodeInfo& Info, int32_t Page);

class TSelectRoad : public QObject {
    Q_OBJECT
public:
    // PageFilled: the window shows the page again after a choice was applied.
    TSelectRoad(QWidget* Window, std::shared_ptr<IBrowserDialogs> Dialogs, std::function<void()> PageFilled);
    ~TSelectRoad() override;
    // Shows the browser for Page; true when a choice was applied.
    bool Run(int32_t Page);
    // Shows the browser for Page to pick a code set whose single keys the caller
    // takes; nullopt when cancelled or nothing with keys was chosen.
    std::optional<TDatabaseKeys> ChooseKeys(int32_t Page);
    // Applies the browser's current choice to Page (the OK of the browser).
    bool ApplyChoice(int32_t Page);
    TfrmCodeList* Browser();

private:
    // The browser shown modally for Page; true on OK.
    bool show(int32_t Page);
    QWidget* window_;
    std::shared_ptr<IBrowserDialogs> dialogs_;
    std::function<void()> pageFilled_;
    QPointer<TfrmCodeList> browser_;
};

} // namespace irt
