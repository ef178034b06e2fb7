#pragma once
// Whole-buffer zlib streams (RFC 1950) as the data files use them.

#include <cstddef>

#include "platform/ByteIO.h"

namespace irt {

// Decompressed data beyond this is treated as damage, not as a file to hold in memory.
constexpr size_t DefaultInflateCap = size_t(64) << 20;

// False for a stream that does not decompress, is cut short or would exceed Cap.
bool InflateBytes(const uint8_t* data, size_t size, Bytes& out, size_t cap = DefaultInflateCap);
inline bool InflateBytes(const Bytes& in, Bytes& out, size_t cap = DefaultInflateCap) {
    return InflateBytes(in.data(), in.size(), out, cap);
}
// Level as zlib counts it: 1 fastest, 9 smallest.
Bytes DeflateBytes(const Bytes& in, int level = 9);

} // namespace irt
