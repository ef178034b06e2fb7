#pragma once
// The pulse train of a protocol tree with the values its elements hold, as the
// protocol engine encodes it: what the view draws is what is sent.

#include <cstdint>

#include "controls/WaveModel.h"
#include "protocol/IRDecoding.h"

namespace irt {

// Clears Model and fills it with the levels, spans and protocol facts of Tree.
// AltIndex picks the "|" alternative of literal elements and comes back reset to
// 0 when it was beyond the last one. A protocol the engine cannot encode leaves
// the model without levels (result false). Encoding writes each frame's Duration,
// each element's Generated and the values of check elements into Tree.
bool BuildFromTree(TMyTeeView& Tree, uint8_t& AltIndex, TIRDecoding& Engine, WaveModel& Model);

// What a double click on level Level of the train edits: a data element the user
// sets (Value), or a literal element with "|" alternatives (Alternative: the next
// one is shown); neither when the element there is not editable or there is none.
struct TWaveElementEdit {
    TProtocolElementRec* Value = nullptr;
    bool Alternative = false;
};
TWaveElementEdit ElementEditAt(const WaveModel& Model, const TMyTeeView& Tree, int32_t Level);

// Number of non-blank symbol strings from the first up to the first blank one
// (at most 16), 3 counting as 2: the radix of the protocol's digits.
int32_t TreeLeaderCount(const TMyTeeView& Tree);

} // namespace irt
