#pragma once
// The fixed-size records of the remote's memory and their seals: the 32-byte
// image header of the IR family, the 47-byte info block and the 16-byte trailer
// (device header) of the USB family; the memory size behind the size code; the
// date stamp of the image header.
//
// Every seal byte is 0xCC plus the 8-bit sum of the record's bytes before it.
// The routines take a view of the record; a view shorter than the record is
// never read or written past its end (verification fails, sealing does nothing
// and returns false).

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>

namespace irt {

inline constexpr size_t IrHeaderSize = 32;
inline constexpr size_t IrHeaderSealPos = 28;
inline constexpr size_t InfoBlockSize = 47;
inline constexpr size_t InfoBlockSealPos = 45;
inline constexpr size_t TrailerSize = 16;
inline constexpr size_t TrailerSealPos = 15;
// Bytes 20..23 of the IR image header: year - 2000, month, day, hour.
inline constexpr size_t IrHeaderDatePos = 20;

// The 8-bit sum of the bytes, as the images and frames carry it.
uint8_t ByteSum(std::span<const uint8_t> Bytes);
// 0xCC plus the 8-bit sum of the bytes.
uint8_t DeviceSeal(std::span<const uint8_t> Bytes);

bool VerifyHeaderSum(std::span<const uint8_t> Header);
bool SetHeaderSum(std::span<uint8_t> Header);
bool VerifyInfoBlockSum(std::span<const uint8_t> Block);
bool SetInfoBlockSum(std::span<uint8_t> Block);
bool VerifyTrailerSum(std::span<const uint8_t> Trailer);
bool SetTrailerSum(std::span<uint8_t> Trailer);

// Bits 3..2 of the size code: 0 = 1024, 1 = 2048, 2 or 3 = 4096 bytes.
int32_t MemorySizeFromCode(uint8_t Code);

// Writes the date of the local clock into header bytes 20..23.
bool StampHeaderDate(std::span<uint8_t> Header);
// The same with a given broken-down local time (tm_year counts from 1900).
bool StampHeaderDate(std::span<uint8_t> Header, const std::tm& When);

} // namespace irt
