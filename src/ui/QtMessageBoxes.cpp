#include "ui/QtMessageBoxes.h"

#include <QApplication>
#include <QAbstractButton>
#include <QGridLayout>
#include <QSpacerItem>
#include <QMessageBox>
#include <utility>

#include "ui/QtText.h"

namespace irt {

namespace {
// Room beside the caption for the title bar's icon and buttons.
constexpr int CaptionAllowance = 160;

// The buttons speak the user's language, whatever Qt's own translations are.
void NameButtons(QMessageBox& Box) {
    static constexpr std::pair<QMessageBox::StandardButton, int32_t> names[]{
        {QMessageBox::Discard, 240}, {QMessageBox::Cancel, 241}, {QMessageBox::Ok, 242},
        {QMessageBox::Yes, 243},     {QMessageBox::No, 244}};
    for (const auto& [button, text] : names)
        if (QAbstractButton* b = Box.button(button)) b->setText(LangText(text));
}

// A short text makes a narrow box whose title bar cuts the caption to "...":
// the box is kept wide enough for its caption and the title bar's buttons.
void FitCaption(QMessageBox& Box) {
    auto* grid = qobject_cast<QGridLayout*>(Box.layout());
    if (!grid) return;
    const int width = Box.fontMetrics().horizontalAdvance(Box.windowTitle()) + CaptionAllowance;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
} // namespace

TMsgAnswer QtMessageBoxes::Show(const std::string& Text, const std::string& Caption, TMsgButtons Buttons) {
    QMessageBox box(QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(FromCp936(Text));
    box.setWindowTitle(FromCp936(Caption));
    switch (Buttons) {
    case TMsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case TMsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case TMsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case TMsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case TMsgButtons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        break;
    case TMsgButtons::DiscardCancel:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        break;
    }
    NameButtons(box);
    FitCaption(box);
    switch (box.exec()) {
    case QMessageBox::Discard: return TMsgAnswer::Discard;
    case QMessageBox::Yes: return TMsgAnswer::Yes;
    case QMessageBox::No: return TMsgAnswer::No;
    case QMessageBox::Ok: return TMsgAnswer::Ok;
    default: return TMsgAnswer::Cancel;
    }
}

} // namespace irt
