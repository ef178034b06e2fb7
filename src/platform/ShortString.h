#pragma once
// A fixed-capacity, length-prefixed text field of a stored record.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ByteIO.h"
#include "platform/Cp936Text.h"

namespace irt {

template <size_t N>
class ShortString {
    static_assert(N >= 1 && N <= 255);

public:
    static constexpr size_t Capacity = N;
    ShortString() = default;
    ShortString(std::string_view s) { assign(s); } // NOLINT: reads like the field it stands for

    // Text longer than the capacity is cut, never inside a double-byte character.
    void assign(std::string_view s) {
        if (s.size() > N) s = Cp936Prefix(s, N);
        len_ = static_cast<uint8_t>(s.size());
        std::fill(buf_.begin(), buf_.end(), 0);
        std::copy_n(s.data(), len_, buf_.begin());
    }
    ShortString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    std::string str() const { return std::string(buf_.data(), len_); }
    std::string_view view() const { return std::string_view(buf_.data(), len_); }
    size_t size() const { return len_; }
    bool empty() const { return len_ == 0; }
    bool operator==(const ShortString& o) const { return view() == o.view(); }
    bool operator==(std::string_view o) const { return view() == o; }

    void write(ByteWriter& w) const { w.shortString(view(), N); }
    bool read(ByteReader& r) {
        std::string s;
        if (!r.shortString(s, N)) return false;
        assign(s);
        return true;
    }

private:
    uint8_t len_ = 0;
    std::array<char, N> buf_{};
};

} // namespace irt
