/*
 * Starts the program. RunProgram builds the application, keeps one running copy per family (usb or
 * ir), and sets up the HID manager and the device-change monitor. It then calls StartMainWindow
 * and runs the event loop. StartMainWindow installs the Qt message boxes, wait window and
 * remote-call window, shows the splash, loads start-up data, and builds and shows the main window;
 * on a load error it returns null with Error set. After the loop, the window goes first, then the
 * installed services, then the HID manager.
 */
#include "ui/main/ProgramStart.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "codedata/MessageBoxes.h"
#include "codedata/WaitWindow.h"
#include "device/DeviceChangeMonitor.h"
#include "device/HidUsbManager.h"
#include "device/HidapiBackend.h"
#include "platform/AppPaths.h"
#include "platform/ExePath.h"
#include "platform/ProgramInfo.h"
#include "ui/main/MainWindow.h"
#include "ui/dialogs/ModelChoice.h"
#include "ui/QtMessageBoxes.h"
#include "ui/main/SingleInstance.h"
#include "ui/dialogs/SplashForm.h"
#include "ui/main/StartupData.h"
#include "ui/QtText.h"
#include "ui/dialogs/WaitWindowForm.h"
#include "ui/dialogs/RemoteCallWindow.h"
#include "online/RemoteCall.h"

namespace irt {

namespace {

constexpr const char* ProductTitle = "IR Remote Tool";
// How long a second start waits for the first one to finish loading.
constexpr int ActivateWaitMs = 20000;

constexpr int32_t TxtOtherFamilyRunning = 255;
constexpr int32_t TxtUsbFamily = 253;
constexpr int32_t TxtIrFamily = 254;

// The family is handed to TSingleInstance and compared with the answer of a running copy.
QString FamilyName(bool Usb) { return Usb ? "usb" : "ir"; }

QString OtherFamilyRunningText(bool RunningUsb) {
    return LangText(TxtOtherFamilyRunning, GetLangText(RunningUsb ? TxtUsbFamily : TxtIrFamily));
}

// Queued, so work posted from any thread runs in the main thread's event loop.
void PostToMainThread(std::function<void()> Work) {
    QMetaObject::invokeMethod(qApp, std::move(Work), Qt::QueuedConnection);
}

} // namespace

std::unique_ptr<TfrmCat> StartMainWindow(const std::vector<std::string>& Arguments,
                                         std::shared_ptr<IMainDialogs> Dialogs, std::string& Error, bool ShowSplash) {
    LoadStartupSettings();
    SetMessageBoxes(std::make_shared<QtMessageBoxes>());
    SetWaitWindow(std::make_shared<QtWaitWindow>());
    InstallRemoteCallWindow();
    std::unique_ptr<TFrmLogin> splash;
    if (ShowSplash) {
        splash = std::make_unique<TFrmLogin>();
        splash->ShowNow();
    }
    // The splash is destroyed when this function returns, on error or success.
    Error = LoadStartupData();
    if (!Error.empty()) return nullptr;
    QApplication::setApplicationName(ProductTitle);
    UsbMode = UsbModeFromArguments(Arguments);
    auto window = std::make_unique<TfrmCat>(std::move(Dialogs));
    window->FirstShow();
    window->ShowRemembered();
    return window;
}

int RunProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    QIcon::setFallbackThemeName("Adwaita");
    AppPath = GetExePath();

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const QString family = FamilyName(UsbModeFromArguments(arguments));

    TSingleInstance instance(PrivateRuntimeFolder(), family);
    // When another copy holds this family's instance, this start asks it to come forward and then
    // ends.
    if (!instance.Acquire()) {
        QString running;
        // Waits up to ActivateWaitMs (20 s); with no answer the start ends with 1.
        if (!instance.ActivateRunning(ActivateWaitMs, &running)) {
            QMessageBox::information(nullptr, ProductTitle, "The program is already running but does not answer.");
            return 1;
        }
        // The running copy shows the other family: this start cannot show its own.
        if (running != family) {
            // This start never reaches StartMainWindow, so settings are loaded here before the
            // language text is looked up.
            LoadStartupSettings();
            QMessageBox::information(nullptr, ProductTitle, OtherFamilyRunningText(running == FamilyName(true)));
        }
        return 0;
    }

    HidUsbManager = std::make_unique<TMyHIDUSBMange>(std::shared_ptr<IHidBackend>(CreateHidapiBackend()),
                                                     PostToMainThread);
    // Device changes are queued to the main thread; the null check covers a call arriving after
    // HidUsbManager is reset.
    DeviceChangeMonitor monitor([] {
        PostToMainThread([] {
            if (HidUsbManager) HidUsbManager->DeviceChanged();
        });
    });

    std::string error;
    // Set here only, so window tests leave it off.
    ReadAtStartWaitsForRemote = true;
    std::unique_ptr<TfrmCat> window = StartMainWindow(arguments, MakeQtMainDialogs(), error);
    if (!window) {
        QMessageBox box(QMessageBox::Critical, "File Error", QString::fromStdString(error), QMessageBox::Ok);
        // Plain text, so the error shows exactly as loaded.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    QObject::connect(&instance, &TSingleInstance::ActivateRequested, window.get(), &TfrmCat::ActivateFromOtherStart);
    // Listening begins only after the connection, so no activation request arrives without a
    // receiver.
    instance.Listen();
    int result = app.exec();
    // The window goes before the services it may still call are removed.
    window.reset();
    SetRemoteCallRunner(nullptr);
    SetWaitWindow(nullptr);
    SetMessageBoxes(nullptr);
    HidUsbManager.reset();
    return result;
}

} // namespace irt
