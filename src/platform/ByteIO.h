#pragma once
// Little-endian readers and writers for every file and wire format.
// Records are written field by field at fixed offsets, never by casting structs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace irt {

using Bytes = std::vector<uint8_t>;

// Reads from a byte span; every read checks the bytes left and reports failure
// (returns false and sets the failed flag) instead of reading past the end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteReader(const Bytes& b) : ByteReader(b.data(), b.size()) {}

    size_t pos() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return size_ - pos_; }
    bool failed() const { return failed_; }
    bool seek(size_t pos);
    bool skip(size_t n);

    bool u8(uint8_t& v);
    bool u16(uint16_t& v);
    bool u32(uint32_t& v);
    bool u64(uint64_t& v);
    bool i8(int8_t& v);
    bool i16(int16_t& v);
    bool i32(int32_t& v);
    bool i64(int64_t& v);
    bool bytes(void* out, size_t n);
    bool bytes(Bytes& out, size_t n);
    // A ShortString field: length byte plus Capacity bytes. A length above the
    // capacity is malformed input.
    bool shortString(std::string& out, size_t capacity);

private:
    bool need(size_t n);
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Appends little-endian values to a growing buffer.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(Bytes& target) : out_(&target) {}
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    const Bytes& data() const { return *out_; }
    Bytes take() { return std::move(*out_); }
    size_t size() const { return out_->size(); }

    void u8(uint8_t v) { out_->push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void bytes(const void* p, size_t n);
    void bytes(const Bytes& b) { bytes(b.data(), b.size()); }
    void zeros(size_t n) { out_->insert(out_->end(), n, 0); }
    // Length byte, the text cut to Capacity, zeros up to the capacity.
    void shortString(std::string_view s, size_t capacity);
    // Overwrites four bytes at an earlier position (sizes known only at the end).
    void patchU32(size_t pos, uint32_t v);

private:
    Bytes own_;
    Bytes* out_ = &own_;
};

// The little-endian 16-bit value at At, which the caller has checked lies in B.
inline uint16_t Le16At(std::span<const uint8_t> B, size_t At) { return uint16_t(B[At] | B[At + 1] << 8); }

} // namespace irt
