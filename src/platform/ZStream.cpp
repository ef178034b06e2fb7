/*
 * Wraps zlib for whole in-memory buffers. Inflation runs through a 32 KiB stack buffer and checks
 * the running total against cap before each append, so an oversized stream stops early. Any end
 * other than a clean stream end leaves out empty.
 */
#include "platform/ZStream.h"

#include <zlib.h>


namespace irt {

bool InflateBytes(const uint8_t* data, size_t size, Bytes& out, size_t cap) {
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    // avail_in is a zlib uInt, so the length is clamped. A stream that needs bytes beyond the
    // clamp ends as cut short.
    zs.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
    uint8_t buf[32768];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t got = sizeof buf - zs.avail_out;
        if (out.size() + got > cap) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), buf, buf + got);
        if (rc == Z_OK && got == 0 && zs.avail_in == 0) {
            rc = Z_BUF_ERROR; // cut short
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

// compressBound is the worst-case size, so compress2 cannot run out of room. An empty result marks
// failure, because even an empty input yields a zlib header and check value.
Bytes DeflateBytes(const Bytes& in, int level) {
    uLongf len = compressBound(in.size());
    Bytes out(len);
    if (compress2(out.data(), &len, in.data(), in.size(), level) != Z_OK) return {};
    out.resize(len);
    return out;
}

} // namespace irt
