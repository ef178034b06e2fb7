/*
 * ByteReader reads little-endian integers, raw bytes and fixed-width length-prefixed strings from
 * a buffer, bounds-checked by need. Its failure flag is sticky: once set, every later read fails.
 * ByteWriter appends the same encodings to a Bytes vector, and it can patch a 32-bit value into
 * output already written.
 */
#include "platform/ByteIO.h"

#include <algorithm>
#include <cstring>

namespace irt {

bool ByteReader::need(size_t n) {
    // The comparison uses size_ - pos_ rather than pos_ + n, which cannot overflow because pos_
    // never exceeds size_.
    if (failed_ || n > size_ - pos_) {
        failed_ = true;
        return false;
    }
    return true;
}

bool ByteReader::seek(size_t pos) {
    if (pos > size_) {
        failed_ = true;
        return false;
    }
    pos_ = pos;
    // A seek inside the buffer still moves even after a failure, but it reports false.
    return !failed_;
}

bool ByteReader::skip(size_t n) {
    if (!need(n)) return false;
    pos_ += n;
    return true;
}

template <typename T>
static T readLe(const uint8_t* p) {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(p[i]) << (8 * i);
    return static_cast<T>(v);
}

#define IRT_READ(name, T)                      \
    bool ByteReader::name(T& v) {              \
        if (!need(sizeof(T))) return false;    \
        v = readLe<T>(data_ + pos_);           \
        pos_ += sizeof(T);                     \
        return true;                           \
    }
IRT_READ(u8, uint8_t)
IRT_READ(u16, uint16_t)
IRT_READ(u32, uint32_t)
IRT_READ(u64, uint64_t)
IRT_READ(i8, int8_t)
IRT_READ(i16, int16_t)
IRT_READ(i32, int32_t)
IRT_READ(i64, int64_t)
#undef IRT_READ

bool ByteReader::bytes(void* out, size_t n) {
    if (!need(n)) return false;
    // memcpy is skipped for zero bytes, so out may then be null.
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
}

bool ByteReader::bytes(Bytes& out, size_t n) {
    if (!need(n)) return false;
    out.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
}

bool ByteReader::shortString(std::string& out, size_t capacity) {
    // The field is one length byte plus capacity bytes, and all of it is consumed whatever the
    // length. With capacity 10 and length 3, 11 bytes are read.
    if (!need(capacity + 1)) return false;
    uint8_t len = data_[pos_];
    if (len > capacity) {
        failed_ = true;
        return false;
    }
    out.assign(reinterpret_cast<const char*>(data_ + pos_ + 1), len);
    pos_ += capacity + 1;
    return true;
}

template <typename T>
static void writeLe(Bytes& out, T v) {
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

void ByteWriter::u16(uint16_t v) { writeLe(*out_, v); }
void ByteWriter::u32(uint32_t v) { writeLe(*out_, v); }
void ByteWriter::u64(uint64_t v) { writeLe(*out_, v); }

void ByteWriter::bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out_->insert(out_->end(), b, b + n);
}

void ByteWriter::shortString(std::string_view s, size_t capacity) {
    // The length is cut to both capacity and 255, and zero padding keeps the field at capacity + 1
    // bytes.
    size_t len = std::min({s.size(), capacity, size_t(255)});
    u8(static_cast<uint8_t>(len));
    bytes(s.data(), len);
    zeros(capacity - len);
}

void ByteWriter::patchU32(size_t pos, uint32_t v) {
    // pos + 4 must lie within the bytes already written, because operator[] does not check.
    for (size_t i = 0; i < 4; ++i) (*out_)[pos + i] = uint8_t(v >> (8 * i));
}

} // namespace irt
