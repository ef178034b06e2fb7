// The remote's replies as the transfer thread meets them while it writes, reads
// or identifies. Byte 0 picks the job (0 IR write, 1 IR read, 2 IR identify,
// 3 USB write, 4 USB read); byte 1 the kind a write expects (bits 0-2, modulo 5),
// the answer to a question (bit 3), whether key data are read (bit 4) and which
// adapter of the family answers (bits 5-7); the rest are the replies, one record
// a read (FuzzHid.h). Any replies end the job once, never with a crash, a hang or
// an over-read, and a read that succeeds gives at least the header it checked.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "FuzzHid.h"
#include "FuzzSupport.h"
#include "codedata/ModelFile.h"
#include "device/HidUsbManager.h"
#include "device/TransferThread.h"
#include "lib/ModelFileWriter.h"
#include "platform/AppPaths.h"
#include "support/TransferRig.h"

using namespace irt;
using namespace irt::fuzz;

namespace {

// The two universal models the images name, so that a read finds its model, and
// one more of the IR family, which a write asks about before it replaces it.
void writeModels() {
    TMyModelRecords models(3);
    models[0].ModelId = sim::kIrModel;
    models[0].ModelName = "IR-4 Universal";
    models[1].ModelId = sim::kUsbModel;
    models[1].ModelName = "USB-6 Universal";
    models[1].UsbFamily = 1;
    models[2].ModelId = 0x0102;
    models[2].ModelName = "IR-5 Universal";
    for (TMyModelRecord& m : models) {
        m.PageCount = 1;
        m.KeyCount = 1;
        m.Keys[0].KeyCode = 1;
    }
    std::filesystem::create_directories(AppPath + "data");
    if (!SaveModelFile(AppPath + "data/model.RMF", models)) std::abort();
    ForgetModelFile();
}

TransferTimings noPauses() {
    TransferTimings t;
    t.Reply = t.UsbRead = t.NoDevice = t.BlockNoDevice = t.Mismatch = t.WriteRetry = 0;
    t.DevicePoll = t.UsbStart = t.UsbData = t.NotIdentified = t.Retry = t.EndFrameGap = 0;
    t.NoProgress = 600000; // only the input running out ends a job that goes nowhere
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool ready = [] {
        AppPath = ScratchFolder() + "app/";
        UserDataPath = ScratchFolder() + "data/";
        UserConfigPath = ScratchFolder() + "config/";
        writeModels();
        return true;
    }();
    (void)ready;
    if (Size < 2) return 0;
    const int job = Data[0] % 5;
    const bool usb = job >= 3;
    const uint8_t kind = uint8_t((Data[1] & 7) % 5);
    const bool answer = (Data[1] & 8) != 0;
    IgnoreKey = (Data[1] & 16) == 0;
    static const int irProducts[] = {0, 1, 2, 4, 7, 9, 11};
    static const int usbProducts[] = {3, 5, 6, 8, 10};
    const int product = usb ? usbProducts[(Data[1] >> 5) % 5] : irProducts[(Data[1] >> 5) % 7];
    ExpectedModelId = usb ? sim::kUsbModel : sim::kIrModel;

    auto hid = std::make_shared<ScriptedHid>(AcceptedProductNames()[size_t(product)], Data + 2, Size - 2);
    TMyHIDUSBMange manager(hid);
    manager.SelectDeviceSet(usb ? 1 : 0);
    FUZZ_CHECK(manager.IsOpen());

    std::atomic<int> finished{0};
    uint32_t result = 0; // read after the thread is joined
    Bytes data;
    TransferEvents events;
    events.Ask = [answer](const std::string&, std::shared_ptr<std::promise<bool>> Answer) {
        Answer->set_value(answer);
    };
    events.Finished = [&](uint32_t Result, const Bytes& Got) {
        result = Result;
        data = Got;
        ++finished;
        hid->Notify();
    };
    const TransferMode mode = job == 0 || job == 3 ? TransferMode::Write
                              : job == 2           ? TransferMode::ShowDeviceId
                                                   : TransferMode::Read;
    const Bytes image = usb ? sim::MakeUsbImage() : sim::MakeIrImage();
    {
        TDownUSBThread thread(image, usb, mode, kind, manager, events, noPauses());
        thread.Start();
        hid->WaitFor([&] { return finished > 0; });
        thread.Terminate();
        thread.Wait();
    }
    FUZZ_CHECK(finished <= 1);
    if (finished && result != 0 && mode == TransferMode::Read) {
        FUZZ_CHECK(data.size() == result);
        FUZZ_CHECK(data.size() >= (usb ? TrailerSize : IrHeaderSize));
    }
    return 0;
}
