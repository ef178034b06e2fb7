#pragma once
// The single-key test packet: a USB-family remote sends one infrared code on
// request when it gets a packet holding a one-page, one-key image body.

#include <cstdint>

#include "protocol/IrTypes.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

struct TUsbAKeyEx {
    int32_t LibIndex = -1; // the key's protocol in the list given to the builder
    TInt64Arr Values;
    // Only the key data: the remote keeps the function block of an earlier packet.
    bool DataOnly = false;
    TSSByteArray Packet; // output
    uint8_t Mode = 2;
};

// The largest packet sent, by the sending search and by the window's test send.
// The builder stays below it (the function block and the key data each have a
// length byte); the check guards what the remote takes.
inline constexpr size_t MaxSearchPacketSize = 561;

// True with Key.Packet filled. False, Key.Packet untouched, when LibIndex is
// negative or the group cannot be built; a data-only request whose key data are
// empty gives false with Key.Packet the 8-byte header alone.
bool BuildSingleKeyPacket(const TMyClientGsList& Library, TUsbAKeyEx& Key);

} // namespace irt

namespace irt {
// Whether a packet may be sent to the remote.
inline bool FitsSearchPacket(const TSSByteArray& Packet) { return Packet.size() <= MaxSearchPacketSize; }
} // namespace irt
