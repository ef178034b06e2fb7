#pragma once
// Protocols made from learned signals that no library protocol recognises: the
// signal's mark/space pairs are reduced to a table of distinct pairs, the two
// most used pairs become the data symbols 0 and 1, runs of them data elements
// and every other pair a literal element.

#include <cstdint>

#include "protocol/IrTypes.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

// Root name of an auto-created protocol (kept as the program has always written it).
inline constexpr const char* AutoProtocolName = "AutoCerate";
// Learned protocols are numbered from here; a PID holds at most four digits.
inline constexpr int32_t FirstLearnedPid = 5000;
inline constexpr int32_t LastLearnedPid = 9999;
// A learned data element holds at most this many digits.
inline constexpr int32_t MaxLearnedDigits = 16;

// Returns the index in Library of the protocol that decodes Wave (tenths of a
// microsecond) and fills Values with its parameter values; -1 when none does.
// Learned protocols (kind 3) already in Library are tried first; otherwise a new
// one is built and appended. A signal that does not fit a learned protocol (fewer
// than two distinct pairs, more than 255, a mark of 65,536 us or more, a space of
// 16,777,216 us or more, or no learned number left) gives -1 and Library stays
// as it was; a built protocol that does not decode the signal stays in Library.
// Leaves GlobalDecoder with MaxRepeat 1 and GapMode as it was.
int32_t LearnProtocol(const UserStrArray& Wave, int32_t Carrier, TMyClientGsList& Library, TInt64Arr& Values);

// Decodes Wave with one entry on GlobalDecoder (tolerances 0.1, 0.1 and 0.8;
// MaxRepeat set to 1, GapMode as found). Values gets the values of the
// parameters that are not on request, in order, then a 0 for each on-request one.
bool DecodeWithEntry(const UserStrArray& Wave, const TProtocolEntry& Entry, TInt64Arr& Values, int32_t Carrier);

// Packs the mark/space pairs of Pulses (microseconds): a count byte P, P table
// entries (mark u16, space u24, magnitudes) and one table index per pair. Pairs
// within 15 % of an earlier entry share it. False (Packed empty) when the pairs
// do not fit: more than 255 distinct pairs, a mark above 65,535 or a space above
// 16,777,215 microseconds.
bool PackPulsePairs(const UserStrArray& Pulses, TSSByteArray& Packed);

struct TUnpackedPairs {
    TIRWaveStruArr Pairs;  // the table, tenths of a microsecond, space negative
    TSSByteArray Indexes;  // table index of each pair of the signal
    UserStrArray Wave;     // the signal rebuilt from the table, without its final space
    int32_t Most = -1;     // most used table entry; -1 with fewer than two entries
    int32_t Second = -1;   // second most used
};
// False for bytes that are not a packed signal (an index outside the table, or
// fewer bytes than the count requires).
bool UnpackPulsePairs(const TSSByteArray& Packed, TUnpackedPairs& Out);

// The number of the next learned protocol: 5000, or one more than the highest
// learned number of 5000 or more among the kind-3 entries of Library except its
// last entry (the one being numbered).
int32_t NextLearnedPid(const TMyClientGsList& Library);

// The protocol tree for an unpacked signal; false with fewer than two pairs.
bool BuildLearnedTree(const TUnpackedPairs& Signal, int32_t Carrier, TMyTeeView& View);

} // namespace irt
