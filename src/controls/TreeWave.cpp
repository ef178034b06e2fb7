/*
 * Bridges a protocol tree and the wave model. BuildFromTree has the protocol engine encode the
 * tree, then copies the engine's pulses and labelled segments into a WaveModel. ElementEditAt maps
 * a level of that model back to the tree element that a double click may edit. TreeLeaderCount
 * reads the digit radix from the root's symbols. ElementEditAt relies on the element spans that
 * BuildFromTree added, so BuildFromTree has to run first.
 */
#include "controls/TreeWave.h"

#include <algorithm>

#include "protocol/DurationText.h"
#include "protocol/ProtocolTree.h"

namespace irt {

int32_t TreeLeaderCount(const TMyTeeView& Tree) {
    const TProtocolRootRec* root = Tree.RootRec();
    if (!root) return 0;
    int32_t n = 0;
    while (n < 16 && !IsBlankText(root->Symbols[size_t(n)].view())) ++n;
    return n == 3 ? 2 : n;
}

bool BuildFromTree(TMyTeeView& Tree, uint8_t& AltIndex, TIRDecoding& Engine, WaveModel& Model) {
    Model.ClearWave();
    const TProtocolRootRec* root = Tree.RootRec();
    if (!root) return false;
    Model.PID = root->PID.str();
    Model.Name = root->Name.str().substr(0, 18);
    Model.Carrier = root->Carrier;
    Model.Number = 0;
    // The engine encodes from the tree attached here and is detached again before returning, so
    // afterwards it holds no pointer to Tree.
    Engine.SetProtocol(&Tree);
    Engine.AltIndex = AltIndex;
    Engine.RepeatCount = 0;
    bool ok = Engine.Encode() == TIRDecoding::EncodeResult::Ok;
    AltIndex = Engine.AltIndex;
    if (ok) {
        for (int32_t i = 0; i < Engine.PulseCount; ++i) Model.AddLevelTenths(Engine.Pulses[size_t(i)]);
        const TWaveSpitItem* segs = Engine.Segments.data();
        for (int32_t i = 0; i < Engine.SegmentCount; ++i) {
            const TWaveSpitItem& s = segs[i];
            uint8_t bits = s.BitCount;
            // The engine labels a data element with its bits per digit; the view shows
            // the whole value, so it needs the bits of all the digits sent.
            if (s.Kind == TWaveSpitItem::KindElement && bits != 0) {
                int32_t digits = 0;
                // A digit counts toward this element when its level range lies inside the
                // element's range.
                for (int32_t j = 0; j < Engine.SegmentCount; ++j)
                    if (segs[j].Kind == TWaveSpitItem::KindDigit && segs[j].FirstIndex >= s.FirstIndex &&
                        segs[j].LastIndex <= s.LastIndex)
                        ++digits;
                // For example, an element labelled 2 bits per digit that contains 4 digit spans
                // gets 8 bits; the product is capped at 64.
                bits = uint8_t(std::min<int32_t>(digits * bits, 64));
            }
            Model.AddSpan(s.FirstIndex, s.LastIndex, s.Value, s.Name, bits, s.Number, s.Kind);
        }
    }
    Engine.SetProtocol(nullptr);
    return ok;
}

TWaveElementEdit ElementEditAt(const WaveModel& Model, const TMyTeeView& Tree, int32_t Level) {
    const TWaveSpitItem* hit = nullptr;
    for (const auto& s : Model.Spans)
        if (s.Kind == TWaveSpitItem::KindElement && s.FirstIndex <= Level && Level <= s.LastIndex) hit = &s;
    TMyTeeMode* node = hit ? FindElementNode(hit->Number, Tree) : nullptr;
    TProtocolElementRec* e = node ? node->ElementRec() : nullptr;
    TWaveElementEdit edit;
    if (!e) return edit;
    if (e->IsData) {
        if (IsUserParamElement(*e, true)) edit.Value = e;
    } else {
        // A literal element can be switched only if its Durations text lists alternatives
        // separated by '|'.
        edit.Alternative = e->Durations.view().find('|') != std::string_view::npos;
    }
    return edit;
}

} // namespace irt
