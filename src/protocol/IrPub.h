#pragma once
// Small routines shared by the protocol engine, the device link and the data files.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/IrTypes.h"

namespace irt {

// Number of a protocol id "PIDnnnn" (prefix in any letter case); -1 for anything else.
int16_t PidToNumber(std::string_view Text);
inline bool IsBitSet(uint64_t V, uint8_t Bit) { return Bit < 64 && ((V >> Bit) & 1) == 1; }
// False when B is 0.
inline bool IsMultipleOf(int32_t A, int32_t B) { return B != 0 && A % B == 0; }

// A separate tool that takes learned signals. None is installed: the program
// forwards no learned signal anywhere. A sink set here would get every signal the
// adapter learns.
class IExternalWaveSink {
public:
    virtual ~IExternalWaveSink() = default;
    // Payload: the durations followed by Extra, each a little-endian int32.
    virtual void Send(const TSSByteArray& Payload) = 0;
};

void SetExternalWaveSink(std::shared_ptr<IExternalWaveSink> Sink);
TSSByteArray ExternalWavePayload(const UserStrArray& Pulses, int32_t Extra);
void SendWaveToExternalTool(const UserStrArray& Pulses, int32_t Extra);

} // namespace irt
