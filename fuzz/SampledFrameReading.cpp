// Readings of a sampled frame under a receiver's model, for any two lists.
// Input: the sample period (16 bits, tenths of a microsecond), the edge
// waver and the margin (1 byte each, microseconds), a sender's drift and
// bump (1 byte each, in 255ths of 0.3), the level reach (16 bits), the
// sender's clock (1 byte, 0.9-1.1), a level
// count (1 byte) and the levels (32 bits each), then each value of G: a flag
// byte (odd: one of the levels, chosen by the next byte; even: 32 bits of its
// own), and how much the capture differs there (1 signed byte, tens of
// tenths of a microsecond).
#include "FuzzSupport.h"
#include "protocol/IrTypes.h"
#include "protocol/SampledFrameReading.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::FuzzInput in(Data, Size);
    TSamplerModel model;
    model.Period = double(in.Unsigned(2));
    model.Waver = 10.0 * in.U8();
    model.Margin = 10.0 * in.U8();
    model.Drift = 0.3 * in.U8() / 255;
    model.Bump = 0.3 * in.U8() / 255;
    model.LevelReach = double(in.Unsigned(2));
    model.Scale = 0.9 + 0.2 * in.U8() / 255;
    UserStrArray levels;
    for (int n = in.Small(1, 6); n > 0; --n) levels.push_back(in.I32() % 200000);
    UserStrArray g, c;
    while (in.Left() > 0 && g.size() < 200) {
        const int32_t v = in.Bool() ? levels[in.U8() % levels.size()] : in.I32() % 2000000;
        g.push_back(v);
        c.push_back(v + int32_t(int8_t(in.U8())) * 10);
    }
    SampledReadings(g, c, levels, model);
    return 0;
}
