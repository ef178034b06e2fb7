#pragma once
// The protocol selector: the library's selectable protocols, narrowed by a search
// text, with the pulse train the engine encodes for the highlighted one.

#include <QDialog>
#include <memory>
#include <vector>

#include "protocol/ProtocolTree.h"
#include "ui/editors/ProtocolChoice.h"
#include "ui_ProtocolSelector.h"

namespace irt {

class TfrmGeShiSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGeShiSelect(QWidget* Parent = nullptr);

    // The chosen library index; -1 until a choice is made.
    int32_t SelectedIndex = -1;
    // Fills the grid for the search text (done on showing and on each change).
    void FillGrid();
    const std::vector<TProtocolRow>& Rows() const { return rows_; }
    // The library index the waveform view shows, -1 for none.
    int32_t PreviewIndex() const { return previewIndex_; }
    Ui::TfrmGeShiSelect& Form() { return ui; }

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void choose();
    void rowChanged();

    Ui::TfrmGeShiSelect ui;
    std::vector<TProtocolRow> rows_;
    // The previewed protocol: a copy, since encoding writes into the tree it draws.
    std::unique_ptr<TMyTeeView> preview_;
    int32_t previewIndex_ = -1;
};

} // namespace irt
