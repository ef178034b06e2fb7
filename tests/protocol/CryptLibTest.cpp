/*
 * Tests the TCryptLib cipher, which turns bytes into uppercase hex and back, and CryptTextToHex,
 * which enciphers with the library key set. Small helpers build keyed instances, make a byte
 * pattern and take a CRC of long hex output so expected results stay short. The tests pin fixed
 * vectors and check the 32,768-byte block boundary and the plain xor of one-byte blocks. They also
 * cover the reset of state on each call, round trips over many sizes and key sets, and which hex
 * DecipherText accepts. The last tests check that passwords keep twelve characters, that zero keys
 * are refused and that the key constants have the expected shapes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "protocol/CryptLib.h"
#include "protocol/LibraryKeys.h"

using namespace irt;

namespace {

// Each call writes into a fresh string, so results from earlier calls never mix into the returned
// hex.
std::string encipher(const TCryptLib& Lib, std::string_view Text) {
    std::string hex;
    Lib.EncipherText(Text, hex);
    return hex;
}

// The password is set before the keys. SetMultKey and SetAddKey throw std::invalid_argument for 0,
// so passing 0 here throws instead of returning a lib.
TCryptLib keyed(std::string_view Password, int32_t Mult, int32_t Add) {
    TCryptLib lib;
    lib.SetPassword(Password);
    lib.SetMultKey(Mult);
    lib.SetAddKey(Add);
    return lib;
}

// These are the keys CryptTextToHex uses, as LibraryKeySetIsStable checks against it.
TCryptLib libraryKeyed() {
    return keyed(LibraryCryptPassword, LibraryCryptMultKey, LibraryCryptAddKey);
}

// Bytes (7i + 3) mod 256: every byte value, no repeating block.
std::string pattern(size_t N) {
    std::string s(N, '\0');
    // For example, i = 0 gives 3, i = 36 gives 255 and i = 37 gives 262 & 0xFF = 6. The & 0xFF
    // keeps the product in byte range.
    for (size_t i = 0; i < N; ++i) s[i] = char((i * 7 + 3) & 0xFF);
    return s;
}

uint32_t crcOf(const std::string& S) {
    // This is zlib crc32 started from 0. It lets a test pin hex output of over 130,000 characters
    // with one 32-bit number.
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(S.data()), uInt(S.size())));
}

bool isDigits(std::string_view S) {
    for (char c : S)
        if (c < '0' || c > '9') return false;
    // An empty string returns false, so an empty default password fails Shapes.
    return !S.empty();
}

} // namespace

// Vectors from a separate implementation written from the cipher's description.
TEST(TCryptLib, KnownVectors) {
    // The output has two hex characters per input byte: 12 bytes give these 24 characters.
    EXPECT_EQ(encipher(keyed("abcdefghijklmnop", 12345, 678), "Hello, world"), "72200DE67769D1B2F0705BF5");
    EXPECT_EQ(encipher(keyed("ab", -7, 3), std::string("\x00\x01\x02\xff", 4)), "F7C3C62E");
    // A default-constructed lib enciphers with the default key set.
    EXPECT_EQ(encipher(TCryptLib(), "A"), "31");
}

// Every library file's header check is made with this key set: the vector
// changes only when LibraryKeys.h does, and then every shipped library breaks.
TEST(CryptTextToHex, LibraryKeySetIsStable) {
    const char* text = "00000001FFFFFFFEsys020000000000000050";
    EXPECT_EQ(CryptTextToHex(text),
              "E021914B6AE335D200ACE4A0192ED2E7A54F4FD7B5D353D36E8340C958025E22831B2A18DF");
    // This ties CryptTextToHex to an explicitly keyed lib, so the two paths can never drift apart.
    EXPECT_EQ(CryptTextToHex(text), encipher(libraryKeyed(), text));
    EXPECT_EQ(CryptTextToHex(text), CryptTextToHex(text));
    // Empty input gives empty hex, not an error.
    EXPECT_EQ(CryptTextToHex(""), "");
}

TEST(TCryptLib, BlockBoundaries) {
    struct {
        size_t size;
        uint32_t crc;
        // tail holds the last 8 hex characters, that is, the cipher of the final 4 bytes.
        const char* tail;
    } cases[] = {
        {32767, 0x9b308f98u, "A5DB7E3A"},
        {32768, 0xd1bdde5fu, "6A77FC65"},
        {32769, 0x7365c409u, "77FC65F2"},
        {65541, 0xa781ceb5u, "F41FFDEE"},
    };
    const TCryptLib lib = libraryKeyed();
    for (const auto& c : cases) {
        std::string hex = encipher(lib, pattern(c.size));
        // The length is checked first because the tail substr reads the last 8 characters.
        ASSERT_EQ(hex.size(), 2 * c.size);
        EXPECT_EQ(crcOf(hex), c.crc) << c.size;
        EXPECT_EQ(hex.substr(hex.size() - 8), c.tail) << c.size;
    }
}

TEST(TCryptLib, FullBlockIsFollowedByAShortOne) {
    const TCryptLib lib = libraryKeyed();
    std::string full = pattern(32768);
    std::string one = pattern(32769);
    std::string hexFull = encipher(lib, full);
    std::string hexOne = encipher(lib, one);
    // 32,768 bytes are one whole block (and an empty one): a further byte leaves it alone.
    EXPECT_EQ(hexOne.substr(0, hexFull.size()), hexFull);
    // Within a block the exchange spreads over the whole block.
    std::string hexShort = encipher(lib, pattern(32767));
    // The first 32,767 bytes encipher differently inside a full block than as a short block of
    // their own, so the block length feeds into every byte's result.
    EXPECT_NE(hexFull.substr(0, hexShort.size()), hexShort);
    // The 32,769th byte continues the running key and the generator of the first
    // block rather than starting afresh ...
    EXPECT_NE(hexOne.substr(hexFull.size()), encipher(lib, one.substr(32768)));
    // ... and the running key carries what the first block enciphered.
    std::string changed = one;
    // Only the first byte changes. A differing second block then shows that the running key
    // carries data from block one.
    changed[0] = char(changed[0] ^ 0x55);
    std::string hexChanged = encipher(lib, changed);
    EXPECT_NE(hexChanged.substr(hexFull.size()), hexOne.substr(hexFull.size()));
}

// A one-byte block exchanges its byte with itself, so each byte is only xored
// with a key byte that depends on the key set alone.
TEST(TCryptLib, OneByteBlockOnlyXors) {
    const TCryptLib lib = keyed("pass", 31337, 4242);
    std::set<std::string> outputs;
    int firstKey = -1;
    for (int b = 0; b < 256; ++b) {
        std::string hex = encipher(lib, std::string(1, char(b)));
        ASSERT_EQ(hex.size(), 2u);
        int c = std::stoi(hex, nullptr, 16);
        // The key byte is taken from b = 0, where c ^ 0 = c. Every other byte must xor to the same
        // value.
        if (firstKey < 0) firstKey = c ^ b;
        EXPECT_EQ(c ^ b, firstKey) << b;
        outputs.insert(hex);
    }
    // 256 distinct outputs show that the one-byte cipher is a bijection on byte values.
    EXPECT_EQ(outputs.size(), 256u);
}

TEST(TCryptLib, StateStartsAnewOnEveryCall) {
    TCryptLib lib = keyed("secret", 11, 13);
    std::string text = pattern(40000);
    std::string first = encipher(lib, text);
    // The call in between must leave no trace, since the next call on the same lib must reproduce
    // first.
    encipher(lib, "something else in between");
    EXPECT_EQ(encipher(lib, text), first);
}

TEST(TCryptLib, RoundTrips) {
    std::mt19937 rng(20240601);
    // The key sets include an empty password, a mult key of -1 and an add key of INT32_MIN, to
    // test extreme keys.
    const TCryptLib libs[] = {libraryKeyed(), TCryptLib(), keyed("", -1, INT32_MIN), keyed("x", 1, 1)};
    // The sizes surround one and two 32,768-byte blocks, plus 0 and a few bytes.
    for (size_t size : {0u, 1u, 2u, 3u, 255u, 32767u, 32768u, 32769u, 65536u, 65537u, 100000u}) {
        std::string text(size, '\0');
        for (char& c : text) c = char(rng());
        for (const TCryptLib& lib : libs) {
            std::string hex = encipher(lib, text);
            ASSERT_EQ(hex.size(), 2 * size);
            EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
            // Starting with "stale" checks that DecipherText replaces the output rather than
            // appending to it.
            std::string back = "stale";
            ASSERT_TRUE(lib.DecipherText(hex, back));
            EXPECT_EQ(back, text) << size;
        }
    }
}

TEST(TCryptLib, DecipherRefusesMalformedHex) {
    const TCryptLib lib;
    std::string text = "stale";
    EXPECT_FALSE(lib.DecipherText("ABC", text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(lib.DecipherText("0G", text));
    EXPECT_FALSE(lib.DecipherText("0 ", text));
    std::string hex = encipher(lib, "abc");
    // Lowercase hex must decipher like uppercase.
    for (char& c : hex) c = char(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(lib.DecipherText(hex, text));
    EXPECT_EQ(text, "abc");
}

TEST(TCryptLib, PasswordKeepsTwelveCharacters) {
    TCryptLib lib;
    lib.SetPassword("abcdefghijklmnop");
    // SetPassword keeps only the first twelve characters.
    EXPECT_EQ(lib.Password(), "abcdefghijkl");
    TCryptLib twelve = keyed("abcdefghijkl", 12345, 678);
    EXPECT_EQ(encipher(keyed("abcdefghijklmnop", 12345, 678), "Hello, world"), encipher(twelve, "Hello, world"));
    // The twelfth character counts.
    EXPECT_NE(encipher(keyed("abcdefghijkX", 12345, 678), "Hello, world"), encipher(twelve, "Hello, world"));
}

TEST(TCryptLib, MissingPasswordCharactersCountAsZero) {
    // A length is passed because the literal holds embedded NULs: "ab" followed by ten zero bytes.
    std::string zeros("ab\0\0\0\0\0\0\0\0\0\0", 12);
    for (std::string_view text : {"x", "a longer text of some bytes"})
        EXPECT_EQ(encipher(keyed("ab", 77, 5), text), encipher(keyed(zeros, 77, 5), text));
}

TEST(TCryptLib, ZeroKeysAreRefused) {
    TCryptLib lib;
    try {
        lib.SetMultKey(0);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "TCryptLib.MultKey is too big");
    }
    // After the refusal MultKey reads 1, not CryptDefaultMultKey (which Shapes requires to be at
    // least 1000).
    EXPECT_EQ(lib.MultKey(), 1);
    try {
        lib.SetAddKey(0);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "TCryptLib.AddKey is too big");
    }
    EXPECT_EQ(lib.AddKey(), 1);
    // Negative keys and INT32_MIN are accepted and stored as given.
    lib.SetMultKey(-5);
    lib.SetAddKey(INT32_MIN);
    EXPECT_EQ(lib.MultKey(), -5);
    EXPECT_EQ(lib.AddKey(), INT32_MIN);
}

// The key sets have the shapes the file format expects.
TEST(LibraryKeys, Shapes) {
    ASSERT_EQ(LibraryCryptPassword.size(), 11u);
    for (char c : LibraryCryptPassword.substr(0, 10))
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
    EXPECT_EQ(LibraryCryptPassword[10], ' ');
    // The mult key must have six digits and the add key eight.
    EXPECT_TRUE(LibraryCryptMultKey >= 100000 && LibraryCryptMultKey <= 999999);
    EXPECT_TRUE(LibraryCryptAddKey >= 10000000 && LibraryCryptAddKey <= 99999999);

    EXPECT_EQ(CryptDefaultPassword.size(), 6u);
    EXPECT_TRUE(isDigits(CryptDefaultPassword));
    EXPECT_TRUE(CryptDefaultMultKey >= 1000 && CryptDefaultMultKey <= 9999);
    EXPECT_TRUE(CryptDefaultAddKey >= 1000 && CryptDefaultAddKey <= 9999);
    // The generator multiplier must be one more than a multiple of 4.
    EXPECT_EQ(CryptGeneratorMultiplier % 4, 1u);

    TCryptLib lib;
    EXPECT_EQ(lib.Password(), CryptDefaultPassword);
    EXPECT_EQ(lib.MultKey(), CryptDefaultMultKey);
    EXPECT_EQ(lib.AddKey(), CryptDefaultAddKey);
}
