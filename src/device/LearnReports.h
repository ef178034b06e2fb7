#pragma once
// The remote's learned-signal reports, turned into a pulse list (tenths of a
// microsecond, marks positive, spaces negative) and a carrier in Hz. Two layouts:
// a timing table with an index stream, and (product 11) durations packed in 7-bit
// groups. Data starts with the first byte after the report id; several HID
// reports' payloads arrive concatenated.

#include <cstddef>
#include <cstdint>

#include "protocol/IrTypes.h"

namespace irt {

struct LearnedSignal {
    UserStrArray Durations;
    int32_t Carrier = 0;
};

// The device's acknowledgement of the learn-start report: exactly one report
// (ReportPayload bytes) beginning AA F0 00.
bool IsLearnAcknowledgement(const uint8_t* Data, size_t Count, size_t ReportPayload);

// Bytes a timing-table report needs before it is complete; 0 when Count < 4.
size_t TimingReportSize(const uint8_t* Data, size_t Count);

// False drops the report: too short, an index beyond the table, fewer than
// three pairs, or no mark longer than zero.
bool DecodeTimingReport(const uint8_t* Data, size_t Count, LearnedSignal& Out);

// The packed report's end offset (bytes 4..5); 0 when Count < 6.
size_t PackedReportEnd(const uint8_t* Data, size_t Count);

// Kind 4 keeps n values and always estimates the carrier; other kinds add a
// closing 0 and kind 2 is fixed at 38,000 Hz. False drops the report: fewer than
// three pairs (as in the timing layout), the groups run past the end offset or
// the bytes received, a value does not fit, or no mark longer than zero.
bool DecodePackedReport(const uint8_t* Data, size_t Count, LearnedSignal& Out);

} // namespace irt
