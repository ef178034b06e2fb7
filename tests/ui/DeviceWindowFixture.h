#pragma once
// The program window started on a copy of the shipped data with a simulated
// remote behind the device manager, for the roads that talk to the remote.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>

#include "codedata/History.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "codedata/WaitWindow.h"
#include "device/HidUsbManager.h"
#include "support/TempDir.h"
#include "support/TransferRig.h"
#include "ui/BrowserFixture.h"
#include "ui/UiFixtures.h"
#include "ui/device/TransferDialog.h"
#include "ui/dialogs/ModelChoice.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramStart.h"
#include "ui/NoMainDialogs.h"

namespace irt::test {

// "USB-4 Macro" of the shipped model file: a USB model with macro keys.
inline constexpr uint16_t MacroModel = 0x0202;

// Shows the macro model; its first macro key's definition, or -1.
inline int32_t showMacroModel(TfrmCat& Window) {
    UsbMode = true;
    if (!Window.SelectModelById(MacroModel, false)) return -1;
    for (int32_t d = 0; d < int32_t(CurrCodeInfo.NetKeys.size()); ++d)
        if (CurrCodeInfo.IsMacroDefinition(d)) return d;
    return -1;
}

class NoDialogs : public NoMainDialogs {
public:
    std::optional<int32_t> NextModel;
    int32_t ModelChoices = 0;
    std::optional<int32_t> ChooseModel(QWidget*, int32_t) override { return ++ModelChoices, NextModel; }
    int32_t AmongId = 0;
    std::optional<int32_t> ChooseModelAmong(QWidget*, int32_t ModelId) override {
        return AmongId = ModelId, NextModel;
    }
};

class DeviceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        std::filesystem::copy(IRT_DATA_DIR, folder.root() + "data",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        ReleaseLangTexts();
        LanguageNumber = 1;
        AutoIdentify = true;
        IgnoreKey = false;
        HidUsbManager = std::make_unique<TMyHIDUSBMange>(sim, [](std::function<void()> Work) {
            QMetaObject::invokeMethod(qApp, std::move(Work), Qt::QueuedConnection);
        });
        TfrmDownProc::SetTimings(sim::PatientPauses());
        std::string error;
        window = StartMainWindow({}, dialogs, error, false);
        ASSERT_TRUE(window) << error;
        SetMessageBoxes(boxes);
        window->SetBrowserDialogs(browserDialogs);
        // The key data are read back (the settings' default skips them).
        IgnoreKey = false;
        QApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        WaitForHistorySaves();
        HidUsbManager.reset();
        SetMessageBoxes(nullptr);
        // The wait window is a widget: it goes before the application does.
        SetWaitWindow(nullptr);
        ReleaseLangTexts();
        UsbMode = false;
    }
    // Plugs a remote of the family and shows the family's universal model.
    void plugRemote(bool Usb, std::vector<sim::FaultAt> Faults = {}) {
        UsbMode = Usb;
        sim::RemoteOptions o = sim::Product(Usb ? 3 : 4);
        o.Faults = std::move(Faults);
        dev = sim->Plug(o);
        if (Usb) sim::PrepareUsbRemote(*dev);
        else sim::PrepareIrRemote(*dev);
        ASSERT_TRUE(window->SelectModelById(Usb ? sim::kUsbModel : sim::kIrModel, false));
        HidUsbManager->SelectDeviceSet(Usb ? 1 : 0);
        ASSERT_TRUE(HidUsbManager->IsOpen());
    }
    // Closes the transfer dialog once it shows, as a user pressing Cancel would;
    // At gets the time of the cancel.
    void cancelWhenShown(QElapsedTimer& At) {
        WhenShown<TfrmDownProc>(window.get(), [this] { return window->findChild<TfrmDownProc*>("frmDownProc"); },
                                [&At](TfrmDownProc* d) {
                                    At.start();
                                    d->reject();
                                });
    }

    ProgramFolder folder;
    std::shared_ptr<sim::DeviceSimulator> sim = std::make_shared<sim::DeviceSimulator>();
    std::shared_ptr<sim::SimulatedRemote> dev;
    std::shared_ptr<ScriptedBoxes> boxes = std::make_shared<ScriptedBoxes>();
    std::shared_ptr<NoDialogs> dialogs = std::make_shared<NoDialogs>();
    std::shared_ptr<ScriptedBrowserDialogs> browserDialogs = std::make_shared<ScriptedBrowserDialogs>();
    std::unique_ptr<TfrmCat> window;
};

} // namespace irt::test
