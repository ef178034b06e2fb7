// Other readings of a capture's spaces by where its marks start, and where
// its marks start and end, for any two lists and any levels.
// Input: the band's width (32 bits), a sender's drift and bump (1 byte each,
// in 255ths of 0.3), how many spaces may drift (1 byte, at most 2) and a
// receiver's tick (1 byte, tens of microseconds), a level count (1 byte) and
// the levels
// (32 bits each), then each value of G: a flag byte (odd: one of the levels,
// chosen by the next byte; even: 32 bits of its own), and how much the
// capture differs there (1 signed byte, tens of tenths of a microsecond).
#include "FuzzSupport.h"
#include "protocol/IrTypes.h"
#include "protocol/MarkStartReadings.h"

using namespace irt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::FuzzInput in(Data, Size);
    const double width = double(in.I32() % 40000);
    const double drift = 0.3 * in.U8() / 255, bump = 0.3 * in.U8() / 255;
    const size_t drifts = in.U8() % 3;
    const double tick = 100.0 * in.U8();
    UserStrArray levels;
    for (int n = in.Small(1, 6); n > 0; --n) levels.push_back(in.I32() % 200000);
    UserStrArray g, c;
    while (in.Left() > 0 && g.size() < 400) {
        const int32_t v = in.Bool() ? levels[in.U8() % levels.size()] : in.I32() % 2000000;
        g.push_back(v);
        c.push_back(v + int32_t(int8_t(in.U8())) * 10);
    }
    OtherReadingStartsWithin(g, c, 100000, levels, width, drift, drifts, OtherReadingSteps, bump, tick);
    MarkStartBand(g, c, 100000);
    MarkEndBand(g, c, 100000);
    return 0;
}
