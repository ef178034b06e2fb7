#pragma once
// Geometry and page rules of the device-page strip, without a screen.

#include <cstdint>

namespace irt {

struct DeviceTabLayout {
    static constexpr int ColumnWidth = 136;
    static constexpr int HeaderBottomNormal = 26;
    static constexpr int HeaderBottomReadOnly = 21;
    static constexpr int EditTop = 27;
    static constexpr int EditWidth = 134;
    static constexpr int EditHeight = 15;

    // Left edge of column i (the first starts at x = 1).
    static int ColumnLeft(int Index) { return 1 + ColumnWidth * Index; }
    static int EditLeft(int Index) { return ColumnWidth * Index + 2; }
    static int HeaderBottom(bool ReadOnly) { return ReadOnly ? HeaderBottomReadOnly : HeaderBottomNormal; }
    // Top of the tab of a page.
    static int TabTop(bool Active, bool ReadOnly) { return ReadOnly ? 1 : (Active ? 2 : 6); }
    // Row height from the height of a line of text.
    static int RowHeight(int TextHeight) { return TextHeight + 6; }

    // The page a written active-page value selects: clamped into the pages, -1 without pages.
    static int ClampActive(int Value, int PageCount);
    // The page a click on the strip itself at X selects; -1 when it selects none
    // (read-only, fewer than two pages, outside the columns).
    static int PageAtX(int X, int PageCount, bool ReadOnly);
};

} // namespace irt
