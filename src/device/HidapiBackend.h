#pragma once
// The real USB HID stack: hidapi over the kernel's hidraw nodes. Report lengths
// come from the report descriptor in sysfs, which hidapi does not give.

#include <memory>

#include "device/HidBackend.h"

namespace irt {

// Null when hidapi cannot start; the device link then never finds a device.
std::unique_ptr<IHidBackend> CreateHidapiBackend();

// "/dev/hidraw3" -> "/sys/class/hidraw/hidraw3/device/report_descriptor".
std::string ReportDescriptorPath(const std::string& DevicePath);

// The product string as 8-bit text: ASCII kept, other characters as UTF-8.
std::string ProductStringToText(const wchar_t* Product);

} // namespace irt
