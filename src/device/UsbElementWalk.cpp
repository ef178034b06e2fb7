/*
 * Walks each frame of a protocol view in order and reports every element child to a callback,
 * resolving frame-level and element-level references on the way. walkFrame picks the frame whose
 * children are read: the frame itself, or the frame named by its same or inverse link. It then
 * builds one TUsbWalkItem per element and, for a copy or inverse element, points Content at the
 * referenced element. The first unresolved reference, or a false return from Visit, stops the
 * whole walk. DataDigitCount reads a data element's digit count from its Durations text.
 */
#include "device/UsbElementWalk.h"

#include "protocol/DurationText.h"

namespace irt {

namespace {

bool walkFrame(const TMyTeeView& View, TMyTeeMode* Frame, const std::function<bool(const TUsbWalkItem&)>& Visit,
               std::string& Error) {
    const TProtocolFrameRec* fr = Frame->FrameRec();
    // A frame without a frame record is skipped and the walk goes on with the next frame.
    if (!fr) return true;
    TMyTeeMode* source = Frame;
    // Both links use a negative value for "none". When SameAsFrame is set it is followed even if
    // InverseOfFrame is set as well. Items still name Frame, the walking frame, not the source.
    bool own = fr->SameAsFrame < 0 && fr->InverseOfFrame < 0;
    if (!own) {
        source = FindFrameNode(fr->SameAsFrame >= 0 ? fr->SameAsFrame : fr->InverseOfFrame, View);
        if (!source) {
            Error = "frame " + std::to_string(fr->Id) + " refers to a frame the protocol does not hold";
            return false;
        }
    }
    for (size_t i = 0; i < source->Count(); ++i) {
        TProtocolElementRec* e = source->GetChild(i)->ElementRec();
        if (!e) continue;
        TUsbWalkItem item;
        item.Frame = Frame;
        item.Element = e;
        item.Content = e;
        item.InRepeatFrame = fr->IsRepeat != 0;
        item.OwnElements = own;
        item.SameFrameWalk = !own && fr->SameAsFrame >= 0;
        // For the content, SameAsElement wins over InverseOfElement. Inverse is set whenever
        // InverseOfElement is set, even when SameAsElement is set too.
        if (e->SameAsElement >= 0 || e->InverseOfElement >= 0) {
            TMyTeeMode* r = FindElementNode(e->SameAsElement >= 0 ? e->SameAsElement : e->InverseOfElement, View);
            if (!r || !r->ElementRec()) {
                Error = "element " + std::to_string(e->Id) + " refers to an element the protocol does not hold";
                return false;
            }
            item.Content = r->ElementRec();
            item.IsReference = true;
            item.Inverse = e->InverseOfElement >= 0;
        }
        if (!Visit(item)) return false;
    }
    return true;
}

} // namespace

bool WalkUsbElements(const TMyTeeView& View, const std::function<bool(const TUsbWalkItem&)>& Visit,
                     std::string& Error) {
    for (size_t f = 0; f < View.FrameCount(); ++f)
        if (!walkFrame(View, View.Frame(f), Visit, Error)) return false;
    return true;
}

bool DataDigitCount(const TProtocolElementRec& Element, int32_t& Count) {
    std::string text = TrimBlanks(Element.Durations.str());
    // Longer texts are rejected before parsing, so v cannot overflow. For example, " 12 " trims to
    // "12" and gives 12, and "064" gives 64. "0", "65" and any sign are rejected.
    if (text.empty() || text.size() > 3) return false;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 64) return false;
    Count = v;
    return true;
}

} // namespace irt
