/*
 * Reads protocol ids of the form PIDnnnn and keeps one process-wide slot for an external wave
 * sink. SetExternalWaveSink fills the slot. SendWaveToExternalTool packs the pulses with
 * ExternalWavePayload and passes them on only while a sink is set.
 */
#include "protocol/IrPub.h"

#include "platform/ByteIO.h"

namespace irt {

int16_t PidToNumber(std::string_view Text) {
    if (Text.size() != 7) return -1;
    // (c | 0x20) turns an ASCII capital into its lower-case letter, so "PID", "pid" and "Pid" all
    // match.
    for (size_t i = 0; i < 3; ++i)
        if ((Text[i] | 0x20) != "pid"[i]) return -1;
    int16_t n = 0;
    for (size_t i = 3; i < 7; ++i) {
        if (Text[i] < '0' || Text[i] > '9') return -1;
        // Four digits give at most 9999, which fits in int16_t.
        n = int16_t(n * 10 + (Text[i] - '0'));
    }
    return n;
}

namespace {
std::shared_ptr<IExternalWaveSink>& sinkSlot() {
    static std::shared_ptr<IExternalWaveSink> sink;
    return sink;
}
} // namespace

void SetExternalWaveSink(std::shared_ptr<IExternalWaveSink> Sink) { sinkSlot() = std::move(Sink); }

TSSByteArray ExternalWavePayload(const UserStrArray& Pulses, int32_t Extra) {
    Bytes out;
    out.reserve(4 * (Pulses.size() + 1));
    ByteWriter w(out);
    for (int32_t d : Pulses) w.i32(d);
    w.i32(Extra);
    return out;
}

void SendWaveToExternalTool(const UserStrArray& Pulses, int32_t Extra) {
    // Copying the shared_ptr keeps the sink alive during Send, even if the slot is replaced
    // meanwhile.
    if (auto sink = sinkSlot()) sink->Send(ExternalWavePayload(Pulses, Extra));
}

} // namespace irt
