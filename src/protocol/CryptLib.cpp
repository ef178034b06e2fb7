/*
 * Enciphers bytes under a password and two keys. The first twelve password bytes seed a generator
 * and two running-key words, and MultKey and AddKey drive the running-key update. Each block draws
 * its exchange positions first. It then masks every byte with a key byte folded from the running
 * key and a generator draw, feeds the ciphertext byte back into the running key, and finally
 * exchanges bytes. Deciphering draws in the same order, undoes the exchanges backwards and then
 * unmasks. The state carries across all blocks of one call.
 */
#include "protocol/CryptLib.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "protocol/LibraryKeys.h"

namespace irt {

namespace {

// Working state of one encipherment, derived anew from the password each time.
struct TCipherState {
    uint32_t K2 = 0; // running key
    // Constant addend of the running-key update, from password bytes 8..11.
    uint32_t K3 = 0;
    // Generator state, from password bytes 0..3, advanced by every Draw.
    uint32_t Seed = 0;
    // Mult and Add are MultKey and AddKey read as unsigned, so the update wraps modulo 2^32.
    uint32_t Mult = 0;
    uint32_t Add = 0;

    // A value from 0 to N - 1 (0 for N = 0); the seed advances in every case.
    uint32_t Draw(uint32_t N) {
        Seed = Seed * CryptGeneratorMultiplier + 1u;
        // Takes the high word of Seed*N to scale the seed into 0..N-1. For example, Seed
        // 0x80000000 with N 255 gives 127.
        return static_cast<uint32_t>((uint64_t(Seed) * N) >> 32);
    }

    uint8_t KeyByte() const {
        // XOR of K2's four bytes; for example, K2 0x01020304 gives 0x04.
        return static_cast<uint8_t>(K2 ^ (K2 >> 8) ^ (K2 >> 16) ^ (K2 >> 24));
    }

    // Fed the ciphertext byte, which is why deciphering keeps the byte from before unmasking.
    void Advance(uint8_t CipherByte) { K2 = (CipherByte + K2 + K3) * Mult + Add; }
};

// Characters First..First+3 as a little-endian word; missing characters are 0.
uint32_t passwordWord(const std::string& Password, size_t First) {
    uint32_t w = 0;
    for (size_t k = 0; k < 4 && First + k < Password.size(); ++k)
        w |= uint32_t(static_cast<uint8_t>(Password[First + k])) << (8 * k);
    return w;
}

TCipherState startState(const std::string& Password, int32_t MultKey, int32_t AddKey) {
    TCipherState s;
    s.Seed = passwordWord(Password, 0);
    s.K2 = passwordWord(Password, 4);
    s.K3 = passwordWord(Password, 8);
    s.Mult = static_cast<uint32_t>(MultKey);
    s.Add = static_cast<uint32_t>(AddKey);
    return s;
}

// Exchange partners of a block of N bytes: one draw per byte, before the byte draws.
std::vector<uint32_t> drawPositions(TCipherState& s, size_t N) {
    std::vector<uint32_t> t(N);
    // Gives a 1-based partner in 1..N-1 for N >= 2. For N = 1 the single byte pairs with itself,
    // and for N = 0 nothing is drawn.
    for (auto& p : t) p = s.Draw(static_cast<uint32_t>(N - 1)) + 1;
    return t;
}

void encipherBlock(TCipherState& s, uint8_t* B, size_t N) {
    // Positions come before the byte draws so that deciphering, which must undo the exchanges
    // before unmasking, consumes the generator in the same order.
    const std::vector<uint32_t> t = drawPositions(s, N);
    for (size_t i = 0; i < N; ++i) {
        uint8_t x = s.KeyByte();
        uint8_t r = static_cast<uint8_t>(s.Draw(255));
        B[i] = static_cast<uint8_t>(B[i] ^ x ^ r);
        s.Advance(B[i]);
    }
    for (size_t i = 0; i < N; ++i) std::swap(B[i], B[t[i] - 1]);
}

void decipherBlock(TCipherState& s, uint8_t* B, size_t N) {
    const std::vector<uint32_t> t = drawPositions(s, N);
    // Each swap is its own inverse, so running the swaps from last to first restores the masked
    // order.
    for (size_t i = N; i-- > 0;) std::swap(B[i], B[t[i] - 1]);
    for (size_t i = 0; i < N; ++i) {
        uint8_t x = s.KeyByte();
        uint8_t r = static_cast<uint8_t>(s.Draw(255));
        uint8_t c = B[i];
        B[i] = static_cast<uint8_t>(c ^ x ^ r);
        // Advances with c, the ciphertext byte, as encipherBlock did.
        s.Advance(c);
    }
}

// Every block but the last is full; the last holds the rest, possibly nothing.
template <typename BlockFn>
void forEachBlock(std::vector<uint8_t>& Bytes, BlockFn Fn) {
    // A size that is an exact multiple of BlockSize, for example 32768, gives 2 blocks, the second
    // with N = 0. Empty text gives one empty block, which draws nothing.
    const size_t blocks = Bytes.size() / TCryptLib::BlockSize + 1;
    for (size_t k = 0; k < blocks; ++k) {
        size_t first = k * TCryptLib::BlockSize;
        size_t n = k + 1 < blocks ? TCryptLib::BlockSize : Bytes.size() - first;
        Fn(Bytes.data() + first, n);
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void zeroKeyError(int32_t& Key, const char* Message) {
    // The key is stored as 1 before the throw, so the object never keeps a zero key, even when the
    // caller catches the exception.
    Key = 1;
    throw std::invalid_argument(Message);
}

} // namespace

TCryptLib::TCryptLib()
    : FPassword(CryptDefaultPassword), FMultKey(CryptDefaultMultKey), FAddKey(CryptDefaultAddKey) {}

void TCryptLib::SetPassword(std::string_view Value) {
    // Twelve bytes are all that startState reads, as three 4-byte words.
    FPassword.assign(Value.substr(0, MaxPasswordLength));
}

void TCryptLib::SetMultKey(int32_t Value) {
    if (Value == 0) zeroKeyError(FMultKey, "TCryptLib.MultKey is too big");
    FMultKey = Value;
}

void TCryptLib::SetAddKey(int32_t Value) {
    if (Value == 0) zeroKeyError(FAddKey, "TCryptLib.AddKey is too big");
    FAddKey = Value;
}

void TCryptLib::EncipherText(std::string_view Text, std::string& Hex) const {
    std::vector<uint8_t> bytes(Text.begin(), Text.end());
    TCipherState s = startState(FPassword, FMultKey, FAddKey);
    forEachBlock(bytes, [&s](uint8_t* B, size_t N) { encipherBlock(s, B, N); });
    static constexpr char digits[] = "0123456789ABCDEF";
    Hex.clear();
    // High nibble first; for example, byte 0x3A gives "3A".
    Hex.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        Hex.push_back(digits[b >> 4]);
        Hex.push_back(digits[b & 15]);
    }
}

bool TCryptLib::DecipherText(std::string_view Hex, std::string& Text) const {
    Text.clear();
    // Text was cleared above and is only filled at the end, so every false return leaves it empty.
    if (Hex.size() % 2 != 0) return false;
    std::vector<uint8_t> bytes(Hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int hi = hexDigit(Hex[2 * i]), lo = hexDigit(Hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    TCipherState s = startState(FPassword, FMultKey, FAddKey);
    forEachBlock(bytes, [&s](uint8_t* B, size_t N) { decipherBlock(s, B, N); });
    Text.assign(bytes.begin(), bytes.end());
    return true;
}

std::string CryptTextToHex(std::string_view Text) {
    TCryptLib lib;
    // Each setter touches one field, so their order does not matter. A zero library key would
    // throw here.
    lib.SetMultKey(LibraryCryptMultKey);
    lib.SetPassword(LibraryCryptPassword);
    lib.SetAddKey(LibraryCryptAddKey);
    std::string hex;
    lib.EncipherText(Text, hex);
    return hex;
}

} // namespace irt
