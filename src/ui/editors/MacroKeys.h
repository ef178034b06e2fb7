#pragma once
// The macro-key dialog: up to six keys with a code, each followed by a delay,
// that one macro key of the remote sends. Works on a copy of the steps; OK
// writes them into the code set only when one step is filled.

#include <QDialog>
#include <vector>

#include "ui/editors/MacroSteps.h"
#include "ui_MacroKeys.h"

namespace irt {

class TfrmReKeySet : public QDialog {
    Q_OBJECT
public:
    // Info must outlive the dialog; OK writes the steps into it.
    TfrmReKeySet(TCurrCodeInfo& Info, int32_t MacroSlot, QWidget* Parent = nullptr);

    TMacroEdit& Edit() { return edit_; }
    Ui::TfrmReKeySet& Form() { return ui; }
    // Adds the key selected in the list to the current step.
    void AddSelected();
    // OK: writes and closes, or tells why not and stays open.
    void Button3Click();

private:
    void enableControls();
    void fillKeyList();
    void showSteps();
    void delayEdited(QTableWidgetItem* Item);
    void move(int32_t Delta);
    void updateButtons();

    Ui::TfrmReKeySet ui;
    TCurrCodeInfo& info_;
    TMacroEdit edit_;
    std::vector<TMacroSource> sources_;
    bool showing_ = false;
};

} // namespace irt
