/*
 * Implements the browser's dialog interface with Qt windows. Each method builds its dialog on the
 * stack and runs it modally with exec. Accepted becomes true or a value; any other result becomes
 * false or nullopt. The factory at the end hands the implementation out as a shared pointer, so
 * several owners can keep it.
 */
#include <QDesktopServices>
#include <QUrl>

#include "codedata/ProgramGlobals.h"
#include "ui/browser/BrowserDialogs.h"
#include "ui/browser/InputBrand.h"
#include "ui/dialogs/ConfigureDialog.h"
#include "ui/editors/CodeEditor.h"
#include "ui/online/DownloadDialog.h"
#include "ui/online/LoginDialog.h"

namespace irt {

namespace {

class QtBrowserDialogs : public IBrowserDialogs {
public:
    // Info is overwritten only on Accepted, so a cancelled dialog leaves the caller's device info
    // unchanged.
    bool InputRemoteInfo(QWidget* Parent, TDeviceInfo& Info, const TDeviceInfoLimits& Limits) override {
        TfrmInputBrand dialog(Info, Limits, Parent);
        if (dialog.exec() != QDialog::Accepted) return false;
        Info = dialog.Info();
        return true;
    }
    bool UserLogin(QWidget* Parent) override {
        // The login dialog gets a callback that opens a link with the desktop; the callback
        // returns whether the desktop opened it.
        TfrmInputWebInfo dialog([](const QString& Url) { return QDesktopServices::openUrl(QUrl(Url)); }, Parent);
        return dialog.exec() == QDialog::Accepted;
    }
    std::optional<Bytes> DownloadShareFile(QWidget* Parent, const std::string& ShareId) override {
        TfrmDownShare dialog(ShareDownload::Mode::OneFile, ShareId, Parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Result();
    }
    std::optional<Bytes> DownloadShareList(QWidget* Parent) override {
        // Share-list mode takes no share id, so an empty string is passed.
        TfrmDownShare dialog(ShareDownload::Mode::ShareList, "", Parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Result();
    }
    bool DownloadOwnerDatabase(QWidget* Parent) override {
        TfrmTeleDownShare dialog(Parent);
        return dialog.exec() == QDialog::Accepted;
    }
    bool CanEditCode() const override { return true; }
    void EditCode(QWidget* Parent, int32_t RecordIndex) override {
        EditMyRecord(Parent, RecordIndex, MakeQtEditorDialogs());
    }
    // Values are applied globally and copied into Options only on Accepted, so a cancel changes
    // neither.
    bool SearchOptions(QWidget* Parent, TBrowserOptions& Options) override {
        TFrmConfigure dialog(Parent);
        dialog.ShowSearchOptionsOnly();
        if (dialog.exec() != QDialog::Accepted) return false;
        const TConfigureValues v = dialog.Values();
        ApplyConfigureValues(v);
        Options.AutoSearch = v.AutoSearch;
        Options.BrandLeft = v.BrandLeft;
        Options.TypeByPage = v.TypeByPage;
        return true;
    }
};

} // namespace

std::shared_ptr<IBrowserDialogs> MakeQtBrowserDialogs() { return std::make_shared<QtBrowserDialogs>(); }

} // namespace irt
