#pragma once
// Where the picture of a shipped remote puts each key, and the hot map that
// makes those places clickable: one rectangle per key, numbered as the main
// window numbers its key rows.

#include <cstdint>
#include <string>
#include <vector>

#include "codedata/HotMapFile.h"
#include "codedata/ModelFile.h"

namespace irt {

struct RemoteKeyPlace {
    int32_t KeyNumber = 0; // 1-based row of the key among the enabled keys; 0 for the shift key
    int32_t KeyId = -1;    // -1 for the shift key
    std::string Name;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0; // right and bottom excluded
    bool Shift = false;
    bool Macro = false; // drawn apart: it sends the steps the macro dialog sets
};

struct RemoteLayout {
    static constexpr int32_t Width = 180;
    static constexpr int32_t Columns = 4;
    static constexpr int32_t KeyWidth = 38;
    static constexpr int32_t KeyHeight = 22;
    static constexpr int32_t Gap = 4;
    static constexpr int32_t HeaderHeight = 40;
    static constexpr int32_t FooterHeight = 16;
    int32_t Height = 0;
    std::vector<RemoteKeyPlace> Keys;
};

// The places of the enabled keys of a model, row by row, four to a row; a model
// with two key sets gets a shift key after them.
RemoteLayout LayoutRemote(const TMyModelRecord& Model);
// One rectangle spot per place (the shift key as the shift toggle).
THotSpotRecords HotSpotsOfLayout(const RemoteLayout& Layout);
// "Model" + the model id in four upper-case hexadecimal digits + ".hmt".
std::string HotMapFileName(int32_t ModelId);

} // namespace irt
