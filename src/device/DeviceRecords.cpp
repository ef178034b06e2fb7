/*
 * Computes the 8-bit sums and seals of device records and writes the date stamp of the image
 * header. Every Verify/Set pair goes through verifySeal and setSeal with its record's seal
 * position, so the seal covers bytes [0, SealPos) and sits at SealPos. Bytes after the seal, such
 * as header bytes 29..31, are not covered.
 */
#include "device/DeviceRecords.h"

namespace irt {

namespace {

// For example, in a trailer bytes 0..14 are summed, 0xCC is added, and the result is compared with
// byte 15. A view holding exactly SealPos bytes fails.
bool verifySeal(std::span<const uint8_t> Record, size_t SealPos) {
    if (Record.size() <= SealPos) return false;
    return Record[SealPos] == DeviceSeal(Record.first(SealPos));
}

bool setSeal(std::span<uint8_t> Record, size_t SealPos) {
    if (Record.size() <= SealPos) return false;
    Record[SealPos] = DeviceSeal(Record.first(SealPos));
    return true;
}

} // namespace

uint8_t ByteSum(std::span<const uint8_t> Bytes) {
    uint8_t sum = 0;
    // The sum wraps modulo 256, so 0xF0 + 0x20 gives 0x10.
    for (uint8_t b : Bytes) sum = static_cast<uint8_t>(sum + b);
    return sum;
}

// An empty span gives a seal of 0xCC.
uint8_t DeviceSeal(std::span<const uint8_t> Bytes) { return static_cast<uint8_t>(0xCC + ByteSum(Bytes)); }

bool VerifyHeaderSum(std::span<const uint8_t> Header) { return verifySeal(Header, IrHeaderSealPos); }
bool SetHeaderSum(std::span<uint8_t> Header) { return setSeal(Header, IrHeaderSealPos); }
bool VerifyInfoBlockSum(std::span<const uint8_t> Block) { return verifySeal(Block, InfoBlockSealPos); }
bool SetInfoBlockSum(std::span<uint8_t> Block) { return setSeal(Block, InfoBlockSealPos); }
bool VerifyTrailerSum(std::span<const uint8_t> Trailer) { return verifySeal(Trailer, TrailerSealPos); }
bool SetTrailerSum(std::span<uint8_t> Trailer) { return setSeal(Trailer, TrailerSealPos); }

int32_t MemorySizeFromCode(uint8_t Code) {
    // Only bits 3..2 count. For example, code 0x04 selects 1, which is 2048 bytes, and 0x08 or
    // 0x0C selects 4096.
    switch ((Code >> 2) & 3) {
    case 0: return 1024;
    case 1: return 2048;
    default: return 4096;
    }
}

bool StampHeaderDate(std::span<uint8_t> Header, const std::tm& When) {
    if (Header.size() < IrHeaderDatePos + 4) return false;
    // The year is stored as an offset from 2000, cut to one byte. tm_mon counts from 0, hence the
    // + 1.
    Header[IrHeaderDatePos] = static_cast<uint8_t>(When.tm_year + 1900 - 2000);
    Header[IrHeaderDatePos + 1] = static_cast<uint8_t>(When.tm_mon + 1);
    Header[IrHeaderDatePos + 2] = static_cast<uint8_t>(When.tm_mday);
    Header[IrHeaderDatePos + 3] = static_cast<uint8_t>(When.tm_hour);
    return true;
}

bool StampHeaderDate(std::span<uint8_t> Header) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct instead of a shared static one.
    localtime_r(&now, &local);
    return StampHeaderDate(Header, local);
}

} // namespace irt
