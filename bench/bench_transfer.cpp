// Programming and reading back a full image of each family through the device
// simulator with a 1 ms polling interval. The transfer is stop-and-wait, so the
// time should stay within 1.1 x of (replies x interval + the fixed pauses).

#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <chrono>
#include <optional>

#include "platform/AppPaths.h"
#include "support/TransferRig.h"

using namespace irt;
using namespace irt::sim;

namespace {

void transfer(benchmark::State& state, bool usb) {
    // The kernel's default timer slack (50 us) would be counted on every reply;
    // the transfer thread inherits this thread's.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    AppPath = std::string(IRT_DATA_DIR) + "/../";
    ExpectedModelId = usb ? kUsbModel : kIrModel;
    IgnoreKey = false;
    auto sim = std::make_shared<DeviceSimulator>();
    RemoteOptions o = Product(usb ? 3 : 4);
    o.PollInterval = std::chrono::milliseconds(1);
    auto dev = sim->Plug(o);
    if (usb) PrepareUsbRemote(*dev);
    else PrepareIrRemote(*dev);
    TMyHIDUSBMange mgr(sim);
    mgr.SelectDeviceSet(usb ? 1 : 0);
    // The largest image each remote takes: 4,096 bytes stamped, 7,920 bytes.
    Bytes image = usb ? MakeUsbImage(7920 - 8 - 47 - 20 - 16) : MakeIrImage(4096 - 4 - 14);
    const TransferTimings t;
    for (auto _ : state) {
        double ms = 0, expected = 0;
        for (TransferMode mode : {TransferMode::Write, TransferMode::Read}) {
            int before = dev->RepliesSent();
            const std::optional<double> took = TimedTransfer(mgr, usb, mode, image);
            if (!took) return state.SkipWithError("the transfer failed");
            // A USB range is read in two passes, each followed by a pause of the read time-out:
            // the device header before a write; header, main area and key data in a read.
            double pauses = usb ? t.UsbStart + (mode == TransferMode::Write ? t.UsbData + 2 * t.UsbRead : 6 * t.UsbRead)
                                : (mode == TransferMode::Write ? 10 : t.EndFrameGap);
            expected += (dev->RepliesSent() - before) * 1.0 + pauses;
            ms += *took;
        }
        state.SetIterationTime(ms / 1000.0);
        state.counters["expected_ms"] = expected;
        state.counters["ratio"] = ms / expected;
    }
}

// What a clean read of the largest USB image costs on real timings: a reply 8 ms
// after its frame, every pause as shipped. Each range is read in two passes, so
// the frames are about twice the one pass of 8-byte frames the image needs.
void usbCleanReadOnRealTimings(benchmark::State& state) {
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    AppPath = std::string(IRT_DATA_DIR) + "/../";
    ExpectedModelId = kUsbModel;
    IgnoreKey = false;
    auto sim = std::make_shared<DeviceSimulator>();
    RemoteOptions o = Product(3);
    o.PollInterval = std::chrono::milliseconds(8);
    auto dev = sim->Plug(o);
    PrepareUsbRemote(*dev);
    const Bytes image = MakeUsbImage(7920 - 8 - 47 - 20 - 16);
    std::copy(image.begin() + 8, image.end() - 16, dev->UsbMemory().begin());
    std::copy(image.end() - 16, image.end(), dev->UsbMemory().begin() + long(dev->UsbHeaderAddress()));
    TMyHIDUSBMange mgr(sim);
    mgr.SelectDeviceSet(1);
    const double onePass = double(2 + (image.size() - 8 - 16 + 7) / 8); // header and areas, once
    for (auto _ : state) {
        const int before = dev->FramesTaken();
        const std::optional<double> took = TimedTransfer(mgr, true, TransferMode::Read, {});
        if (!took) return state.SkipWithError("the read failed");
        state.SetIterationTime(*took / 1000.0);
        state.counters["frames"] = dev->FramesTaken() - before;
        state.counters["one_pass_frames"] = onePass;
        state.counters["seconds"] = *took / 1000.0;
    }
}

} // namespace

BENCHMARK(usbCleanReadOnRealTimings)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transfer, ir_family, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(transfer, usb_family, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
