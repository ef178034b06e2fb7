#pragma once
// Colour schemes of the waveform view ("Binn\ColorItems.clr"): a header naming
// the scheme in use and any number of schemes of 19 colours each.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteIO.h"

namespace irt {

constexpr size_t WaveColorCount = 19;

struct TIR_ColorHeader {
    static constexpr size_t Size = 72;
    int32_t Reserved = 0;
    std::string Author;  // ShortString[35]
    double Created = 0;  // days since 30 December 1899
    std::string Creator; // ShortString[17]
    uint16_t ItemCount = 0;
    uint16_t CurrentItem = 0;
    bool operator==(const TIR_ColorHeader&) const = default;
};

struct TIR_ColorItem {
    static constexpr size_t Size = 100;
    std::string Name; // ShortString[19]
    std::array<uint32_t, WaveColorCount> Colors{}; // 0x00BBGGRR
    int32_t Reserved = 0;
    bool operator==(const TIR_ColorItem&) const = default;
};
using TIR_ColorItems = std::vector<TIR_ColorItem>;

// The file below the program folder (the user's copy is read first).
inline constexpr const char* ColorItemsFileName = "Binn\\ColorItems.clr";
constexpr size_t MaxColorItemsFileSize = TIR_ColorHeader::Size + 65535 * TIR_ColorItem::Size;

// The built-in scheme "Default" and the header of a file holding only it.
TIR_ColorItem DefaultColorItem();
TIR_ColorHeader DefaultColorHeader();

// False for data that is not a whole scheme file: a short header, a text length
// beyond its field, fewer schemes than the header counts.
bool ParseColorItems(const Bytes& File, TIR_ColorHeader& Header, TIR_ColorItems& Items);
// The header with ItemCount replaced by the number of Items, then the schemes.
Bytes WriteColorItems(const TIR_ColorHeader& Header, const TIR_ColorItems& Items);

// Reads the scheme file. When there is none, the built-in file is written to the
// user's folder (when it can be) and its contents returned; result True then.
// A damaged file gives the built-in contents without touching the file.
bool LoadColorItems(TIR_ColorHeader& Header, TIR_ColorItems& Items);
bool SaveColorItems(const TIR_ColorHeader& Header, const TIR_ColorItems& Items);
// The scheme in use; the built-in scheme when the header names none.
TIR_ColorItem GetCurrentColorItem();
// The scheme at Index, or the built-in scheme for an index beyond the list.
TIR_ColorItem ColorItemAt(const TIR_ColorItems& Items, size_t Index);

} // namespace irt
