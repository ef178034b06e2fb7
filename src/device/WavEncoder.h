#pragma once
// Turns a list of bits into a WAV image in memory: each bit is one full sine
// period on every channel, a short one for 0 and a long one for 1.

#include <cstdint>
#include <vector>

#include "platform/ByteIO.h"

namespace irt {

// One byte per bit, 0 or 1, in sending order.
using TAudioLogc = std::vector<uint8_t>;

// The 58-byte header of a 16-bit PCM WAV image with a "fact" chunk.
class TWavOutFile {
public:
    static constexpr size_t HeaderSize = 58;
    // Writes the header with zero sizes at the start of Stream.
    static void Create(Bytes& Stream, uint32_t SampleRate, uint16_t BitsPerSample, uint16_t Channels);
    // Fills in the RIFF size, the frame count and the data size from what follows
    // the header.
    static void Finish(Bytes& Stream, uint16_t Channels);
};

class TAUDIO_Encoder {
public:
    static constexpr uint32_t SampleRate = 44100;
    // Stream becomes the WAV image of Bits at 44,100 Hz, 16 bits, Channels alike.
    static void Encode(const TAudioLogc& Bits, Bytes& Stream, uint16_t Channels);
    // The samples of one bit's period (8 for a 0, 16 for a 1).
    static const std::vector<int16_t>& BitShape(uint8_t Bit);
};

} // namespace irt
