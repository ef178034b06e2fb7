#pragma once
// Searching a captured signal against the protocol library: every protocol that
// decodes it is a match. All routines decode on GlobalDecoder; its MaxRepeat and
// GapMode are the caller's settings and are only read here. After a search the
// decoder keeps the last protocol tried as its current protocol.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ShortString.h"
#include "protocol/IrTypes.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

// One protocol that decodes a signal.
struct TMyParamsList {
    int32_t LibIndex = -1; // -1 in the failure item of MatchProtocol
    ShortString<7> PID;
    ShortString<18> Name;
    int32_t Carrier = 0;     // the carrier passed to the search, Hz
    uint8_t RepeatCount = 0; // the repeat count with which the signal matched
    double MatchTime = 0;    // days since 30 December 1899, local time
    uint8_t Reserved1 = 0;
    ShortString<60> Reserved2;
    TTrueParaArray Params;
    TWaveSpitList Segments; // left empty by the searches
    UserStrArray Wave;      // left empty by the searches
};
using TMyParamsListArr = std::vector<TMyParamsList>;

// The length (tenths of a microsecond) from which a space is a gap between
// frames, which captures do not keep as sent.
inline constexpr int32_t FrameGapAbove = 100000;

// The carrier given to a search when none was measured.
inline constexpr int32_t NoCarrierMeasured = -1;

// The period list that protocols without carrier are decoded on: made only for
// signals whose carrier was not measured or lies below 1000 Hz, else empty.
UserStrArray CapturePeriods(const UserStrArray& Wave, int32_t Carrier);

// Whether a protocol with root carrier Protocol is tried for a signal with
// carrier Measured. The measured carrier is the reference of the tolerance, so
// 38,000 Hz with 0.8 admits protocols from 7,600 to 68,400 Hz.
bool CarrierFilterPasses(int32_t Measured, int32_t Protocol, double CarrierTol);

// The same filter with the tolerance bounds worked out once, for a search that
// applies it to every protocol.
class TCarrierFilter {
public:
    TCarrierFilter(int32_t Measured, double CarrierTol);
    bool Passes(int32_t Protocol) const;

private:
    int32_t measured_;
    long double low_ = 0, high_ = 0;
};

// How a search compares the capture with a protocol that has a carrier:
// duration by duration, or mark plus following space as one period, which a
// receiver's skew (marks longer, spaces shorter by the same amount) leaves
// as it was sent. Protocols without carrier are always compared on periods.
// FittedSkew compares durations after moving the capture's marks and spaces
// so that its shortest ones (lower quartiles) are the protocol's shortest
// symbol durations: what a receiver's skew and stretched marks took away,
// worked out for each protocol.
enum class TSearchCompare { Durations, Periods, FittedSkew };

// What a match generated: the decoded signal merged from its first mark (the
// capture may be compared with it), the protocol's carrier and the durations
// of its symbols.
struct TMatchSignal {
    UserStrArray Generated;
    int32_t ProtocolCarrier = 0;
    UserStrArray SymbolDurations; // the protocol's (see SymbolDurations)
};
using TMatchSignals = std::vector<TMatchSignal>;

// Tries every usable protocol of the kinds selected (LearnedKinds false: kinds
// 0 to 2; true: 3 and above) that passes the carrier filter; with GapMode on,
// protocols with a single-value symbol are skipped. Results receives every
// match in library order, and Signals (when given) what each match generated.
// Returns 1. An exception of the decoder leaves
// Results as far as it was built.
int32_t SearchProtocols(const UserStrArray& Wave, TMyParamsListArr& Results, int32_t Carrier, double SpaceTol,
                        double MarkTol, double LengthTol, double CarrierTol, bool LearnedKinds);
int32_t SearchProtocolsIn(TMyClientGsList& Library, const UserStrArray& Wave, TMyParamsListArr& Results,
                          int32_t Carrier, double SpaceTol, double MarkTol, double LengthTol, double CarrierTol,
                          bool LearnedKinds, TSearchCompare Compare = TSearchCompare::Durations,
                          TMatchSignals* Signals = nullptr);

// Decodes Wave with the one protocol at LibIndex. Results gets the match, or a
// failure item (LibIndex -1) when KeepFailure is set, or nothing. False only
// when the carrier filter rejects the protocol (Results empty then).
bool MatchProtocol(const UserStrArray& Wave, TMyParamsListArr& Results, int32_t Carrier, double SpaceTol,
                   double MarkTol, double LengthTol, double CarrierTol, int32_t LibIndex, bool KeepFailure);
bool MatchProtocolIn(TMyClientGsList& Library, const UserStrArray& Wave, TMyParamsListArr& Results,
                     int32_t Carrier, double SpaceTol, double MarkTol, double LengthTol, double CarrierTol,
                     int32_t LibIndex, bool KeepFailure);

// "PID0043", "PID0044" or "PID0045" in any letter case.
bool IsPid0043Family(std::string_view Pid);
// When a member of that family matched, cuts Results to exactly one match: the
// family member that the signal's timing and carrier point to (or the first
// family match found). A list without a family member is left as it is.
void ResolvePid0043Family(const UserStrArray& Wave, TMyParamsListArr& Results);

// The current local date and time as days since 30 December 1899.
double NowAsDateTime();

} // namespace irt
