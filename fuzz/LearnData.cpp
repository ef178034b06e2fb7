// What the listening thread collected from the adapter, handed to the device
// manager in front of the decoders. Byte 0 picks the adapter (modulo 12) and the
// report length (bits 4-5: 9, 17, 33 or 65 bytes), byte 1 bit 0 whether learning
// is on; the rest are the collected bytes. Any bytes are understood or refused
// without a crash or an over-read, and a delivered signal is a plausible pulse list
// (it holds at least one mark).

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzHid.h"
#include "FuzzSupport.h"
#include "device/HidUsbManager.h"

using namespace irt;
using namespace irt::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2) return 0;
    const int product = (Data[0] & 15) % 12;
    static const size_t lengths[] = {9, 17, 33, 65};
    const size_t length = lengths[(Data[0] >> 4) & 3];
    const bool learning = (Data[1] & 1) != 0;
    // No replies: the listener, when learning, only ever times out.
    auto hid = std::make_shared<ScriptedHid>(AcceptedProductNames()[size_t(product)], nullptr, 0, length);
    TMyHIDUSBMange manager(hid);
    manager.SelectDeviceSet(product == 3 || product == 5 || product == 6 || product == 8 || product == 10 ? 1 : 0);
    FUZZ_CHECK(manager.IsOpen() && manager.ProductIndex() == product);
    int delivered = 0;
    manager.OnData = [&](const UserStrArray& Durations, int32_t Carrier) {
        ++delivered;
        FUZZ_CHECK(Carrier >= 0);
        FUZZ_CHECK(std::any_of(Durations.begin(), Durations.end(), [](int32_t d) { return d > 0; }));
    };
    manager.SetLearning(learning);
    const Bytes collected(Data + 2, Data + Size);
    const bool understood = manager.ParseLearnData(collected);
    FUZZ_CHECK(understood || delivered == 0);
    manager.SetLearning(false);
    manager.OnData = nullptr;
    return 0;
}
