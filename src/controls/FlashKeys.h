#pragma once
// The keys of the search picture: button geometry, selection, codes, the list
// of keys the user confirmed and the steps of the send flash. Plain C++; the
// key-button picture control draws them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/HotSpots.h"
#include "platform/ByteIO.h"

namespace irt {

struct TBtnCodeRec {
    int32_t GroupIndex = -1; // protocol library index; -1: the key has no code
    int32_t ValueCount = 0;
    std::array<int32_t, 8> Values{};
    bool operator==(const TBtnCodeRec&) const = default;
};

struct TABtnInfo {
    int32_t X = 0, Y = 0; // centre in control pixels
    bool Checked = false;
    std::string Name; // empty shows the 1-based key number
    int32_t KeyId = 0;
    TBtnCodeRec Code;
};

struct TPicCheckedKeyInfo {
    std::string Name;
    int32_t KeyId = 0;
    TBtnCodeRec Code;
};

// Results of LoadPictureFile.
enum : int32_t { PictureFileOk = 0, PictureFileMissing = -1, PictureFileBadKind = -2, PictureFileTooLarge = -3 };
enum : uint8_t { PictureKindJpeg = 0, PictureKindPng = 1, PictureKindBmp = 2 };
// Reads a picture file of at most MaxSize bytes into Buffer; Kind by extension.
int32_t LoadPictureFile(const std::string& FileName, int32_t MaxSize, Bytes& Buffer, int32_t& Size, uint8_t& Kind);

class FlashKeys {
public:
    static constexpr int32_t Columns = 4;
    static constexpr int32_t RowPitch = 38;
    static constexpr int32_t FirstRowY = 37;
    static constexpr int32_t DefaultHalfWidth = 34;
    static constexpr int32_t DefaultHalfHeight = 29;
    static constexpr int32_t FlashSteps = 6;

    std::vector<TABtnInfo> Keys;
    std::vector<TPicCheckedKeyInfo> CheckedList;
    int32_t SelectedIndex = -1;
    // Size of the button picture; 0 x 0 without one.
    int32_t ButtonWidth = 0, ButtonHeight = 0;

    static SpotPoint DefaultKeyPos(int32_t Index, int32_t ControlWidth);
    SpotRect ButtonRect(int32_t Index) const;
    // First button, in list order, whose rectangle holds the point (edges included); -1 none.
    int32_t KeyAt(int32_t X, int32_t Y) const;
    int32_t FitHeight() const;
    bool ValidKey(int32_t Index) const { return Index >= 0 && size_t(Index) < Keys.size(); }
    bool HasCode(int32_t Index) const { return ValidKey(Index) && Keys[size_t(Index)].Code.GroupIndex >= 0; }
    std::string Caption(int32_t Index) const;

    void AddKey(int32_t KeyId, SpotPoint Pos, std::string Name);
    // True when the selection changed (an index beyond the last key selects none).
    bool SelectKey(int32_t Index);
    void GetKeyCode(int32_t Index, TBtnCodeRec& Code) const;
    void SetKeyCode(int32_t Index, const TBtnCodeRec& Code);
    void ClearKeyCodes();
    bool GetKeyChecked(int32_t Index) const;
    // True when the flag changed.
    bool SetKeyChecked(int32_t Index, bool Value);
    int32_t FindKey(std::string_view Name) const;
    void AddCheckedKey();
    void RemoveCheckedKey();
    void UpdateCheckedFlags();
    void ClearCheckedKeys();

private:
    bool matchesChecked(const TABtnInfo& Key) const;
};

// The send flash: six growing sets of arcs round the selected key, one per tick.
class FlashSteps {
public:
    enum class Action { Stop, DrawArcs };
    bool Running() const { return running_; }
    int32_t Step() const { return step_; }
    void Start() {
        step_ = 0;
        running_ = true;
    }
    void Stop() {
        step_ = 0;
        running_ = false;
    }
    // One tick. DrawArcs gives the middle radius of the step's arcs; Stop ends the
    // flash (also when the selection went away, so the timer never runs idle).
    Action Tick(const FlashKeys& Keys, int32_t& Radius);
    static int32_t RadiusOf(int32_t Step);

private:
    bool running_ = false;
    int32_t step_ = 0;
};

} // namespace irt
