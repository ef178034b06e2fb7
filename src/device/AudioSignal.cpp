/*
 * Builds the bit sequence of an audio programming run. Each frame is a list of bytes ending in its
 * ByteSum, and it is sent after a run of zero bits and the start pair 0 1, with every byte least
 * significant bit first. BuildAudioProgramBits adds the preamble, model frame, image frames, size
 * frame and trailer, strictly in that order, to one TAudioSignal and then copies its bits out.
 */
#include "device/AudioSignal.h"

#include <algorithm>

#include "device/DeviceRecords.h"

namespace irt {

void TAudioSignal::AddZeros(size_t n) { bits_.insert(bits_.end(), n, 0); }

void TAudioSignal::AddStart() {
    bits_.push_back(0);
    bits_.push_back(1);
}

void TAudioSignal::AddByte(uint8_t b) {
    // Least significant bit first: 0x55 becomes 1,0,1,0,1,0,1,0.
    for (int i = 0; i < 8; ++i) bits_.push_back((b >> i) & 1);
}

void TAudioSignal::addBytes(const Bytes& b) {
    for (uint8_t v : b) AddByte(v);
}

void TAudioSignal::AddPreamble() {
    AddZeros(100);
    AddStart();
    addBytes({0x55, 0xAA, 0x77, 0x88, 0x00, 0x00});
}

void TAudioSignal::AddModelFrame(uint16_t ModelId) {
    // The model id goes high byte first, and the appended sum covers the six bytes before it.
    Bytes f{0xBB, 0x07, 0x08, 0x00, static_cast<uint8_t>(ModelId >> 8), static_cast<uint8_t>(ModelId)};
    f.push_back(ByteSum(f));
    AddZeros(101);
    AddStart();
    addBytes(f);
}

void TAudioSignal::AddTrailer() {
    AddZeros(101);
    AddStart();
    addBytes({0xBE, 0x06, 0xFF, 0xFF, 0xAA, 0x6C});
    AddZeros(100);
}

void TAudioSignal::AddFrame(uint16_t Address, const Bytes& Payload) {
    if (Payload.empty()) return;
    // The length byte counts the payload plus 5: the four header bytes and the sum byte. A 16-byte
    // chunk therefore gives 21. The address goes low byte first.
    Bytes f{0xAA, static_cast<uint8_t>(Payload.size() + 5), static_cast<uint8_t>(Address),
            static_cast<uint8_t>(Address >> 8)};
    f.insert(f.end(), Payload.begin(), Payload.end());
    f.push_back(ByteSum(f));
    AddZeros(100);
    AddStart();
    addBytes(f);
}

void TAudioSignal::AddDataFrames(uint16_t Address, size_t ChunkSize, const Bytes& Data) {
    if (Data.empty() || ChunkSize == 0) return;
    for (size_t at = 0; at < Data.size(); at += ChunkSize) {
        size_t n = std::min(ChunkSize, Data.size() - at);
        // The address wraps at 16 bits. BuildAudioProgramBits limits the image size so that its
        // addresses stay below that.
        AddFrame(static_cast<uint16_t>(Address + at), Bytes(Data.begin() + at, Data.begin() + at + n));
    }
}

void TAudioSignal::AddSizeFrame(uint16_t EndAddress, uint16_t Sum) {
    // The end address, the sum and its bitwise complement are each sent low byte first.
    uint16_t inv = static_cast<uint16_t>(~Sum);
    AddFrame(2, {static_cast<uint8_t>(EndAddress), static_cast<uint8_t>(EndAddress >> 8), static_cast<uint8_t>(Sum),
                 static_cast<uint8_t>(Sum >> 8), static_cast<uint8_t>(inv), static_cast<uint8_t>(inv >> 8)});
}

uint16_t AudioImageSum(const Bytes& Image) {
    uint16_t s = 0;
    // Skips the 32-byte header and wraps modulo 65536. An image of 32 bytes or fewer sums to 0.
    for (size_t i = 32; i < Image.size(); ++i) s = static_cast<uint16_t>(s + Image[i]);
    return s;
}

bool BuildAudioProgramBits(const Bytes& Image, uint16_t ModelId, TAudioLogc& Out) {
    // The end address, image size + 16, must fit in 16 bits. The largest accepted image is
    // therefore 65519 bytes, since 65519 + 16 = 65535.
    if (Image.size() + 16 > 0xFFFF) return false;
    TAudioSignal sig;
    sig.AddPreamble();
    sig.AddModelFrame(ModelId);
    size_t head = std::min<size_t>(32, Image.size());
    // The first 32 bytes go to addresses 16..47 and the rest start at 48, so image offset k always
    // lands at remote address k + 16.
    sig.AddDataFrames(16, 16, Bytes(Image.begin(), Image.begin() + head));
    sig.AddDataFrames(48, 16, Bytes(Image.begin() + head, Image.end()));
    sig.AddSizeFrame(static_cast<uint16_t>(Image.size() + 16), AudioImageSum(Image));
    sig.AddTrailer();
    Out = sig.Bits();
    return true;
}

} // namespace irt
