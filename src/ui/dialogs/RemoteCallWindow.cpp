#include "ui/dialogs/RemoteCallWindow.h"

#include <QApplication>
#include <QPushButton>
#include <thread>

#include "online/RemoteCall.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

TRemoteCallWindow::TRemoteCallWindow(const QString& Text, std::atomic<bool>& Cancel, QWidget* Parent)
    : QDialog(Parent), cancel_(Cancel) {
    ui.setupUi(this);
    ApplyLanguage(this);
    ui.Label1->setText(Text);
    // The standard button carries Qt's own word; ours is in the user's language.
    if (QPushButton* b = ui.buttons->button(QDialogButtonBox::Cancel)) b->setText(LangText(241));
    connect(ui.buttons, &QDialogButtonBox::rejected, this, &TRemoteCallWindow::reject);
}

void TRemoteCallWindow::reject() {
    cancel_ = true;
    if (QPushButton* b = ui.buttons->button(QDialogButtonBox::Cancel)) b->setEnabled(false);
}

void RunRemoteCallInWindow(const std::string& WaitText, const std::function<void()>& Work,
                           std::atomic<bool>& Cancel) {
    TRemoteCallWindow window(FromCp936(WaitText), Cancel, QApplication::activeWindow());
    window.setWindowModality(Qt::ApplicationModal);
    // The worker only runs Work and then asks the GUI thread to close the window;
    // the window outlives the thread (joined below).
    std::thread worker([&] {
        Work();
        QMetaObject::invokeMethod(&window, &TRemoteCallWindow::CallEnded, Qt::QueuedConnection);
    });
    window.exec();
    worker.join();
}

void InstallRemoteCallWindow() { SetRemoteCallRunner(RunRemoteCallInWindow); }

} // namespace irt
