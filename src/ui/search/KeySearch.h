#pragma once
// The key search (TfrmKeySearch): the codes of a code set chosen in the browser
// on the key picture; marked keys narrow the candidates to the code sets that
// carry the same codes.

#include "ui/search/SearchForm.h"
#include "ui_KeySearch.h"

namespace irt {

class TfrmKeySearch : public TIRSearchForm {
    Q_OBJECT
public:
    explicit TfrmKeySearch(QWidget* Parent = nullptr);
    Ui::TfrmKeySearch& Form() { return ui; }
    void Refilter() override;
    void BrowserChanged() override { UpdateActions(); }
    void actAssignCodeExecute();
    void CheckBox1Click();
    void IrFlashPicture1DblClick();
    void UpdateActions();

private:
    void keyChosen();
    Ui::TfrmKeySearch ui;
    bool guard_ = false;
};

} // namespace irt
