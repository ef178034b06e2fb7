/*
 * Places a model's enabled keys on a fixed four-column grid under a header band, adds a shift key
 * for two-page models, and derives the picture height from the rows used. HotSpotsOfLayout copies
 * the same rectangles into hot-map spots, so the picture and its hot map share one geometry.
 */
#include "lib/RemoteLayout.h"

#include <cstdio>

#include "codedata/CodeSet.h"

namespace irt {

RemoteLayout LayoutRemote(const TMyModelRecord& Model) {
    RemoteLayout layout;
    auto place = [&](RemoteKeyPlace p) {
        // The side margin centres the grid: (180 - 4*38 - 3*4) / 2 = 8.
        const int32_t margin = (RemoteLayout::Width - RemoteLayout::Columns * RemoteLayout::KeyWidth -
                                (RemoteLayout::Columns - 1) * RemoteLayout::Gap) / 2;
        const int32_t n = int32_t(layout.Keys.size());
        // The place at index n = 5 lands in column 1, row 1: Left 8 + 42 = 50, Top 40 + 26 = 66.
        p.Left = margin + (n % RemoteLayout::Columns) * (RemoteLayout::KeyWidth + RemoteLayout::Gap);
        p.Top = RemoteLayout::HeaderHeight + (n / RemoteLayout::Columns) * (RemoteLayout::KeyHeight + RemoteLayout::Gap);
        p.Right = p.Left + RemoteLayout::KeyWidth;
        p.Bottom = p.Top + RemoteLayout::KeyHeight;
        layout.Keys.push_back(std::move(p));
    };
    int32_t number = 0;
    for (size_t i = 0; i < Model.KeyCount && i < Model.Keys.size(); ++i) {
        const TModelKey& k = Model.Keys[i];
        // Disabled keys take no number, so KeyNumber stays consecutive among the enabled keys.
        if (k.Disabled == 1) continue;
        RemoteKeyPlace p;
        p.KeyNumber = ++number;
        p.KeyId = k.KeyIndex - 1;
        p.Name = k.Name.str();
        p.Macro = k.KeyType == MacroKeyType;
        place(std::move(p));
    }
    // The shift place keeps KeyNumber 0 and KeyId -1 and always comes after the last key.
    if (Model.DoublePages) {
        RemoteKeyPlace p;
        p.Name = "SHIFT";
        p.Shift = true;
        place(std::move(p));
    }
    int32_t rows = int32_t((layout.Keys.size() + RemoteLayout::Columns - 1) / RemoteLayout::Columns);
    // The last row's trailing gap is dropped: nine places make 3 rows and a height of 40 + 78 - 4
    // + 16 = 130.
    layout.Height = RemoteLayout::HeaderHeight + rows * (RemoteLayout::KeyHeight + RemoteLayout::Gap) -
                    (rows > 0 ? RemoteLayout::Gap : 0) + RemoteLayout::FooterHeight;
    return layout;
}

THotSpotRecords HotSpotsOfLayout(const RemoteLayout& Layout) {
    THotSpotRecords spots;
    for (const auto& p : Layout.Keys) {
        THotSpotRecord s;
        s.Shape = THotSpotRecord::ShapeRectangle;
        s.Points = {p.Left, p.Top, p.Right, p.Bottom};
        s.KeyNumber = p.KeyNumber;
        s.Kind = p.Shift ? THotSpotRecord::KindShift : THotSpotRecord::KindKey;
        s.Hint = p.Name;
        spots.push_back(std::move(s));
    }
    return spots;
}

std::string HotMapFileName(int32_t ModelId) {
    char name[32];
    // Model id 26 gives "Model001A.hmt".
    std::snprintf(name, sizeof name, "Model%04X.hmt", unsigned(ModelId));
    return name;
}

} // namespace irt
