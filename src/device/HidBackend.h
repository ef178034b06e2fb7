#pragma once
// The seam between the device link and whatever stands for the USB HID stack:
// hidapi on a real machine, the device simulator in tests.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ByteIO.h"

namespace irt {

struct HidDeviceInfo {
    std::string Path;
    // The HID product string as the device reports it.
    std::string Product;
    // Changes when the device is plugged in anew, even at the same path.
    uint32_t Instance = 0;
};

enum class HidReadResult { Report, TimedOut, Failed };

// One open device. Reports carry the report id in byte 0. A read and a write may
// run at the same time on two threads; everything else belongs to one thread.
class IHidDevice {
public:
    virtual ~IHidDevice() = default;
    // Lengths with the report id byte, as the device's report descriptor gives them.
    virtual size_t InputReportLength() const = 0;
    virtual size_t OutputReportLength() const = 0;
    // Writes one whole output report; false when it did not go out whole.
    virtual bool Write(const Bytes& Report) = 0;
    // Waits up to TimeoutMs for one input report (Report gets InputReportLength bytes).
    virtual HidReadResult Read(Bytes& Report, int TimeoutMs) = 0;
};

class IHidBackend {
public:
    virtual ~IHidBackend() = default;
    // The HID devices present now, in a stable order.
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<IHidDevice> Open(const HidDeviceInfo& Info) = 0;
};

} // namespace irt
