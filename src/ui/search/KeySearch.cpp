/*
 * Lets the user mark keys on the key picture to narrow the candidate code sets, and loads the
 * codes of a browser row onto the picture. Choosing a key copies its checked state into CheckBox1;
 * clicking the box or double-clicking the key writes the state back to the picture and refilters.
 * guard_ is cleared around every setChecked made by code, so setting the box never counts as a
 * user click. actAssignCodeExecute reads the browser row and fills the code, brand and model
 * labels from the factory database (page 1) or from the user records.
 */
#include "ui/search/KeySearch.h"

#include "codedata/FactoryDatabase.h"
#include "controls/FlashPicture.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"
#include "ui/browser/BrowserRules.h"

namespace irt {

TfrmKeySearch::TfrmKeySearch(QWidget* Parent) : TIRSearchForm(Parent) {
    ui.setupUi(this);
    ApplyLanguage(this);
    attach(ui.IrFlashPicture1, ui.ListBox1, ui.labCurrCounts);
    setUpPicture(false);
    // guard_ is raised only after setup, so nothing done during construction acts as a user click.
    guard_ = true;
    connect(ui.IrFlashPicture1, &TLIrFlashPicture::KeyMouseEvt, this, [this](int, int) { keyChosen(); });
    connect(ui.IrFlashPicture1, &TLIrFlashPicture::DoubleClicked, this, &TfrmKeySearch::IrFlashPicture1DblClick);
    connect(ui.CheckBox1, &QCheckBox::clicked, this, &TfrmKeySearch::CheckBox1Click);
    connect(ui.BitBtn1, &QPushButton::clicked, this, &TfrmKeySearch::actAssignCodeExecute);
    connect(ui.BitBtn15, &QPushButton::clicked, this, &TIRSearchForm::ApplyScope);
    UpdateActions();
}

void TfrmKeySearch::Refilter() {
    refilterWith(false);
    UpdateActions();
}

void TfrmKeySearch::keyChosen() {
    guard_ = false;
    ui.CheckBox1->setChecked(Picture()->Keys.GetKeyChecked(Picture()->SelectedIndex()));
    guard_ = true;
    UpdateActions();
}

void TfrmKeySearch::UpdateActions() {
    ui.CheckBox1->setEnabled(Picture()->Keys.HasCode(Picture()->SelectedIndex()));
    ui.BitBtn15->setEnabled(ui.ListBox1->count() > 0);
    // BitBtn1 is enabled only when a browser-row callback exists and reports a row with a
    // non-negative Id, the same test actAssignCodeExecute repeats before loading.
    const std::optional<TBrowserRowRef> row = BrowserRow ? BrowserRow() : std::nullopt;
    ui.BitBtn1->setEnabled(row && row->Id >= 0);
}

void TfrmKeySearch::CheckBox1Click() {
    const int32_t key = Picture()->SelectedIndex();
    // Only keys that have a code can be marked; UpdateActions enables the box on the same test.
    if (!guard_ || !Picture()->Keys.HasCode(key)) return;
    Picture()->SetKeyChecked(key, ui.CheckBox1->isChecked());
    Refilter();
}

void TfrmKeySearch::IrFlashPicture1DblClick() {
    const int32_t key = Picture()->SelectedIndex();
    if (!guard_ || !Picture()->Keys.HasCode(key)) return;
    // The double-click toggles the key, then mirrors its new state into the box with guard_ down,
    // so CheckBox1Click does not toggle it again.
    Picture()->SetKeyChecked(key, !Picture()->Keys.GetKeyChecked(key));
    guard_ = false;
    ui.CheckBox1->setChecked(Picture()->Keys.GetKeyChecked(key));
    guard_ = true;
    Refilter();
}

void TfrmKeySearch::actAssignCodeExecute() {
    guard_ = false;
    // The box is cleared first, even when no row ends up being loaded.
    ui.CheckBox1->setChecked(false);
    guard_ = true;
    const std::optional<TBrowserRowRef> row = BrowserRow ? BrowserRow() : std::nullopt;
    if (!row || row->Id < 0) return;
    if (row->Page == 1) {
        const TMDFYFile& f = FactoryDb.RemoteDb();
        // An Id past the factory model list leaves the labels as they were.
        if (size_t(row->Id) >= f.Models.size()) return;
        const TMDFYModel& m = f.Models[size_t(row->Id)];
        ui.labCode->setText(QString::fromStdString(FactoryCodeText(f, row->Id)));
        ui.labBrand->setText(FromCp936(FactoryDb.GetBrandName(m.BrandIndex)));
        ui.labModel->setText(FromCp936(m.Name.view()));
        loadFactoryCodes(m.CodeId);
    } else {
        TFileMyDataItems loaded;
        // items may refer to loaded, so loaded stays in scope while items is read.
        const TFileMyDataItems& items = userRecords(loaded);
        // Id 65535 and ids past the end of the records are rejected before indexing.
        if (row->Id == 65535 || size_t(row->Id) >= items.size()) return;
        const TFileMyData& d = items[size_t(row->Id)];
        // User code numbers are shown with an M prefix.
        ui.labCode->setText("M" + FromCp936(d.Number.view()));
        ui.labBrand->setText(FromCp936(d.Brand.view()));
        ui.labModel->setText(FromCp936(d.Model.view()));
        loadUserCodes(row->Id);
    }
    // Refilter runs with the newly loaded codes before the picture is redrawn.
    Refilter();
    Picture()->Redraw();
}

} // namespace irt
