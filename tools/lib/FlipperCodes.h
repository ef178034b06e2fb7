#pragma once
// The protocols of our library that carry the parsed codes of the Flipper-IRDB
// collection, and the parameter values of each code.

#include <string>

#include "lib/FlipperIrFile.h"
#include "protocol/IrTypes.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

// Our PID and parameter values (in the protocol's parameter order, not yet cut
// to the parameters' widths) for a parsed code; false for a raw capture or a
// protocol we do not carry.
bool FlipperCodeToProtocol(const FlipperSignal& Signal, std::string& Pid, TInt64Arr& Values);

// The widths in bits of a protocol's plain parameters, in order.
std::vector<int> ParameterBits(const TProtocolEntry& Entry);
// Cuts the values to the protocol's parameter widths; false when the counts differ.
bool FitParameterValues(const TProtocolEntry& Entry, TInt64Arr& Values);

} // namespace irt
