#pragma once
// The sub-dialogs the code-database browser opens, behind one interface so that
// window tests answer them; the program uses the real forms (QtBrowserDialogs).

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "platform/ByteIO.h"
#include "ui/browser/CodeListPages.h"
#include "ui/browser/MyRecordActions.h"

namespace irt {

class IBrowserDialogs {
public:
    virtual ~IBrowserDialogs() = default;
    // "Remote control Info.": the three texts, changed on OK; each field takes no
    // more than its limit, so that what is stored is what was typed.
    virtual bool InputRemoteInfo(QWidget* Parent, TDeviceInfo& Info, const TDeviceInfoLimits& Limits) = 0;
    // The user log-in of share service A; true when it succeeded.
    virtual bool UserLogin(QWidget* Parent) = 0;
    // One shared code file (its bytes), or the whole share list; nullopt when it failed.
    virtual std::optional<Bytes> DownloadShareFile(QWidget* Parent, const std::string& ShareId) = 0;
    virtual std::optional<Bytes> DownloadShareList(QWidget* Parent) = 0;
    // The owner database; true when the file was replaced.
    virtual bool DownloadOwnerDatabase(QWidget* Parent) = 0;
    // The code editor on a user record; returns when it closed. CanEditCode is
    // false where no editor can be opened.
    virtual bool CanEditCode() const = 0;
    virtual void EditCode(QWidget* Parent, int32_t RecordIndex) = 0;
    // The search options; true on OK (the options are then changed).
    virtual bool SearchOptions(QWidget* Parent, TBrowserOptions& Options) = 0;
};

std::shared_ptr<IBrowserDialogs> MakeQtBrowserDialogs();

} // namespace irt
