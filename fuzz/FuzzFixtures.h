#pragma once
// What the image-reader fuzz targets share: a library holding NEC1 alone and a
// code set of a small model of either family.

#include <cstddef>
#include <cstdint>

#include "codedata/CodeSet.h"
#include "codedata/ModelFile.h"
#include "protocol/ProtocolLibrary.h"

namespace irt::fuzz {

inline TProtocolElementRec element(int32_t id, const char* durations, bool data = false) {
    TProtocolElementRec e;
    e.Id = id;
    e.Durations = durations;
    e.IsData = data ? 1 : 0;
    e.Settable = data ? 1 : 0;
    return e;
}

// NEC1 with D8 and F8, least significant bit first.
inline TMyClientGsList& NecLibrary() {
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

// Four pages of 24 keys with codes 1 to 24, every page edited by the user.
inline TMyModelRecord SmallModel(uint8_t Family) {
    TMyModelRecord m;
    m.UsbFamily = Family;
    m.PageCount = 4;
    m.KeyCount = 24;
    for (size_t i = 0; i < 24; ++i) {
        m.Keys[i].KeyCode = uint8_t(i + 1);
        m.Keys[i].KeyIndex = int16_t(i + 1);
    }
    return m;
}

inline TCurrCodeInfo EditedCodeSet(const TMyModelRecord& Model) {
    TCurrCodeInfo info;
    info.ApplyModelFrame(Model);
    for (size_t p = 0; p < 4; ++p) {
        info.CodeId[p] = -1;
        info.Source[p] = 2;
    }
    return info;
}

// Puts NEC keys on the pages with values (and macro delays) taken from the input,
// three bytes a key.
inline void PutInputKeys(TCurrCodeInfo& In, const uint8_t* Data, size_t Size) {
    size_t used = 0;
    for (size_t p = 0; p < 4 && used + 3 <= Size; ++p)
        for (size_t s = 0; s < In.KeySlots[p].size() && used + 3 <= Size; s += 1 + Data[used] % 5, used += 3) {
            TSrcKeyInfo& slot = In.KeySlots[p][s];
            slot.ProtocolIndex = 0;
            slot.PID = "PID0001";
            slot.Params[0] = Data[used + 1];
            slot.Params[1] = Data[used + 2];
            slot.MacroDelay = uint16_t(50 * (Data[used] % 20));
        }
}

// Every key of In came back in Out with its values; slot SkipSlot is not compared.
inline bool SameInputKeys(const TCurrCodeInfo& In, const TCurrCodeInfo& Out, size_t SkipSlot = SIZE_MAX) {
    for (size_t p = 0; p < 4; ++p)
        for (size_t s = 0; s < In.KeySlots[p].size(); ++s) {
            const TSrcKeyInfo& a = In.KeySlots[p][s];
            const TSrcKeyInfo& b = Out.KeySlots[p][s];
            if (s == SkipSlot || a.ProtocolIndex < 0) continue;
            if (b.ProtocolIndex != 0 || b.Params[0] != a.Params[0] || b.Params[1] != a.Params[1]) return false;
        }
    return true;
}

} // namespace irt::fuzz
