/*
 * Checks the audio path that programs a remote through sound. A bit list becomes a stereo 16-bit
 * 44100 Hz WAV, with each bit drawn as one sine period. Packets are laid out as bits, and a whole
 * image becomes the sequence of programming packets. A null output plays a WAV back. readFrames
 * decodes bits the same way the tests expect the remote to, so every packet check goes through it.
 */
#include <gtest/gtest.h>

#include "device/AudioOutput.h"
#include "device/AudioSignal.h"
#include "device/WavEncoder.h"

using namespace irt;

namespace {

// Little-endian 32-bit read.
uint32_t u32At(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

struct Frame {
    size_t leadZeros = 0;
    Bytes bytes;
};

// Reads the packets back the way the remote hears them: a run of zero bits, the
// start bit 1, then bytes least significant bit first; the first byte tells the length.
std::vector<Frame> readFrames(const TAudioLogc& bits, size_t* trailingZeros = nullptr) {
    std::vector<Frame> out;
    size_t i = 0;
    while (i < bits.size()) {
        Frame f;
        while (i < bits.size() && bits[i] == 0) ++i, ++f.leadZeros;
        if (i == bits.size()) {
            if (trailingZeros) *trailingZeros = f.leadZeros;
            break;
        }
        ++i; // the start bit 1 (its 0 is the last of the zero run)
        f.leadZeros -= 1;
        auto byteAt = [&](size_t k) {
            uint8_t v = 0;
            for (int b = 0; b < 8; ++b) v |= bits.at(i + 8 * k + b) << b;
            return v;
        };
        uint8_t first = byteAt(0);
        // A first byte of 0xAA means the second byte holds the length. 0xBB packets are 7 bytes
        // long and all others are 6.
        size_t len = first == 0xAA ? byteAt(1) : first == 0xBB ? 7 : 6;
        for (size_t k = 0; k < len; ++k) f.bytes.push_back(byteAt(k));
        i += 8 * len;
        out.push_back(f);
    }
    return out;
}

} // namespace

TEST(WavEncoder, OneZeroBitGivesThe90ByteImage) {
    Bytes wav;
    TAUDIO_Encoder::Encode({0}, wav, 2);
    // One 0 bit is 8 stereo samples of 4 bytes, so 32 data bytes follow a 58-byte header. The RIFF
    // size is 90-8 = 82, and the byte rate is 44100*4 = 176400.
    ASSERT_EQ(wav.size(), 90u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(u32At(wav, 4), 82u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32At(wav, 16), 18u);
    EXPECT_EQ(u32At(wav, 24), 44100u);
    EXPECT_EQ(u32At(wav, 28), 176400u);
    EXPECT_EQ(wav[32], 4);
    EXPECT_EQ(wav[34], 16);
    EXPECT_EQ(std::string(wav.begin() + 38, wav.begin() + 42), "fact");
    EXPECT_EQ(u32At(wav, 46), 8u);
    EXPECT_EQ(std::string(wav.begin() + 50, wav.begin() + 54), "data");
    EXPECT_EQ(u32At(wav, 54), 32u);
    // Both channels carry the same sample.
    EXPECT_EQ(wav[58], wav[60]);
    EXPECT_EQ(static_cast<int16_t>(wav[58] | wav[59] << 8), 12437);
}

TEST(WavEncoder, BitShapesAreOneSinePeriod) {
    EXPECT_EQ(TAUDIO_Encoder::BitShape(0),
              (std::vector<int16_t>{12437, 30026, 30026, 12437, -12437, -30026, -30026, -12437}));
    EXPECT_EQ(TAUDIO_Encoder::BitShape(1),
              (std::vector<int16_t>{6340, 18056, 27022, 31875, 31875, 27022, 18056, 6340, -6340, -18056, -27022,
                                    -31875, -31875, -27022, -18056, -6340}));
}

TEST(WavEncoder, LengthInMilliseconds) {
    Bytes wav;
    TAUDIO_Encoder::Encode(TAudioLogc(44100 / 8, 0), wav, 2); // 5512 periods of 8 samples
    // 5512*8 = 44096 samples, which is 999.9 ms and is cut down to 999. A 20-byte buffer is too
    // short to have a length and gives 0.
    EXPECT_EQ(WavLengthMs(wav), 999u);
    EXPECT_EQ(WavLengthMs(Bytes(20, 0)), 0u);
}

TEST(AudioSignal, PacketsAsTheRemoteReadsThem) {
    TAudioSignal s;
    s.AddModelFrame(0x1234);
    auto f = readFrames(s.Bits());
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].leadZeros, 101u);
    // The model id 0x1234 is sent high byte first in bytes 4 and 5.
    EXPECT_EQ(f[0].bytes, (Bytes{0xBB, 0x07, 0x08, 0x00, 0x12, 0x34, 0x10}));

    TAudioSignal d;
    d.AddFrame(0x1234, Bytes(16, 0x01));
    auto g = readFrames(d.Bits());
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].bytes.size(), 21u);
    EXPECT_EQ(g[0].bytes[1], 0x15);
    EXPECT_EQ(g[0].bytes[2], 0x34);
    EXPECT_EQ(g[0].bytes[3], 0x12);
    // A data packet is 0xAA, its length 21 (16 data bytes plus 5), the address low byte first, the
    // data, and a last byte that is the sum of all the bytes before it modulo 256.
    EXPECT_EQ(g[0].bytes[20], static_cast<uint8_t>(0xAA + 0x15 + 0x34 + 0x12 + 16));

    TAudioSignal e;
    e.AddFrame(16, {});
    e.AddDataFrames(16, 0, Bytes(4, 1));
    // A frame with no data adds no bits, and neither do data frames built from a zero count.
    EXPECT_TRUE(e.Bits().empty());
}

TEST(AudioSignal, WholeProgrammingOfA40ByteImage) {
    Bytes image(40);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
    TAudioLogc bits;
    ASSERT_TRUE(BuildAudioProgramBits(image, 0x0101, bits));
    size_t tail = 0;
    auto f = readFrames(bits, &tail);
    ASSERT_EQ(f.size(), 7u);
    // A 0x55 first byte falls to the 6-byte case in readFrames.
    EXPECT_EQ(f[0].bytes, (Bytes{0x55, 0xAA, 0x77, 0x88, 0x00, 0x00}));
    EXPECT_EQ(f[0].leadZeros, 100u);
    EXPECT_EQ(f[1].bytes[0], 0xBB);
    struct Expect {
        uint16_t addr;
        size_t len;
        size_t from;
    } frames[] = {{16, 16, 0}, {32, 16, 16}, {48, 8, 32}};
    for (size_t k = 0; k < 3; ++k) {
        const Bytes& b = f[2 + k].bytes;
        EXPECT_EQ(b[2] | b[3] << 8, frames[k].addr);
        EXPECT_EQ(b.size(), frames[k].len + 5);
        EXPECT_EQ(Bytes(b.begin() + 4, b.end() - 1),
                  Bytes(image.begin() + frames[k].from, image.begin() + frames[k].from + frames[k].len));
    }
    uint16_t sum = AudioImageSum(image);
    uint16_t inv = static_cast<uint16_t>(~sum);
    const Bytes& size = f[5].bytes;
    // 56 is 16+40, the address just past the image, followed by the sum and its complement, each
    // low byte first.
    EXPECT_EQ(Bytes(size.begin() + 2, size.end() - 1),
              (Bytes{0x02, 0x00, 56, 0, static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8),
                     static_cast<uint8_t>(inv), static_cast<uint8_t>(inv >> 8)}));
    EXPECT_EQ(f[6].bytes, (Bytes{0xBE, 0x06, 0xFF, 0xFF, 0xAA, 0x6C}));
    EXPECT_EQ(f[6].leadZeros, 101u);
    // The signal ends with a run of 100 zero bits after the last packet.
    EXPECT_EQ(tail, 100u);
}

TEST(AudioSignal, ImageBeyondTheAddressRangeIsRefused) {
    TAudioLogc bits{1};
    // 0xFFF0 bytes placed from address 16 pass 0xFFFF. The build is refused and leaves bits as
    // they were.
    EXPECT_FALSE(BuildAudioProgramBits(Bytes(0xFFF0, 0), 1, bits));
    EXPECT_EQ(bits, TAudioLogc{1});
}

TEST(AudioOutput, NullOutputKeepsWhatItPlays) {
    Bytes wav;
    TAUDIO_Encoder::Encode({1, 0, 1}, wav, 2);
    NullAudioOutput out;
    TPlayError err;
    uint32_t pos = 0;
    EXPECT_TRUE(out.Play(wav, [&](uint32_t ms) { pos = ms; return true; }, err));
    EXPECT_EQ(out.LastPlayed(), wav);
    // The reported position ends at the WAV's full length.
    EXPECT_EQ(pos, WavLengthMs(wav));
}
