#pragma once
// Widely used IR protocols as protocol trees, the way the default library
// expresses them (element ids in sending order, NoLastDigitAlt 1), shared by
// tests and benchmarks.

#include "protocol/ProtocolTree.h"
#include "support/TreeBuilder.h"

namespace irt::test {

// NEC1: D, ~D, F, ~F, LSB first, one ditto frame per repetition. Parameters D8, F8.
inline void buildNec(TMyTeeView& v, const char* pid = "PID0001", int32_t carrier = 38000) {
    setRoot(v, pid, "NEC", carrier, 564, {"1,-1", "1,-3"}, 1);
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

// NEC2: the NEC1 data frame repeated whole. Parameters D8, F8.
inline void buildNec2(TMyTeeView& v, const char* pid = "PID0002", int32_t carrier = 38000) {
    setRoot(v, pid, "NEC2", carrier, 564, {"1,-1", "1,-3"}, 1);
    auto* f0 = addFrame(v, 0, "Data", 108000, true);
    lit(v, f0, 0, "9024,-4512");
    par(v, f0, 1, "D", 8);
    inv(v, f0, 2, 8, 1);
    par(v, f0, 3, "F", 8);
    inv(v, f0, 4, 8, 3);
    lit(v, f0, 5, "564,-x");
}

// Sony SIRC, width-coded marks, LSB first: F7, then D of 5 (SIRC12) or 8 bits
// (SIRC15); SIRC20 adds S8.
inline void buildSirc(TMyTeeView& v, int deviceBits = 5, bool extended = false, const char* pid = "PID0019") {
    setRoot(v, pid, "SIRC", 40000, 600, {"1,-1", "2,-1"}, 1);
    auto* f = addFrame(v, 0, "Data", 45000, true);
    lit(v, f, 0, "2400,-600");
    par(v, f, 1, "F", 7);
    par(v, f, 2, "D", deviceBits);
    int32_t id = 3;
    if (extended) par(v, f, id++, "S", 8);
    lit(v, f, id, "-x");
}

// RC5: two fixed start bits, toggle on request, D5, F6, bi-phase, MSB first; the
// first half-bit is a space.
inline void buildRc5(TMyTeeView& v, const char* pid = "PID0043", int32_t carrier = 36000, uint16_t unit = 889,
                     int32_t period = 113778) {
    setRoot(v, pid, "RC5", carrier, unit, {"1,-1", "-1,1"}, 0);
    auto* f = addFrame(v, 0, "Data", period, true);
    fix(v, f, 0, 2, 3);
    par(v, f, 1, "T", 1, TProtocolElementRec::KindOnRequest);
    par(v, f, 2, "D", 5);
    par(v, f, 3, "F", 6);
    lit(v, f, 4, "-x");
}

// Kaseikyo 48 bit: vendor, its parity, genres, command, id and a split byte check.
// Parameters V16, G1 4, G2 4, F10, ID2.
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


// Samsung32: D twice, F, ~F. Parameters D8, F8.
inline void buildSamsung32(TMyTeeView& v) {
    setRoot(v, "PID0006", "Samsung32", 38000, 564, {"1,-1", "1,-3"}, 1);
    auto* f0 = addFrame(v, 0, "Data", 108000, true);
    lit(v, f0, 0, "4512,-4512");
    par(v, f0, 1, "D", 8);
    cpy(v, f0, 2, 8, 1);
    par(v, f0, 3, "F", 8);
    inv(v, f0, 4, 8, 3);
    lit(v, f0, 5, "564,-x");
}

// RC6 mode 0 with the double-width toggle as a "|" literal. Parameters D8, F8.
inline void buildRc6(TMyTeeView& v) {
    setRoot(v, "PID0047", "RC6", 36000, 444, {"-1,1", "1,-1"}, 0);
    auto* f = addFrame(v, 0, "Data", 107000, true);
    lit(v, f, 0, "2664,-888");
    fix(v, f, 1, 4, 8);
    lit(v, f, 2, "888,-888|-888,888");
    par(v, f, 3, "D", 8);
    par(v, f, 4, "F", 8);
    lit(v, f, 5, "-x");
}

// JVC: a first frame with leader, repeats without. Parameters D8, F8.
inline void buildJvc(TMyTeeView& v) {
    setRoot(v, "PID0007", "JVC", 38000, 527, {"1,-1", "1,-3"}, 1);
    auto* f0 = addFrame(v, 0, "First", 59080, false);
    lit(v, f0, 0, "8432,-4216");
    par(v, f0, 1, "D", 8);
    par(v, f0, 2, "F", 8);
    lit(v, f0, 3, "527,-x");
    auto* f1 = addFrame(v, 1, "Repeat", 46420, true);
    cpy(v, f1, 4, 8, 1);
    cpy(v, f1, 5, 8, 2);
    lit(v, f1, 6, "527,-x");
}

// Sharp: two halves, the second with F and the expansion bits inverted. Parameters D5, F8.
inline void buildSharp(TMyTeeView& v) {
    setRoot(v, "PID0008", "Sharp", 38000, 264, {"1,-3", "1,-7"}, 1);
    auto* f0 = addFrame(v, 0, "Half1", 67000, true);
    par(v, f0, 0, "D", 5);
    par(v, f0, 1, "F", 8);
    fix(v, f0, 2, 2, 1);
    lit(v, f0, 3, "264,-x");
    auto* f1 = addFrame(v, 1, "Half2", 67000, true);
    cpy(v, f1, 4, 5, 0);
    inv(v, f1, 5, 8, 1);
    inv(v, f1, 6, 2, 2);
    lit(v, f1, 7, "264,-x");
}

// RCA: MSB first, D, F and their inverses. Parameters D4, F8.
inline void buildRca(TMyTeeView& v) {
    setRoot(v, "PID0010", "RCA", 58000, 460, {"1,-2", "1,-4"}, 0);
    auto* f = addFrame(v, 0, "Data", 0, true);
    lit(v, f, 0, "3680,-3680");
    par(v, f, 1, "D", 4);
    par(v, f, 2, "F", 8);
    inv(v, f, 3, 4, 1);
    inv(v, f, 4, 8, 2);
    lit(v, f, 5, "460,-7360");
}

// Nokia32: four symbols, base-four digits MSB first. Parameters D, S, X, F of 8 bits.
inline void buildNokia32(TMyTeeView& v) {
    setRoot(v, "PID6667", "Nokia32", 36000, 1, {"167,-278", "167,-444", "167,-611", "167,-778"}, 0);
    auto* f = addFrame(v, 0, "Data", 100000, true);
    lit(v, f, 0, "417,-278");
    par(v, f, 1, "D", 4);
    par(v, f, 2, "S", 4);
    par(v, f, 3, "X", 4);
    par(v, f, 4, "F", 4);
    lit(v, f, 5, "167,-x");
}

// The PCTV-like guess: one-value symbols, a lone space for 0 and a lone mark for 1.
inline void buildPctv(TMyTeeView& v, int32_t carrier) {
    setRoot(v, "PID0292", "PCTV", carrier, 832, {"-1", "1"}, 1);
    auto* f = addFrame(v, 0, "Data", 0, true);
    lit(v, f, 0, "1664,-6656,832");
    par(v, f, 1, "D", 8);
    par(v, f, 2, "F", 8);
    lit(v, f, 3, "1664,-100000");
}

// Without carrier, flashes whose distances carry the bits. Parameters A7, B5.
inline void buildFlashes(TMyTeeView& v) {
    setRoot(v, "PID0119", "Flashes", 0, 600, {"1,-1", "1,-3"}, 1);
    auto* f = addFrame(v, 0, "Data", 60000, true);
    lit(v, f, 0, "600,-4800");
    par(v, f, 1, "A", 7);
    par(v, f, 2, "B", 5);
    inv(v, f, 3, 7, 1);
    lit(v, f, 4, "600,-x");
}

// Without carrier and with symbols that start with a space: the flash after
// each digit's space closes its period. Parameters D8.
inline void buildSpaceFlashes(TMyTeeView& v) {
    setRoot(v, "PID0120", "SpaceFlashes", 0, 500, {"-1,1", "-3,1"}, 1);
    auto* f = addFrame(v, 0, "Data", 50000, true);
    lit(v, f, 0, "500,-4000,500");
    par(v, f, 1, "D", 8);
    lit(v, f, 2, "-x");
}

// Without carrier, a frame that starts with a space. Parameters D8.
inline void buildLeadingSpaceFlashes(TMyTeeView& v) {
    setRoot(v, "PID0125", "LeadingSpace", 0, 500, {"-1,1", "-3,1"}, 1);
    auto* f = addFrame(v, 0, "Data", 50000, true);
    lit(v, f, 0, "-2000,500");
    par(v, f, 1, "D", 8);
    lit(v, f, 2, "-x");
}

// Sixteen mark-first symbols whose spaces grow by about a third each: one
// base-sixteen digit per symbol. Parameters A8, B4.
inline void buildHex16(TMyTeeView& v) {
    setRoot(v, "PID0121", "Hex16", 38000, 50,
            {"2,-2", "2,-3", "2,-4", "2,-5", "2,-7", "2,-9", "2,-12", "2,-16", "2,-21", "2,-27", "2,-35", "2,-46",
             "2,-60", "2,-78", "2,-101", "2,-131"},
            1);
    auto* f = addFrame(v, 0, "Data", 0, true);
    lit(v, f, 0, "2000,-1000");
    par(v, f, 1, "A", 2);
    par(v, f, 2, "B", 1);
    lit(v, f, 3, "100,-20000");
}

// Symbols that start with a space, with carrier: four (base-four digits) or
// five (base-five digits). Parameters A8 (four digits) and B, each in the radix.
inline void buildSpaceSymbols(TMyTeeView& v, int symbols) {
    setRoot(v, symbols == 4 ? "PID0122" : "PID0123", "SpaceSymbols", 38000, 300,
            {"-1,1", "-2,1", "-4,1", "-8,1", symbols > 4 ? "-16,1" : ""}, 0);
    auto* f = addFrame(v, 0, "Data", 0, true);
    lit(v, f, 0, "3000,-1500,300");
    par(v, f, 1, "A", 4);
    par(v, f, 2, "B", 2);
    lit(v, f, 3, "-12000");
}

// Ones alternating between symbols 3 and 1 by their running digit position
// (symbol 2 empty), most significant digit first. Parameters D8, F8.
inline void buildAlternating(TMyTeeView& v, const char* pid = "PID0906") {
    setRoot(v, pid, "Alternating", 38000, 500, {"1,-1", "1,-3", "", "1,-5"}, 0);
    auto* f = addFrame(v, 0, "Data", 100000, false);
    lit(v, f, 0, "4000,-4000");
    par(v, f, 1, "D", 8);
    par(v, f, 2, "F", 8);
    lit(v, f, 3, "500,-x");
}

} // namespace irt::test
