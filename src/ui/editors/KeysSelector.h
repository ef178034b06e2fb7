#pragma once
// The key selector: one key picked from a page of the current code set (page
// mode) or from a key list the caller supplies (list mode).

#include <QDialog>
#include <vector>

#include "ui/editors/KeyChoice.h"
#include "ui_KeysSelector.h"

namespace irt {

class TfrmKeysSelector : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKeysSelector(QWidget* Parent = nullptr);

    // Page mode over Info's pages (Info must outlive the dialog).
    void ShowPages(const TCurrCodeInfo& Info);
    // List mode over Keys, with the caller's label.
    void ShowList(const _TPX_Keys& Keys, const QString& Label);
    // The chosen slot or list position, -1 when none.
    int32_t ChosenIndex() const;
    int32_t ChosenPage() const { return ui.ComboBox1->currentIndex(); }
    Ui::TfrmKeysSelector& Form() { return ui; }

private:
    void fillRows(const std::vector<TKeyChoiceRow>& Rows);
    void pageChanged();
    void updateOk();

    Ui::TfrmKeysSelector ui;
    const TCurrCodeInfo* info_ = nullptr;
    std::vector<TKeyChoiceRow> rows_;
};

} // namespace irt
