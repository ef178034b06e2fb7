/*
 * Builds test inputs from shipped data files. The protocol library is loaded once and shared by
 * every caller, while models are reparsed on each lookup. Usb6CodeSet starts a code set from one
 * model, and PutKey then places keys whose parameters RandomParams draws.
 */
#pragma once
// The shipped protocol library and the shipped USB-family model, and code sets
// filled from them, for the USB-family image tests.

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "codedata/CodeSet.h"
#include "codedata/ModelFile.h"
#include "protocol/ProtocolLibrary.h"
#include "protocol/RadixDigits.h"
#include "lib/ModelsText.h"

namespace irt::test {

inline TMyClientGsList& ShippedLibrary() {
    static TMyClientGsList lib;
    // Both statics are set on the first call only, so the library file is read once. The check of
    // rc still runs on every call.
    static const int16_t rc = LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib);
    EXPECT_EQ(rc, LibOk);
    return lib;
}

inline TMyModelRecord ShippedModel(const std::string& name) {
    std::ifstream in(std::string(IRT_DATASRC_DIR) + "/models.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    TMyModelRecords models;
    std::string error;
    EXPECT_TRUE(ParseModelsText(text.str(), models, error)) << error;
    // Returns the first model whose name matches exactly. If none matches, the test is failed and
    // a default record is returned.
    for (const TMyModelRecord& m : models)
        if (m.ModelName.str() == name) return m;
    ADD_FAILURE() << "no model " << name;
    return {};
}

inline TCurrCodeInfo Usb6CodeSet() {
    TCurrCodeInfo info;
    info.ApplyModelFrame(ShippedModel("USB-6 Universal"));
    info.UsbFamily = 1;
    for (int32_t p = 0; p < info.PageCount; ++p) {
        info.CodeId[size_t(p)] = -1;
        info.Source[size_t(p)] = 2;
    }
    return info;
}

// Random values within each user parameter's digit count.
inline TKeyParams RandomParams(const TMyTeeView& view, std::mt19937& rng) {
    TTrueParaArray params;
    GetUserParams(view, false, params);
    int32_t radix = std::max(2, SymbolCount(view));
    TKeyParams out{};
    for (size_t i = 0; i < params.size() && i < out.size(); ++i) {
        long double limit = std::pow(static_cast<long double>(radix), params[i].DigitCount);
        // Caps the range at 10^18 so the cast to uint64_t cannot overflow. For example, radix 2
        // with 8 digits draws from 0 to 255.
        uint64_t top = limit > 1e18L ? uint64_t(1e18) : uint64_t(limit);
        out[i] = int64_t(std::uniform_int_distribution<uint64_t>(0, top - 1)(rng));
    }
    return out;
}

inline void PutKey(TCurrCodeInfo& info, const TMyClientGsList& lib, int32_t page, int32_t slot, int32_t libIndex,
                   const TKeyParams& params) {
    // Page and slot index the arrays without a check, so both must be in range. The PID is taken
    // from the library entry's root record.
    TSrcKeyInfo& s = info.KeySlots[size_t(page)][size_t(slot)];
    s.ProtocolIndex = libIndex;
    s.PID = lib[size_t(libIndex)].View->RootRec()->PID.view();
    s.Params = params;
}

} // namespace irt::test
