#include "ui/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/QtText.h"

namespace irt {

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
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return TMsgAnswer::Yes;
    case QMessageBox::No: return TMsgAnswer::No;
    case QMessageBox::Ok: return TMsgAnswer::Ok;
    default: return TMsgAnswer::Cancel;
    }
}

} // namespace irt
