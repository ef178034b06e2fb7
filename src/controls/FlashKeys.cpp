/*
 * Implements the key model of the search picture: picture-file loading, default button layout, hit
 * testing, per-key codes and confirmed flags, and the send-flash step counter. Keys holds each
 * button's centre and code. CheckedList keeps confirmed keys by name, and UpdateCheckedFlags
 * recomputes each key's Checked from that list by matching name and code. FlashSteps reads the
 * selection and code of a FlashKeys on every tick, so losing either one stops the flash.
 */
#include "controls/FlashKeys.h"

#include <algorithm>
#include <filesystem>

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"

namespace irt {

int32_t LoadPictureFile(const std::string& FileName, int32_t MaxSize, Bytes& Buffer, int32_t& Size, uint8_t& Kind) {
    // Size is reset first so every failure reports 0. Buffer and Kind can still be changed by a
    // failing call.
    Size = 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(FileName, ec)) return PictureFileMissing;
    // The extension is compared uppercased, so .jpg and .Jpg both match.
    std::string ext = ToUpperAscii(std::filesystem::path(FileName).extension().string());
    if (ext == ".JPG" || ext == ".JPEG")
        Kind = PictureKindJpeg;
    else if (ext == ".PNG")
        Kind = PictureKindPng;
    else if (ext == ".BMP")
        Kind = PictureKindBmp;
    else
        return PictureFileBadKind;
    auto length = std::filesystem::file_size(FileName, ec);
    // A negative limit or a failed size query also reports too large.
    if (ec || MaxSize < 0 || length > uintmax_t(MaxSize)) return PictureFileTooLarge;
    // The read is capped at MaxSize as well, in case the file changed after the size check.
    if (!ReadWholeFile(FileName, Buffer, size_t(MaxSize))) return PictureFileTooLarge;
    Size = int32_t(Buffer.size());
    return PictureFileOk;
}

SpotPoint FlashKeys::DefaultKeyPos(int32_t Index, int32_t ControlWidth) {
    // Column width is the control width less 5 pixels on each side, split four ways; e.g. width
    // 410 gives c = 100, so key 5 sits at x = 5+100+50 = 155, y = 37+38 = 75.
    int32_t c = (ControlWidth - 10) / Columns;
    return {5 + c * (Index % Columns) + c / 2, FirstRowY + RowPitch * (Index / Columns)};
}

SpotRect FlashKeys::ButtonRect(int32_t Index) const {
    if (!ValidKey(Index)) return {};
    const TABtnInfo& k = Keys[size_t(Index)];
    // With a button picture, the rectangle is that picture's size centred on the key; otherwise it
    // is the default 68 x 58 box.
    if (ButtonWidth > 0 && ButtonHeight > 0) {
        int32_t l = k.X - ButtonWidth / 2, t = k.Y - ButtonHeight / 2;
        return {l, t, l + ButtonWidth, t + ButtonHeight};
    }
    return {k.X - DefaultHalfWidth, k.Y - DefaultHalfHeight, k.X + DefaultHalfWidth, k.Y + DefaultHalfHeight};
}

int32_t FlashKeys::KeyAt(int32_t X, int32_t Y) const {
    for (int32_t i = 0; i < int32_t(Keys.size()); ++i) {
        SpotRect r = ButtonRect(i);
        if (r.Left <= X && X <= r.Right && r.Top <= Y && Y <= r.Bottom) return i;
    }
    return -1;
}

int32_t FlashKeys::FitHeight() const {
    // Rounds up to whole rows; e.g. 5 keys give 2 rows and 2*38+37 = 113 pixels.
    int32_t rows = int32_t((Keys.size() + Columns - 1) / Columns);
    return rows * RowPitch + FirstRowY;
}

std::string FlashKeys::Caption(int32_t Index) const {
    if (!ValidKey(Index)) return {};
    const std::string& name = Keys[size_t(Index)].Name;
    // e.g. an unnamed key 0 shows "1".
    return name.empty() ? std::to_string(Index + 1) : name;
}

void FlashKeys::AddKey(int32_t KeyId, SpotPoint Pos, std::string Name) {
    TABtnInfo k;
    k.X = Pos.X;
    k.Y = Pos.Y;
    k.KeyId = KeyId;
    k.Name = std::move(Name);
    Keys.push_back(std::move(k));
}

bool FlashKeys::SelectKey(int32_t Index) {
    if (Index == SelectedIndex) return false;
    // Negative indexes are stored as given; indexes past the end become -1.
    SelectedIndex = Index >= int32_t(Keys.size()) ? -1 : Index;
    return true;
}

void FlashKeys::GetKeyCode(int32_t Index, TBtnCodeRec& Code) const {
    // For an invalid index only GroupIndex is set to -1, marking no code, and Code's other fields
    // are left alone.
    if (ValidKey(Index))
        Code = Keys[size_t(Index)].Code;
    else
        Code.GroupIndex = -1;
}

void FlashKeys::SetKeyCode(int32_t Index, const TBtnCodeRec& Code) {
    if (ValidKey(Index)) Keys[size_t(Index)].Code = Code;
}

void FlashKeys::ClearKeyCodes() {
    // Only GroupIndex is reset: the values stay, but HasCode becomes false for every key.
    for (auto& k : Keys) k.Code.GroupIndex = -1;
}

bool FlashKeys::GetKeyChecked(int32_t Index) const { return ValidKey(Index) && Keys[size_t(Index)].Checked; }

bool FlashKeys::SetKeyChecked(int32_t Index, bool Value) {
    if (!ValidKey(Index) || Keys[size_t(Index)].Checked == Value) return false;
    Keys[size_t(Index)].Checked = Value;
    return true;
}

int32_t FlashKeys::FindKey(std::string_view Name) const {
    // ASCII match that ignores case; the first match wins.
    for (size_t i = 0; i < Keys.size(); ++i)
        if (EqualsNoCaseAscii(Keys[i].Name, Name)) return int32_t(i);
    return -1;
}

void FlashKeys::AddCheckedKey() {
    if (!ValidKey(SelectedIndex)) return;
    const TABtnInfo& k = Keys[size_t(SelectedIndex)];
    // Names stay unique in the list regardless of case, so a second key with the same name is not
    // added. The code stored is the key's code at this moment.
    for (const auto& e : CheckedList)
        if (EqualsNoCaseAscii(e.Name, k.Name)) return;
    CheckedList.push_back({k.Name, k.KeyId, k.Code});
}

void FlashKeys::RemoveCheckedKey() {
    if (!ValidKey(SelectedIndex)) return;
    const std::string& name = Keys[size_t(SelectedIndex)].Name;
    auto it = std::find_if(CheckedList.begin(), CheckedList.end(),
                           [&](const auto& e) { return EqualsNoCaseAscii(e.Name, name); });
    // Only the first matching entry is removed.
    if (it != CheckedList.end()) CheckedList.erase(it);
}

bool FlashKeys::matchesChecked(const TABtnInfo& Key) const {
    for (const auto& e : CheckedList) {
        // The first entry with the same name and group decides; if its values differ, later
        // entries are not tried.
        if (!EqualsNoCaseAscii(e.Name, Key.Name) || e.Code.GroupIndex != Key.Code.GroupIndex) continue;
        // ValueCount is clamped into 0..8 so the comparison stays inside the arrays; e.g. a count
        // of 3 compares the first three values, and a count of 0 always matches.
        int32_t n = std::clamp<int32_t>(Key.Code.ValueCount, 0, int32_t(Key.Code.Values.size()));
        return std::equal(Key.Code.Values.begin(), Key.Code.Values.begin() + n, e.Code.Values.begin());
    }
    return false;
}

void FlashKeys::UpdateCheckedFlags() {
    for (auto& k : Keys) k.Checked = matchesChecked(k);
}

void FlashKeys::ClearCheckedKeys() {
    CheckedList.clear();
    for (auto& k : Keys) k.Checked = false;
}

int32_t FlashSteps::RadiusOf(int32_t Step) {
    // Radius grows by step: 2, 4, 8, 12, 16 and 20 for steps 0 through 5.
    static constexpr int32_t Radii[FlashKeys::FlashSteps] = {2, 4, 8, 12, 16, 20};
    return Radii[std::clamp<int32_t>(Step, 0, FlashKeys::FlashSteps - 1)];
}

FlashSteps::Action FlashSteps::Tick(const FlashKeys& Keys, int32_t& Radius) {
    int32_t sel = Keys.SelectedIndex;
    // Stops after six drawing ticks, or as soon as the selected key is gone or has no code.
    if (!Keys.ValidKey(sel) || !Keys.HasCode(sel) || step_ >= FlashKeys::FlashSteps) {
        Stop();
        return Action::Stop;
    }
    // The step is used and then advanced, so the first tick gives radius 2.
    Radius = RadiusOf(step_++);
    return Action::DrawArcs;
}

} // namespace irt
