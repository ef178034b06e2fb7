/*
 * Walks the items of a HID report descriptor, tracking the global Report Size, Report Count and
 * Report ID, including Push and Pop. Each Input, Output or Feature main item adds size times count
 * bits to a per-id total for its kind. The longest total of each kind, rounded up to bytes plus
 * one id byte, becomes that kind's length.
 */
#include "device/HidReportDescriptor.h"

#include <map>
#include <vector>

namespace irt {

namespace {

constexpr size_t kMaxDescriptor = 4096; // HID_MAX_DESCRIPTOR_SIZE of the kernel
// Caps the bits of any single report so that large size-times-count products end the parse instead
// of piling up.
constexpr uint64_t kMaxBits = 8u * 65536;

struct Globals {
    uint32_t ReportSize = 0;
    uint32_t ReportCount = 0;
    uint32_t ReportId = 0;
};

struct Totals {
    std::map<uint32_t, uint64_t> Bits[3]; // input, output, feature, by report id
};

size_t longest(const std::map<uint32_t, uint64_t>& bits) {
    uint64_t best = 0;
    for (const auto& [id, n] : bits) best = std::max(best, n);
    // For example, 64 bits gives 8 + 1 = 9 bytes and 65 bits gives 10. A kind with no bits gives
    // 0, and the id byte is added even when every item used report id 0.
    return best == 0 ? 0 : static_cast<size_t>((best + 7) / 8 + 1);
}

} // namespace

bool ParseReportDescriptor(const uint8_t* Data, size_t Size, HidReportLengths& Out) {
    if (Size > kMaxDescriptor) return false;
    Globals g;
    std::vector<Globals> stack;
    Totals t;
    size_t pos = 0;
    while (pos < Size) {
        uint8_t prefix = Data[pos++];
        // A long item has its data size in the next byte, then a tag, then the data. The whole
        // item is skipped once both bytes and the data are known to lie inside the descriptor.
        if (prefix == 0xFE) { // long item: its own size byte, then the tag
            if (pos + 2 > Size || pos + 2 + Data[pos] > Size) return false;
            pos += 2 + Data[pos];
            continue;
        }
        size_t n = prefix & 3;
        // Size code 3 means four data bytes, and the value is assembled little-endian.
        if (n == 3) n = 4;
        if (pos + n > Size) return false;
        uint32_t value = 0;
        for (size_t i = 0; i < n; ++i) value |= uint32_t(Data[pos + i]) << (8 * i);
        pos += n;
        uint8_t type = (prefix >> 2) & 3, tag = prefix >> 4;
        // Global tags: 7 Report Size, 8 Report ID, 9 Report Count, 10 Push, 11 Pop. A Pop with
        // nothing pushed is ignored.
        if (type == 1) {
            if (tag == 7) g.ReportSize = value;
            else if (tag == 9) g.ReportCount = value;
            else if (tag == 8) g.ReportId = value;
            else if (tag == 10) stack.push_back(g);
            else if (tag == 11 && !stack.empty()) {
                g = stack.back();
                stack.pop_back();
            }
        } else if (type == 0 && (tag == 8 || tag == 9 || tag == 11)) {
            // Main tags: 8 Input, 9 Output, 11 Feature. Other main items, such as collections, add
            // nothing.
            int kind = tag == 8 ? 0 : tag == 9 ? 1 : 2;
            uint64_t& bits = t.Bits[kind][g.ReportId];
            // Each factor is at most 2^32 - 1, so the product fits in 64 bits, and the running
            // total is checked against the cap after every addition.
            bits += uint64_t(g.ReportSize) * g.ReportCount;
            if (bits > kMaxBits) return false;
        }
    }
    Out.Input = longest(t.Bits[0]);
    Out.Output = longest(t.Bits[1]);
    Out.Feature = longest(t.Bits[2]);
    return true;
}

} // namespace irt
