/*
 * Implements the clamping and hit-test rules of the device-page strip.
 */
#include "controls/DeviceTabLayout.h"

namespace irt {

int DeviceTabLayout::ClampActive(int Value, int PageCount) {
    if (PageCount <= 0) return -1;
    if (Value >= PageCount) return PageCount - 1;
    return Value < 0 ? 0 : Value;
}

int DeviceTabLayout::PageAtX(int X, int PageCount, bool ReadOnly) {
    if (ReadOnly || PageCount < 2) return -1;
    if (X <= 4 || X >= PageCount * ColumnWidth + 2) return -1;
    // e.g. X = 150 gives (150-4)/136 = 1, the second page; with 3 pages, clicks at 410 or beyond
    // give -1.
    return (X - 4) / ColumnWidth;
}

} // namespace irt
