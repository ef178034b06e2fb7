/*
 * Implements the main window's dialog interface with modal Qt dialogs. Each method builds its
 * dialog on the stack with the given parent, runs it with exec, and turns the outcome into a
 * result: an empty optional or false on cancel, otherwise the choice or true. MakeQtMainDialogs
 * hands out one instance as a shared pointer.
 */
#include <QDesktopServices>
#include <QUrl>

#include "ui/online/LoginDialog.h"
#include "ui/online/UpdateDialog.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/ConfigureDialog.h"
#include "ui/main/MainDialogs.h"
#include "ui/dialogs/ModelSelector.h"

namespace irt {

namespace {

class QtMainDialogs : public IMainDialogs {
public:
    std::optional<int32_t> ChooseModel(QWidget* Parent, int32_t CurrentModelId) override {
        TfrmModelEdit dialog(Parent);
        dialog.Prepare(CurrentModelId);
        // A dialog closed with OK but with no row chosen (an index below zero) counts as a cancel,
        // so callers only ever get non-negative indices.
        if (dialog.exec() != QDialog::Accepted || dialog.ChosenIndex() < 0) return std::nullopt;
        return dialog.ChosenIndex();
    }
    std::optional<int32_t> ChooseModelAmong(QWidget* Parent, int32_t ModelId) override {
        TfrmModelEdit dialog(Parent);
        // Unlike ChooseModel, the list is given a ModelFilter holding just ModelId, and that same
        // id is the starting choice.
        dialog.ModelFilter = {ModelId};
        dialog.Prepare(ModelId);
        if (dialog.exec() != QDialog::Accepted || dialog.ChosenIndex() < 0) return std::nullopt;
        return dialog.ChosenIndex();
    }
    std::optional<TConfigureValues> Configure(QWidget* Parent) override {
        TFrmConfigure dialog(Parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Values();
    }
    void About(QWidget* Parent) override {
        // Links in the About dialog go through OpenUrl, the same desktop opener the interface
        // offers. Capturing this is fine because exec blocks until the dialog closes.
        TFrmAbout dialog([this](const QString& Url) { return OpenUrl(Url); }, Parent);
        dialog.exec();
    }
    bool AdminLogin(QWidget* Parent) override {
        TfrmTeleInputWebInfo dialog(Parent);
        return dialog.exec() == QDialog::Accepted;
    }
    bool Update(QWidget* Parent) override {
        TfrmUpdate dialog(StartProgramFile, Parent);
        dialog.AutoStart = true;
        return dialog.exec() == QDialog::Accepted;
    }
    bool OpenUrl(const QString& Url) override { return QDesktopServices::openUrl(QUrl(Url)); }
};

} // namespace

std::shared_ptr<IMainDialogs> MakeQtMainDialogs() { return std::make_shared<QtMainDialogs>(); }

} // namespace irt
