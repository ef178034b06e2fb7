/*
 * Implements IEditorDialogs with modal Qt dialogs, each made on the stack and run with exec. The
 * choosing methods return nullopt when the dialog is cancelled or nothing valid was chosen. The
 * editing methods report whether the user confirmed. MakeQtEditorDialogs is the factory the window
 * uses.
 */
#include "ui/editors/EditorDialogs.h"

#include "ui/editors/KeyCare.h"
#include "ui/editors/KeyIdMapEditor.h"
#include "ui/editors/KeysSelector.h"
#include "ui/editors/MacroKeys.h"
#include "ui/editors/ProtocolSelector.h"

namespace irt {

namespace {

class QtEditorDialogs : public IEditorDialogs {
public:
    std::optional<int32_t> ChooseProtocol(QWidget* Parent) override {
        TfrmGeShiSelect form(Parent);
        if (form.exec() != QDialog::Accepted || form.SelectedIndex < 0) return std::nullopt;
        return form.SelectedIndex;
    }
    std::optional<TPageKeyChoice> ChoosePageKey(QWidget* Parent, const TCurrCodeInfo& Info) override {
        TfrmKeysSelector form(Parent);
        form.ShowPages(Info);
        // The key selector reports a negative index when no key is chosen; that counts as
        // cancelled.
        if (form.exec() != QDialog::Accepted || form.ChosenIndex() < 0) return std::nullopt;
        return TPageKeyChoice{form.ChosenPage(), form.ChosenIndex()};
    }
    std::optional<int32_t> ChooseListKey(QWidget* Parent, const _TPX_Keys& Keys, const QString& Label) override {
        TfrmKeysSelector form(Parent);
        form.ShowList(Keys, Label);
        if (form.exec() != QDialog::Accepted || form.ChosenIndex() < 0) return std::nullopt;
        return form.ChosenIndex();
    }
    bool EditMacro(QWidget* Parent, TCurrCodeInfo& Info, int32_t Slot) override {
        // A slot that is no macro definition opens no dialog and reports no change.
        if (!Info.IsMacroDefinition(Slot)) return false;
        TfrmReKeySet form(Info, Slot, Parent);
        return form.exec() == QDialog::Accepted;
    }
    bool EditKeyIdMaps(QWidget* Parent, TCurrCodeInfo& Info) override {
        TfrmModelEditor form(Info, Parent);
        if (form.exec() != QDialog::Accepted) return false;
        // The maps are written into Info only after OK; a cancel leaves Info untouched.
        form.Edit().Apply(Info);
        return true;
    }
    void ManageKeyNames(QWidget* Parent, const TCurrCodeInfo& Info, TOpenRemote OpenRemote) override {
        TfrmKeyCare form(Info.ModelId, Info.NetKeys, Parent);
        if (OpenRemote)
            form.OpenRemoteNames = [&Info, &form, OpenRemote](QWidget* P) -> std::optional<std::vector<std::string>> {
                std::optional<_TPX_Keys> keys = OpenRemote(P);
                if (!keys) return std::nullopt;
                return NamesFromKeys(*keys, Info, form.Aliases().size());
            };
        form.exec();
    }
};

} // namespace

std::shared_ptr<IEditorDialogs> MakeQtEditorDialogs() { return std::make_shared<QtEditorDialogs>(); }

} // namespace irt
