#pragma once
// The window's roads that hand the current page on: into the user's code
// database, or up to a share service. Both ask for the page's device type, brand
// and model first (AskPageInfo, also used when a device file is saved).

#include <QObject>
#include <memory>

#include "codedata/CodeSet.h"

class QWidget;

namespace irt {

class IBrowserDialogs;
class TfrmCat;

// "Remote control Info." on the page's device type, brand and model; on OK the
// page takes the edited texts (cut to its fields) and the result is true.
bool AskPageInfo(QWidget* Parent, IBrowserDialogs& Dialogs, TCurrCodeInfo& Info, int32_t Page);

class TPageShareRoad : public QObject {
    Q_OBJECT
public:
    explicit TPageShareRoad(TfrmCat& Window);
    // True when the page was stored in the user database.
    bool AddToMyDatabase();
    // True when a service answered the upload.
    bool Upload();

private:
    // The page's table committed and at least one key there; else false (with its message).
    bool pageHasKeys(int32_t Page, bool ProtocolKeys);
    TfrmCat& w_;
};

} // namespace irt
