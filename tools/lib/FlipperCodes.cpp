/*
 * Maps the protocol names and byte arrays of parsed Flipper signals to library protocol ids and
 * parameter values. It also cuts those values to the bit widths the library protocol gives each
 * parameter. FitParameterValues gets those widths from ParameterBits, which reads the parameter
 * list from the entry's view.
 */
#include "lib/FlipperCodes.h"

namespace irt {

namespace {

// Mirrors the low bits of v and ignores the higher ones; for example 0b0001 over 4 bits gives
// 0b1000.
uint8_t reverseBits(uint8_t v, int bits) {
    uint8_t r = 0;
    for (int i = 0; i < bits; ++i) r = uint8_t(r | (((v >> i) & 1) << (bits - 1 - i)));
    return r;
}

} // namespace

bool FlipperCodeToProtocol(const FlipperSignal& Signal, std::string& Pid, TInt64Arr& Values) {
    if (Signal.Raw) return false;
    const auto& a = Signal.Address;
    const auto& c = Signal.Command;
    const std::string& p = Signal.Protocol;
    if (p == "NEC") {
        Pid = "PID0001", Values = {a[0], c[0]};
    } else if (p == "NECext") {
        // A command byte followed by its inverse is the 16-bit-address NEC form.
        if (c[1] == uint8_t(~c[0]))
            Pid = "PID0051", Values = {a[0], a[1], c[0]};
        else
            Pid = "PID0003", Values = {a[0], a[1], c[0], c[1]};
    } else if (p == "NEC42") {
        // Joins the first byte with five bits of the second. For example the address bytes 0x34
        // and 0x21 give 0x34 + 256 × 1 = 308.
        Pid = "PID0004", Values = {a[0] + 256 * (a[1] & 0x1F), c[0]};
    } else if (p == "Samsung32") {
        Pid = "PID0006", Values = {a[0], c[0]};
    } else if (p == "Pioneer") {
        Pid = "PID0005", Values = {a[0], c[0]};
    } else if (p == "SIRC") {
        Pid = "PID0019", Values = {c[0], a[0]};
    } else if (p == "SIRC15") {
        Pid = "PID0020", Values = {c[0], a[0]};
    } else if (p == "SIRC20") {
        // The two address bytes form one value, which is split into its low five bits and the
        // rest. For example 0x0123 gives 3 and 9.
        const int64_t address = a[0] + 256 * a[1];
        Pid = "PID0021", Values = {c[0], address & 0x1F, address >> 5};
    } else if (p == "RC5") {
        Pid = "PID0043", Values = {a[0], c[0]};
    } else if (p == "RC5X") {
        Pid = "PID0046", Values = {a[0], c[0]};
    } else if (p == "RC6") {
        Pid = "PID0047", Values = {a[0], c[0]};
    } else if (p == "Kaseikyo") {
        // The first address byte is split into its high and low nibbles; for example 0xA5 gives 10
        // and 5.
        Pid = "PID0011", Values = {a[1] + 256 * a[2], a[0] >> 4, a[0] & 15, c[0] + 256 * c[1], a[3]};
    } else if (p == "RCA") {
        Pid = "PID0010", Values = {reverseBits(a[0], 4), reverseBits(c[0], 8)};
    } else {
        return false;
    }
    return true;
}

std::vector<int> ParameterBits(const TProtocolEntry& Entry) {
    TTrueParaArray params;
    GetUserParams(*Entry.View, false, params);
    std::vector<int> bits;
    // A width is the parameter's digit count times the number of bits one symbol carries.
    for (const auto& p : params) bits.push_back(p.DigitCount * BitsPerSymbol(*Entry.View));
    return bits;
}

bool FitParameterValues(const TProtocolEntry& Entry, TInt64Arr& Values) {
    const std::vector<int> bits = ParameterBits(Entry);
    if (bits.size() != Values.size()) return false;
    for (size_t i = 0; i < Values.size(); ++i)
        if (bits[i] < 63) Values[i] &= (int64_t(1) << bits[i]) - 1;
    return true;
}

} // namespace irt
