// Programming and reading back through the program window against the device
// simulator at 1 ms polling, next to the transfer thread alone on the same
// image. The window may add only its fixed start delay, no cost per frame:
// (window time - start delay) / thread time should stay within 1.1.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "codedata/History.h"
#include "codedata/MessageBoxes.h"
#include "codedata/WaitWindow.h"
#include "codedata/ProgramGlobals.h"
#include "platform/AppPaths.h"
#include "protocol/ProtocolLibrary.h"
#include "support/TransferRig.h"
#include "ui/device/TransferDialog.h"
#include "ui/dialogs/ModelChoice.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramStart.h"
#include "ui/main/TransferRoad.h"
#include "ui/NoMainDialogs.h"

using namespace irt;
using namespace irt::sim;

namespace {

// Subtracted twice in the ratio, once for programming and once for reading.
constexpr double DialogStartDelayMs = 200;

using NoDialogs = irt::test::NoMainDialogs;

// A box would wait for a user: say what it says and answer the first button.
class LoggedBoxes : public IMessageBoxes {
public:
    // Nothing waits: the text goes to stderr, and the answer is Ok for an Ok-only box and Yes for
    // any other set of buttons.
    TMsgAnswer Show(const std::string& Text, const std::string&, TMsgButtons Buttons) override {
        std::fprintf(stderr, "box: %s\n", Text.c_str());
        return Buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::Yes;
    }
};

using Clock = std::chrono::steady_clock;
// Elapsed time on the steady clock, in milliseconds.
double Since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void windowTransfer(benchmark::State& state, bool usb) {
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    // Static, so mkdtemp fills in the XXXXXX once per process and both captures share the folder.
    static char home[] = "/tmp/irt-bench-XXXXXX";
    static const bool made = mkdtemp(home) != nullptr;
    if (!made) return state.SkipWithError("no temporary folder");
    // Points the XDG data and config locations into the temporary folder for this run.
    setenv("XDG_DATA_HOME", home, 1);
    setenv("XDG_CONFIG_HOME", home, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_window_transfer";
    static char* argv[] = {name, nullptr};
    // One QApplication per process, kept for both captures.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    std::string data = IRT_DATA_DIR;
    // Drops the trailing "data", leaving the parent folder with its slash.
    AppPath = data.substr(0, data.size() - 4);

    auto sim = std::make_shared<DeviceSimulator>();
    RemoteOptions o = Product(usb ? 3 : 4);
    o.PollInterval = std::chrono::milliseconds(1);
    auto dev = sim->Plug(o);
    if (usb) PrepareUsbRemote(*dev);
    else PrepareIrRemote(*dev);
    // Set before StartMainWindow, so the window's manager is the simulator's.
    HidUsbManager = std::make_unique<TMyHIDUSBMange>(sim);
    std::string error;
    auto window = StartMainWindow({}, std::make_shared<NoDialogs>(), error, false);
    // Set after the start because the start reads UsbMode from its empty argument list.
    UsbMode = usb; // the window's start takes it from the arguments
    if (!window) return state.SkipWithError(error.c_str());
    // Runs on every return, skips included: pending history saves finish before the window goes,
    // then the manager, then the global box and wait-window hooks are cleared.
    struct Teardown {
        std::unique_ptr<TfrmCat>& W;
        ~Teardown() {
            WaitForHistorySaves();
            W.reset();
            HidUsbManager.reset();
            SetMessageBoxes(nullptr);
            SetWaitWindow(nullptr);
        }
    } teardown{window};
    SetMessageBoxes(std::make_shared<LoggedBoxes>());
    IgnoreKey = false;
    // The model is chosen first so that CurrCodeInfo has that model's pages and slots to fill.
    window->SelectModelById(usb ? kUsbModel : kIrModel, false);
    HidUsbManager->SelectDeviceSet(usb ? 1 : 0);
    // Every key of the first two pages coded.
    const int32_t nec = FindProtocolIndex("PID0051");
    for (int32_t p = 0; p < 2; ++p)
        for (size_t s = 0; s < CurrCodeInfo.KeySlots[size_t(p)].size(); ++s) {
            TSrcKeyInfo& k = CurrCodeInfo.KeySlots[size_t(p)][s];
            k.ProtocolIndex = nec;
            k.PID = "PID0051";
            // Page and slot number as values make every key different.
            k.Params[0] = p;
            k.Params[1] = int64_t(s);
            CurrCodeInfo.Source[size_t(p)] = 2;
        }
    // Puts the coded keys into the window before the timed transfers.
    window->ShowCodeSet();
    for (auto _ : state) {
        auto t = Clock::now();
        if (!window->TransferRoad().Program()) return state.SkipWithError("programming failed");
        const double program = Since(t);
        // A copy of what the window programmed, so that the thread alone writes the same bytes.
        const Bytes image = CurrCodeInfo.Image;
        t = Clock::now();
        if (!window->TransferRoad().Read(false)) return state.SkipWithError("reading failed");
        const double read = Since(t);
        const auto written = TimedTransfer(*HidUsbManager, usb, TransferMode::Write, image, CurrCodeInfo.ChipType);
        const auto readBack = TimedTransfer(*HidUsbManager, usb, TransferMode::Read, {}, CurrCodeInfo.ChipType);
        if (!written || !readBack) return state.SkipWithError("the transfer thread alone failed");
        const double alone = *written + *readBack;
        const double windowMs = program + read;
        state.SetIterationTime(windowMs / 1000.0);
        state.counters["image_bytes"] = double(image.size());
        state.counters["thread_ms"] = alone;
        state.counters["window_ms"] = windowMs;
        // For example, 1400 ms through the window against 1000 ms for the thread gives (1400 -
        // 400) / 1000 = 1.0.
        state.counters["ratio"] = (windowMs - 2 * DialogStartDelayMs) / alone;
    }
}

} // namespace

// One iteration each; the reported time is the window's programming plus reading.
BENCHMARK_CAPTURE(windowTransfer, ir_family, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(windowTransfer, usb_family, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
