#pragma once
// One key of a remote in transit between the code sources and the code set.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/ShortString.h"
#include "protocol/IrTypes.h"
#include "protocol/ProtocolTree.h"

namespace irt {

constexpr size_t KeyParamCount = 8;

// Whose a key is: one field, so that no key is two.
enum class TKeyOrigin : uint8_t {
    Fill,  // a fill's: a database, a file or text, a read of the remote
    User,  // the user made or chose it: a macro step, a typed or learned code
    Owner, // the owner fill's: its code never shows and never leaves the program
    // Taken for the user's where its source keeps no word of whose it is (a
    // device file, a read of the remote, an earlier build's text): kept like the
    // user's, but not named as the user's own.
    Kept,
};
using TKeyParams = std::array<int64_t, KeyParamCount>;

struct _TPX_Key {
    ShortString<64> KeyName;
    int32_t ProtocolIndex = -1; // index in the protocol library; -1: raw key (RawWave)
    int32_t KeyId = -1;
    TKeyParams Params{};
    TIR_RawWave RawWave;
    bool Assigned = false; // work flag of the slot assignment
    TKeyOrigin Origin = TKeyOrigin::Fill; // see TSrcKeyInfo
    bool IsOwner() const { return Origin == TKeyOrigin::Owner; }
    bool IsUsers() const { return Origin == TKeyOrigin::User || Origin == TKeyOrigin::Kept; }
    // The slot the key was written from, where its text says (a second key set's
    // key sharing the first set's id); -1 when it does not.
    int32_t Slot = -1;
    // Where a record keeps no slot: the key is the n-th of its key id there
    // (0 the first); -1 when not known.
    int32_t IdRank = -1;
    bool operator==(const _TPX_Key&) const = default;
};
using _TPX_Keys = std::vector<_TPX_Key>;

// One key slot of the code set, by page and slot index.
struct TKeySlotRef {
    int32_t Page = -1;
    int32_t Slot = -1;
    bool operator==(const TKeySlotRef&) const = default;
};
using TKeySlotRefs = std::vector<TKeySlotRef>;

// The values a key stores of a decoded signal: the parameters not asked for on
// sending, in order, as many as a key holds; the rest 0.
TKeyParams SettableParams(const TTrueParaArray& Params);

} // namespace irt
