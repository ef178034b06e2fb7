#pragma once
// The key-id map editor: for a chosen device page, up to 8 maps that give each
// key of the model another key id, and which map the page uses. It edits a copy;
// OK hands the maps to the code set (the caller stores them).

#include <QDialog>
#include <vector>

#include "ui/editors/KeyIdCells.h"
#include "ui_KeyIdMapEditor.h"

namespace irt {

class TfrmModelEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmModelEditor(const TCurrCodeInfo& Info, QWidget* Parent = nullptr);

    TKeyIdMapEdit& Edit() { return edit_; }
    Ui::TfrmModelEditor& Form() { return ui; }
    int32_t Page() const { return ui.ComboBox2->currentIndex(); }
    // "Print current cell": the source list's key id into the current map cell.
    void PutCurrentId();

private:
    void fillMapGrid();
    void fillSourceList();
    void mapCellEdited(QTableWidgetItem* Item);
    void mapTicked(QTableWidgetItem* Item);
    void updateButton();
    std::string idText(int32_t Id) const;

    Ui::TfrmModelEditor ui;
    TKeyIdMapEdit edit_;
    std::vector<int32_t> rows_;
    bool filling_ = false;
};

} // namespace irt
