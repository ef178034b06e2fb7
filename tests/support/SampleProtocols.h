#pragma once
// Real protocols built through the tree API, shared by tests and benchmarks.

#include "support/TreeBuilder.h"

namespace irt::test {

// NEC1: D, ~D, F, ~F, LSB first, one ditto frame per repetition.
inline void buildNec(TMyTeeView& v) {
    setRoot(v, "PID0001", "NEC", 38000, 564, {"1,-1", "1,-3"}, 1);
    auto* f0 = addFrame(v, 0, "Data", 108000, false);
    lit(v, f0, 0, "9024,-4512");
    par(v, f0, 1, "D", 8);
    inv(v, f0, 2, 8, 1);
    par(v, f0, 3, "F", 8);
    inv(v, f0, 4, 8, 3);
    lit(v, f0, 5, "564,-x");
    auto* f1 = addFrame(v, 1, "Repeat", 108000, true);
    lit(v, f1, 6, "9024,-2256,564,-x");
}

// Sony SIRC 12: F7, D5, width-coded marks, LSB first.
inline void buildSirc12(TMyTeeView& v, const char* pid = "PID0019") {
    setRoot(v, pid, "SIRC12", 40000, 600, {"1,-1", "2,-1"}, 1);
    auto* f = addFrame(v, 0, "Data", 45000, true);
    lit(v, f, 0, "2400,-600");
    par(v, f, 1, "F", 7);
    par(v, f, 2, "D", 5);
    lit(v, f, 3, "-x");
}

// RC5: two fixed start bits, toggle on request, D5, F6, bi-phase, MSB first.
inline void buildRc5(TMyTeeView& v) {
    setRoot(v, "PID0043", "RC5", 36000, 889, {"1,-1", "-1,1"}, 0);
    auto* f = addFrame(v, 0, "Data", 113778, true);
    fix(v, f, 0, 2, 3);
    par(v, f, 1, "T", 1, TProtocolElementRec::KindOnRequest);
    par(v, f, 2, "D", 5);
    par(v, f, 3, "F", 6);
    lit(v, f, 4, "-x");
}

// Kaseikyo 48 bit: vendor, its parity, genres, command, id and a split byte check.
inline void buildKaseikyo(TMyTeeView& v) {
    setRoot(v, "PID0011", "Kaseikyo", 37000, 432, {"1,-1", "1,-3"}, 1);
    auto* f = addFrame(v, 0, "Data", 0, true);
    lit(v, f, 0, "3456,-1728");
    par(v, f, 1, "V", 16);
    chk(v, f, 2, 4, "(1: XOR (1: SHR 4) XOR (1: SHR 8) XOR (1: SHR 12)) AND 15");
    par(v, f, 3, "G1", 4);
    par(v, f, 4, "G2", 4);
    par(v, f, 5, "F", 10);
    par(v, f, 6, "ID", 2);
    chk(v, f, 7, 4, "(2: XOR 4: XOR (5: SHR 4)) AND 15");
    chk(v, f, 8, 4, "(3: XOR 5: XOR (5: SHR 8) XOR (6: SHL 2)) AND 15");
    lit(v, f, 9, "432,-74736");
}

} // namespace irt::test
