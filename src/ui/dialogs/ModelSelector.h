#pragma once
// The model selector: the models of one device family, with the keys, pages and
// picture of the highlighted one. OK is possible only while a row is chosen.

#include <QDialog>
#include <QImage>
#include <vector>

#include "codedata/ModelFile.h"
#include "ui/dialogs/ModelChoice.h"
#include "ui_ModelSelector.h"

namespace irt {

class TfrmModelEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmModelEdit(QWidget* Parent = nullptr);

    // Model ids to list; empty lists every model of the family. Set before showing.
    std::vector<int32_t> ModelFilter;
    // Fills the list (loading the records on first use) and preselects the first
    // row of ModelId (0: the first row).
    void Prepare(int32_t ModelId = 0);
    // The chosen record's index in the list of records without deleted ones; -1 none.
    int32_t ChosenIndex() const;
    const std::vector<TModelRow>& Rows() const { return rows_; }
    Ui::TfrmModelEdit& Form() { return ui; }

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void showPicture();
    QImage picture_;
    void fillModelList();
    void showDetails(int32_t Index);
    void rowChanged();

    Ui::TfrmModelEdit ui;
    TMyModelRecords records_;
    std::vector<TModelRow> rows_;
    bool prepared_ = false;
};

} // namespace irt
