#pragma once
// A small keyed stream cipher. Its one job is the keyed check value in the
// header of the built-in protocol library: the same text must give the same
// bytes on every call and in every run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace irt {

class TCryptLib {
public:
    static constexpr size_t MaxPasswordLength = 12;
    static constexpr size_t BlockSize = 32768;

    // Default password and keys (LibraryKeys.h).
    TCryptLib();

    const std::string& Password() const { return FPassword; }
    // Keeps at most the first 12 characters.
    void SetPassword(std::string_view Value);

    int32_t MultKey() const { return FMultKey; }
    int32_t AddKey() const { return FAddKey; }
    // 0 stores 1 and then throws std::invalid_argument with
    // "TCryptLib.MultKey is too big" / "TCryptLib.AddKey is too big".
    void SetMultKey(int32_t Value);
    void SetAddKey(int32_t Value);

    // Enciphers the bytes of Text in blocks of 32,768, the running key and the
    // generator carrying over from block to block; Hex gets two upper-case
    // hexadecimal digits per byte. The working state starts anew on each call.
    void EncipherText(std::string_view Text, std::string& Hex) const;
    // The inverse of EncipherText. False, with Text emptied, for a Hex of odd
    // length or with a character that is not a hexadecimal digit.
    bool DecipherText(std::string_view Hex, std::string& Text) const;

private:
    std::string FPassword;
    int32_t FMultKey;
    int32_t FAddKey;
};

// Text enciphered under the library key set (LibraryKeys.h), as upper-case hexadecimal.
std::string CryptTextToHex(std::string_view Text);

} // namespace irt
