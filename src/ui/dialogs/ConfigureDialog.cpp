/*
 * Settings dialog: the constructor fills the language list, shows the stored values from
 * LoadConfigureValues and wires the buttons, and Values() reads every control back into a
 * TConfigureValues. OK runs CheckConfigureValues, stores the values with SaveConfigureValues and
 * then accepts. Cancel only rejects, so nothing is written. The proxy server and port fields are
 * enabled only while the proxy choice is checked.
 */
#include "ui/dialogs/ConfigureDialog.h"

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

namespace {
constexpr int32_t TxtProxyServer = 46;
constexpr int32_t TxtProxyPort = 47;
constexpr int32_t TxtMessageCaption = 10;
constexpr int32_t TxtSettingsNotSaved = 249;
} // namespace

TFrmConfigure::TFrmConfigure(QWidget* Parent) : QDialog(Parent) {
    ui.setupUi(this);
    ApplyLanguage(this);
    TStrArray names;
    GetLanguageNames(names);
    // The list is filled before showValues so that LanguageIndex can be checked against the number
    // of entries.
    for (const std::string& n : names) ui.ComboBox1->addItem(FromCp936(n));
    showValues(LoadConfigureValues(LanguageNumber));
    ui.LabeledEdit3Label->setText(LangText(TxtProxyServer));
    ui.LabeledEdit4Label->setText(LangText(TxtProxyPort));
    connect(ui.RadioButton1, &QRadioButton::toggled, this, &TFrmConfigure::proxyChoiceChanged);
    connect(ui.RadioButton2, &QRadioButton::toggled, this, &TFrmConfigure::proxyChoiceChanged);
    connect(ui.Button1, &QPushButton::clicked, this, &TFrmConfigure::okClick);
    connect(ui.Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmConfigure::showValues(const TConfigureValues& V) {
    ui.RadioButton1->setChecked(V.Direct);
    ui.RadioButton2->setChecked(!V.Direct);
    ui.LabeledEdit3->setText(FromCp936(V.ProxyServer));
    ui.LabeledEdit4->setText(FromCp936(V.ProxyPort));
    // An index beyond the list, or -1 when LanguageNumber was 0, leaves no language selected.
    ui.ComboBox1->setCurrentIndex(V.LanguageIndex < ui.ComboBox1->count() ? V.LanguageIndex : -1);
    ui.Edit1->setText(FromCp936(V.IgnoreChars));
    ui.CheckBox1->setChecked(V.AutoSearch);
    ui.CheckBox2->setChecked(V.BrandLeft);
    ui.CheckBox3->setChecked(V.TypeByPage);
    ui.chkbIgKeys->setChecked(V.IgnoreKey);
    ui.chkIdentify->setChecked(V.AutoIdentify);
    ui.Edit2->setText(FromCp936(V.Company));
    ui.Edit3->setText(FromCp936(V.Address));
    ui.Edit4->setText(FromCp936(V.Contact));
    // Called directly because setChecked emits no toggled signal when the state does not change,
    // and the proxy fields must still follow the loaded choice.
    proxyChoiceChanged();
}

void TFrmConfigure::ShowSearchOptionsOnly() {
    // The search tab is made current first, so hiding the other two tabs never hides the current
    // one.
    ui.PageControl1->setCurrentWidget(ui.TabSheet2);
    ui.PageControl1->setTabVisible(ui.PageControl1->indexOf(ui.TabSheet1), false);
    ui.PageControl1->setTabVisible(ui.PageControl1->indexOf(ui.TabSheet3), false);
}

void TFrmConfigure::proxyChoiceChanged() {
    const bool proxy = ui.RadioButton2->isChecked();
    ui.LabeledEdit3->setEnabled(proxy);
    ui.LabeledEdit4->setEnabled(proxy);
}

TConfigureValues TFrmConfigure::Values() const {
    TConfigureValues v;
    v.Direct = ui.RadioButton1->isChecked();
    v.ProxyServer = ToCp936(ui.LabeledEdit3->text());
    v.ProxyPort = ToCp936(ui.LabeledEdit4->text());
    v.LanguageIndex = ui.ComboBox1->currentIndex();
    v.IgnoreChars = ToCp936(ui.Edit1->text());
    v.AutoSearch = ui.CheckBox1->isChecked();
    v.BrandLeft = ui.CheckBox2->isChecked();
    v.TypeByPage = ui.CheckBox3->isChecked();
    v.IgnoreKey = ui.chkbIgKeys->isChecked();
    v.AutoIdentify = ui.chkIdentify->isChecked();
    v.Company = ToCp936(ui.Edit2->text());
    v.Address = ToCp936(ui.Edit3->text());
    v.Contact = ToCp936(ui.Edit4->text());
    return v;
}

void TFrmConfigure::okClick() {
    if (int32_t why = CheckConfigureValues(Values())) {
        // The dialog stays open on the field to mend.
        ui.PageControl1->setCurrentWidget(ui.TabSheet1);
        // CheckConfigureValues returns only the missing-server or the port-range text, so any
        // other reason is taken as the port field.
        QLineEdit* field = why == TxtProxyServerMissing ? ui.LabeledEdit3 : ui.LabeledEdit4;
        field->setFocus();
        field->selectAll();
        ShowMessageBox(GetLangText(why), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
        return;
    }
    // A failed save is reported, but the dialog still closes with accept, and the caller sees the
    // values as taken.
    if (!SaveConfigureValues(Values()))
        ShowMessageBox(GetLangText(TxtSettingsNotSaved), GetLangText(TxtMessageCaption), TMsgButtons::Ok);
    accept();
}

} // namespace irt
