#pragma once
// What the waveform view shows, and how time maps to pixels: the levels and
// labelled spans of a pulse train, the zoom level and scroll offset, the two
// measuring lines and the ruler labels. Plain C++; the view paints from it.

#include <array>
#include <cstdint>
#include <string>

#include "protocol/IrTypes.h"

namespace irt {

// The time of one 50-pixel ruler division, in 0.1 us, by zoom level.
inline constexpr std::array<int32_t, 39> WaveZoomTable = {
    50,    75,    100,   125,   250,   500,   750,    800,    850,    900,    950,    1000,   1100,
    1200,  1300,  1400,  1500,  2000,  2500,  3000,   3500,   4000,   4500,   5000,   7500,   10000,
    20000, 30000, 40000, 50000, 60000, 70000, 80000,  90000,  100000, 200000, 300000, 400000, 500000};
constexpr int32_t WaveMaxZoomLevel = 38;
constexpr int32_t WaveDivisionPixels = 50;
// Pixels between the control's left edge and time 0 at position 0.
constexpr int32_t WaveLeftInset = 4;

class WaveModel {
public:
    UserStrArray Levels;  // 0.1 us, marks positive
    TWaveSpitList Spans;
    int64_t TotalTime = 0; // 0.1 us
    int32_t Position = 0;  // scroll offset, pixels
    int32_t ZoomLevel = 0;
    double Scale = 1.0;    // pixels per 0.1 us
    int32_t TimeA = 1000, TimeB = 20000;
    int32_t Highlighted = -1;
    // The protocol the train shows.
    int32_t Number = 0;
    std::string PID, Name; // 8-bit text
    int32_t Carrier = -1;  // Hz; -1 none

    // Duration in microseconds, sign = mark or space.
    void AddLevel(int64_t DurationUs);
    void AddLevelTenths(int32_t Tenths);
    void AddSpan(int32_t First, int32_t Last, int64_t Value, std::string_view Name, uint8_t BitCount,
                 uint8_t Number, uint8_t Kind);
    void ClearWave();
    // False (nothing changed) for the current level or one beyond the table.
    bool SetZoomLevel(int32_t Level);
    // Zooms keeping the time under pixel X in place.
    void ZoomAt(int32_t Level, int32_t X);

    int32_t PixelToTime(int32_t X) const;
    // Pixel of a time from the train's start, and its x on screen.
    int32_t TimeToPixel(int64_t T) const;
    int32_t ScreenX(int64_t T) const { return TimeToPixel(T) + WaveLeftInset - Position; }
    int32_t LevelAtTime(int64_t T) const;
    int64_t SnapToEdge(int64_t T) const;
    // Cumulative end time of level i.
    int64_t LevelEnd(size_t i) const;

    // Label of ruler division k at a zoom level ("0", "7.5us", "5ms", ...).
    static std::string RulerLabel(int64_t Division, int32_t Level);
    static std::string DurationText(int64_t Tenths);
    static int32_t ScrollMax(int32_t Level);
    // The element values of the first pass through the elements, in hexadecimal.
    std::string CodeValuesText() const;

private:
    std::vector<int64_t> ends_; // cumulative ends, kept with Levels
};

} // namespace irt
