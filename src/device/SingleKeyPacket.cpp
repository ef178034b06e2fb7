/*
 * Builds one key's group image with a decoder of its own and wraps it in a packet for the remote.
 * The body holds two tagged parts: the function block at position 6, then the key data behind a
 * 5-byte tag. An 8-byte header goes in front, holding the command, the length sent, the mode and
 * the key data's position. With DataOnly, only the key data follow the header. Example: a 20-byte
 * block gives T 26, with the key data at body position 31.
 */
#include "device/SingleKeyPacket.h"

#include <string>

#include "device/UsbImageBuilder.h"
#include "platform/ByteIO.h"
#include "protocol/IRDecoding.h"

namespace irt {

bool BuildSingleKeyPacket(const TMyClientGsList& Library, TUsbAKeyEx& Key) {
    if (Key.LibIndex < 0) return false;
    TParaGetGS one;
    one.GroupIndex = Key.LibIndex;
    one.ParamCount = static_cast<uint8_t>(std::min<size_t>(Key.Values.size(), 255));
    one.Values = Key.Values;
    TIRDecoding decoder; // a packet of its own never disturbs another user's engine
    TSSByteArray block, keyData;
    std::string why;
    if (!BuildGroupImage(Library, decoder, Key.LibIndex, {one}, block, keyData, why)) return false;
    const size_t L = keyData.size(); // one key: all of its group's key data
    const size_t T = 6 + block.size();
    // L must fit its single length byte, and the key data's end must fit a 16-bit position.
    if (L > 255 || T + 5 + L > 0xFFFF) return false; // a length or position the format cannot hold

    TSSByteArray full;
    ByteWriter body(full);
    body.u8(1);
    body.u16(static_cast<uint16_t>(T));
    body.u8(1);
    body.u16(6);
    body.bytes(block);
    body.u8(1);
    body.u16(static_cast<uint16_t>(T + 3));
    body.u8(1);
    body.u8(static_cast<uint8_t>(L));
    body.bytes(keyData);

    const TSSByteArray& sent = Key.DataOnly ? keyData : full;
    TSSByteArray packet;
    ByteWriter w(packet);
    w.u8(0xAA);
    w.u8(Key.DataOnly ? 0xF2 : 0xF1);
    w.u8(0xFF);
    w.u16(static_cast<uint16_t>(sent.size()));
    w.u8(Key.Mode);
    w.u16(static_cast<uint16_t>(T + 5));
    w.bytes(sent);
    Key.Packet = std::move(packet);
    // Key.Packet is already replaced when an empty data-only send returns false.
    return !sent.empty();
}

} // namespace irt
