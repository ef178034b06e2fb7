#pragma once
// Report lengths from a HID report descriptor, the way the HID class driver gives
// them: the longest report of each kind in bytes, plus the report id byte.

#include <cstddef>
#include <cstdint>

namespace irt {

struct HidReportLengths {
    size_t Input = 0;
    size_t Output = 0;
    size_t Feature = 0;
};

// False for a descriptor whose items run past its end or that is too large to
// be real.
bool ParseReportDescriptor(const uint8_t* Data, size_t Size, HidReportLengths& Out);

} // namespace irt
