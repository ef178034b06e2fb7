#pragma once
// Recognising a captured signal against the library's own protocols: tight
// tolerances first, wider ones only while nothing matched, then the PID0043
// family is settled to one member.

#include <array>
#include <cstdint>
#include <functional>

#include "protocol/SignalSearch.h"

namespace irt {

// One search of the identification: the decoder's MaxRepeat and the tolerances
// (all relative), in the order space, mark, total length, carrier.
struct TIdentifyTry {
    int32_t MaxRepeat;
    double SpaceTol;
    double MarkTol;
    double LengthTol;
    double CarrierTol;
};

// Tried in turn until one finds a match. The last one accepts a signal that
// matches a protocol's first frame set but not its repeats.
inline constexpr std::array<TIdentifyTry, 4> IdentifyTries{{
    {3, 0.15, 0.15, 0.8, 0.8},
    {3, 0.3, 0.3, 0.9, 0.8},
    {3, 0.4, 0.4, 0.9, 0.8},
    {1, 0.3, 0.3, 0.9, 0.8},
}};

// UI text shown when a search fails with an error.
inline constexpr int32_t IdentifyErrorText = 19;

// Results receives the matches, best first; empty when nothing matched. Learned
// protocols (kind 3) are not searched. Sets GlobalDecoder's GapMode on and
// leaves it on; leaves MaxRepeat at 3, or at 1 when the last try ran. An error
// during the searches shows UI text 19 in a box captioned "Error" and gives no
// results; it does not reach the caller.
void IdentifySignal(const UserStrArray& Wave, int32_t Carrier, TMyParamsListArr& Results);
void IdentifySignalIn(TMyClientGsList& Library, const UserStrArray& Wave, int32_t Carrier,
                      TMyParamsListArr& Results);

// The same rounds over any search (the routines above search a library with
// SearchProtocols); the decoder's settings are made before each call.
using TIdentifySearch =
    std::function<void(const UserStrArray& Wave, int32_t Carrier, const TIdentifyTry& Try, TMyParamsListArr& Results)>;
void IdentifySignalWith(const TIdentifySearch& Search, const UserStrArray& Wave, int32_t Carrier,
                        TMyParamsListArr& Results);

} // namespace irt
