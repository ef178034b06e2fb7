/*
 * Builds a 16-bit PCM WAV image in memory. Create writes a 58-byte header with zero sizes, and
 * Encode appends one sine period per bit to every channel. Finish then patches the sizes from the
 * bytes after the header, so Finish must run last.
 */
#include "device/WavEncoder.h"

#include <cmath>
#include <numbers>

namespace irt {

namespace {

std::vector<int16_t> sinePeriod(int n) {
    std::vector<int16_t> out(n);
    for (int k = 0; k < n; ++k) {
        // Each sample sits at the middle of one of n equal slices of the period, so no sample
        // falls on a zero crossing.
        long double x = std::numbers::pi_v<long double> * (2 * k + 1) / n;
        // Cut toward zero: the remotes were tuned to these exact sample values.
        out[k] = static_cast<int16_t>(std::trunc(32500.0L * std::sin(x)));
    }
    return out;
}

} // namespace

void TWavOutFile::Create(Bytes& Stream, uint32_t SampleRate, uint16_t BitsPerSample, uint16_t Channels) {
    Stream.clear();
    ByteWriter w(Stream);
    // For example, 16 bits on 2 channels gives (32 + 4) / 8 = 4 bytes per frame.
    uint16_t align = static_cast<uint16_t>((BitsPerSample * Channels + 4) / 8);
    w.bytes("RIFF", 4);
    w.u32(0);
    w.bytes("WAVEfmt ", 8);
    w.u32(18);
    w.u16(1);
    w.u16(Channels);
    w.u32(SampleRate);
    w.u32(SampleRate * align);
    w.u16(align);
    w.u16(BitsPerSample);
    w.u16(0);
    w.bytes("fact", 4);
    w.u32(4);
    w.u32(0);
    w.bytes("data", 4);
    w.u32(0);
}

void TWavOutFile::Finish(Bytes& Stream, uint16_t Channels) {
    uint32_t data = static_cast<uint32_t>(Stream.size() - HeaderSize);
    ByteWriter w(Stream);
    // The offsets follow Create's layout. The RIFF size at 4 counts everything after the first 8
    // bytes. The fact frame count at 46 assumes 16-bit samples. The data size sits at 54.
    w.patchU32(4, data + 50);
    w.patchU32(46, data / (2u * Channels));
    w.patchU32(54, data);
}

const std::vector<int16_t>& TAUDIO_Encoder::BitShape(uint8_t Bit) {
    // At 44,100 Hz the 8-sample period is 5,512.5 Hz and the 16-sample one is 2,756.25 Hz. Both
    // are built once, on first use.
    static const std::vector<int16_t> zero = sinePeriod(8);
    static const std::vector<int16_t> one = sinePeriod(16);
    return Bit ? one : zero;
}

void TAUDIO_Encoder::Encode(const TAudioLogc& Bits, Bytes& Stream, uint16_t Channels) {
    TWavOutFile::Create(Stream, SampleRate, 16, Channels);
    size_t samples = 0;
    for (uint8_t b : Bits) samples += BitShape(b).size();
    // Reserving the exact final size keeps the stream from reallocating while samples are
    // appended.
    Stream.reserve(TWavOutFile::HeaderSize + samples * 2 * Channels);
    ByteWriter w(Stream);
    for (uint8_t b : Bits) {
        for (int16_t s : BitShape(b)) {
            for (uint16_t c = 0; c < Channels; ++c) w.i16(s);
        }
    }
    TWavOutFile::Finish(Stream, Channels);
}

} // namespace irt
