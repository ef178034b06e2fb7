// The USB-family image reader on arbitrary bytes, as a whole image and as a body
// behind a valid info block; then a round trip of an image built from the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "codedata/CodeSet.h"
#include "codedata/ModelFile.h"
#include "device/DeviceRecords.h"
#include "device/UsbImageBuilder.h"
#include "device/UsbImageReader.h"
#include "protocol/ProtocolLibrary.h"

using namespace irt;

namespace {

TProtocolElementRec element(int32_t id, const char* durations, bool data = false) {
    TProtocolElementRec e;
    e.Id = id;
    e.Durations = durations;
    e.IsData = data ? 1 : 0;
    e.Settable = data ? 1 : 0;
    return e;
}

// NEC1 with D8 and F8, least significant bit first.
TMyClientGsList& library() {
    static TMyClientGsList lib = [] {
        TProtocolEntry entry;
        TMyTeeView& v = *entry.View;
        TProtocolRootRec r;
        r.PID = "PID0001";
        r.Name = "NEC";
        r.Carrier = 38000;
        r.TimeUnit = 564;
        r.Symbols[0] = "1,-1";
        r.Symbols[1] = "1,-3";
        r.DigitOrder = 1;
        v.Root->SetData(r);
        TProtocolFrameRec f;
        f.Period = 108000;
        f.NoLastDigitAlt = 1;
        TMyTeeMode* frame = v.AddFrame(f);
        v.AddElement(frame, element(0, "9024,-4512"));
        v.AddElement(frame, element(1, "8", true));
        TProtocolElementRec inv1 = element(2, "8", true);
        inv1.IsData = 0;
        inv1.Settable = 0;
        inv1.InverseOfElement = 1;
        v.AddElement(frame, inv1);
        v.AddElement(frame, element(3, "8", true));
        TProtocolElementRec inv3 = inv1;
        inv3.Id = 4;
        inv3.InverseOfElement = 3;
        v.AddElement(frame, inv3);
        v.AddElement(frame, element(5, "564,-x"));
        TMyClientGsList l;
        l.Append(std::move(entry));
        return l;
    }();
    return lib;
}

TCurrCodeInfo codeSet() {
    TMyModelRecord m;
    m.UsbFamily = 1;
    m.PageCount = 4;
    m.KeyCount = 24;
    for (size_t i = 0; i < 24; ++i) {
        m.Keys[i].KeyCode = uint8_t(i + 1);
        m.Keys[i].KeyIndex = int16_t(i + 1);
    }
    m.Keys[19].KeyType = MacroKeyType;
    m.DoublePages = (m.KeyCount % 2) == 0;
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    for (size_t p = 0; p < 4; ++p) {
        info.CodeId[p] = -1;
        info.Source[p] = 2;
    }
    return info;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::span<const uint8_t> input(Data, Size);
    {
        TCurrCodeInfo out = codeSet();
        ReadUsbRemoteImage(input, out, library(), [](int32_t, uint16_t) { return false; });
    }
    {
        uint8_t info[InfoBlockSize] = {};
        for (size_t p = 0; p < 8; ++p) info[27 + p] = 1;
        TCurrCodeInfo out = codeSet();
        ParseUsbRemoteImage({1, 1, 1}, input, info, out, library());
    }
    // Round trip: keys with values from the input.
    TCurrCodeInfo in = codeSet();
    size_t used = 0;
    for (size_t p = 0; p < 4 && used + 3 <= Size; ++p)
        for (size_t s = 0; s < in.KeySlots[p].size() && used + 3 <= Size; s += 1 + Data[used] % 5, used += 3) {
            TSrcKeyInfo& slot = in.KeySlots[p][s];
            slot.ProtocolIndex = 0;
            slot.PID = "PID0001";
            slot.Params[0] = Data[used + 1];
            slot.Params[1] = Data[used + 2];
            slot.MacroDelay = uint16_t(50 * (Data[used] % 20));
        }
    TUsbBuildError error;
    if (!BuildUsbRemoteImage(in, library(), error)) return 0;
    TCurrCodeInfo out = codeSet();
    if (!ReadUsbRemoteImage(in.Image, out, library(), {})) std::abort();
    for (size_t p = 0; p < 4; ++p)
        for (size_t s = 0; s < in.KeySlots[p].size(); ++s) {
            const TSrcKeyInfo& a = in.KeySlots[p][s];
            const TSrcKeyInfo& b = out.KeySlots[p][s];
            bool macroSkipped = s == 19; // a macro definition without a macro on page 0
            if (macroSkipped || a.ProtocolIndex < 0) continue;
            if (b.ProtocolIndex != 0 || b.Params[0] != a.Params[0] || b.Params[1] != a.Params[1]) std::abort();
        }
    return 0;
}
