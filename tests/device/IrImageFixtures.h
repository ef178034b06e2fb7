#pragma once
// Code sets of the shipped IR-family model filled from the shipped protocol
// library, for the IR-family image tests (library, model and value helpers are
// shared with the USB-family tests).

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "UsbImageFixtures.h"
#include "codedata/CodeSet.h"
#include "protocol/ProtocolLibrary.h"

namespace irt::test {

inline TMyClientGsList& shippedLibrary() { return ShippedLibrary(); }

inline constexpr const char* IrModelName = "IR-4 Universal";

// A code set of the shipped IR-family model with every page cleared and
// marked as edited by the user.
inline TCurrCodeInfo irCodeSet() {
    TCurrCodeInfo info;
    info.ApplyModelFrame(ShippedModel(IrModelName));
    for (int32_t p = 0; p < info.PageCount; ++p) {
        info.Source[size_t(p)] = 2;
        info.Brand[size_t(p)] = "Brand" + std::to_string(p);
        info.Model[size_t(p)] = "Model" + std::to_string(p);
    }
    return info;
}

inline TKeyParams randomParams(const TMyTeeView& view, std::mt19937& rng) { return RandomParams(view, rng); }

inline void putProtocolKey(TCurrCodeInfo& info, int32_t page, size_t slot, int32_t libIndex, const TKeyParams& values) {
    PutKey(info, shippedLibrary(), page, int32_t(slot), libIndex, values);
}

} // namespace irt::test
