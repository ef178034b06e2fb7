#pragma once
// The audio programming signal of IR-family remotes with an audio input: the
// memory image as framed packets of bits, each packet behind a run of zero bits
// and the start bits 0 1, bytes least significant bit first.

#include <cstdint>

#include "device/WavEncoder.h"
#include "platform/ByteIO.h"

namespace irt {

class TAudioSignal {
public:
    const TAudioLogc& Bits() const { return bits_; }

    void AddZeros(size_t n);
    void AddStart();
    void AddByte(uint8_t b);

    void AddPreamble();
    void AddModelFrame(uint16_t ModelId);
    void AddTrailer();
    // One data frame for Address; nothing for an empty payload.
    void AddFrame(uint16_t Address, const Bytes& Payload);
    // Data cut into frames of ChunkSize bytes, the address advancing with each.
    void AddDataFrames(uint16_t Address, size_t ChunkSize, const Bytes& Data);
    // The frame at address 2 that tells the remote where the image ends and its sum.
    void AddSizeFrame(uint16_t EndAddress, uint16_t Sum);

private:
    void addBytes(const Bytes& b);
    TAudioLogc bits_;
};

// The whole signal of one programming: preamble, model frame, the image in 16-byte
// frames from remote address 16, the size frame and the trailer. The image lies in
// the remote's memory at image offset + 16. False (Out untouched) for an image
// the 16-bit addresses cannot reach.
bool BuildAudioProgramBits(const Bytes& Image, uint16_t ModelId, TAudioLogc& Out);

// 16-bit wrapping sum of the image bytes from offset 32 to the end.
uint16_t AudioImageSum(const Bytes& Image);

} // namespace irt
