#pragma once
// The shipped protocol library and the shipped IR-family model, and code sets
// filled from them, for the IR-family image tests.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "codedata/CodeSet.h"
#include "codedata/ModelFile.h"
#include "protocol/ProtocolLibrary.h"
#include "protocol/ProtocolTree.h"

namespace irt::test {

inline TMyClientGsList& shippedLibrary() {
    static TMyClientGsList lib;
    static const int16_t rc = LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib);
    EXPECT_EQ(rc, LibOk);
    return lib;
}

inline TMyModelRecord shippedModel(const char* name) {
    std::ifstream in(std::string(IRT_DATA_DIR) + "/model.RMF", std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TMyModelRecords models;
    EXPECT_TRUE(ParseModelFile(file, models));
    for (const auto& m : models)
        if (m.ModelName == name) return m;
    ADD_FAILURE() << "no model " << name;
    return {};
}

inline constexpr const char* IrModelName = "IR-4 Universal";

// A code set of the shipped IR-family model with every page cleared and
// marked as edited by the user.
inline TCurrCodeInfo irCodeSet() {
    TCurrCodeInfo info;
    info.ApplyModelFrame(shippedModel(IrModelName));
    for (int32_t p = 0; p < info.PageCount; ++p) {
        info.Source[size_t(p)] = 2;
        info.Brand[size_t(p)] = "Brand" + std::to_string(p);
        info.Model[size_t(p)] = "Model" + std::to_string(p);
    }
    return info;
}

// Random values that fit each user parameter's digits.
inline TKeyParams randomParams(const TMyTeeView& view, std::mt19937& rng) {
    TTrueParaArray params;
    GetUserParams(view, false, params);
    TKeyParams values{};
    const int32_t symbols = std::max(2, SymbolCount(view));
    for (size_t i = 0; i < params.size() && i < values.size(); ++i) {
        uint64_t limit = 1;
        for (int32_t d = 0; d < params[i].DigitCount && limit < (uint64_t(1) << 32); ++d) limit *= uint64_t(symbols);
        limit = std::min<uint64_t>(limit, uint64_t(1) << 32);
        values[i] = int64_t(std::uniform_int_distribution<uint64_t>(0, limit - 1)(rng));
    }
    return values;
}

inline void putProtocolKey(TCurrCodeInfo& info, int32_t page, size_t slot, int32_t libIndex, const TKeyParams& values) {
    const TMyTeeView& view = *shippedLibrary()[size_t(libIndex)].View;
    TSrcKeyInfo& s = info.KeySlots[size_t(page)][slot];
    s.ProtocolIndex = libIndex;
    s.PID = view.RootRec()->PID.view();
    s.ProtocolName = view.RootRec()->Name.view();
    s.Params = values;
}

} // namespace irt::test
