#include <gtest/gtest.h>

#include <random>

#include "protocol/ProtocolLibrary.h"

using namespace irt;

// The library the build wrote from data-src: it loads and every protocol encodes.
TEST(ShippedLibrary, LoadsAndEveryProtocolEncodes) {
    TMyClientGsList lib;
    ASSERT_EQ(LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib), LibOk);
    ASSERT_GE(lib.size(), 20u);
    for (const char* pid : {"PID0001", "PID0019", "PID0043", "PID0044", "PID0045", "PID0051", "PID0119", "PID0292",
                            "PID0338", "PID6667"})
        EXPECT_GE(FindProtocolIndexIn(lib, pid), 0) << pid;

    std::mt19937_64 rng(42);
    TIRDecoding d;
    for (auto& e : lib) {
        const std::string pid = e.View->RootRec()->PID.str();
        EXPECT_TRUE(e.Usable) << pid;
        TTrueParaArray params;
        ASSERT_TRUE(GetUserParams(*e.View, false, params)) << pid;
        TInt64Arr values;
        for (const auto& p : params) values.push_back(int64_t(rng() & ((uint64_t(1) << p.DigitCount) - 1)));
        d.SetProtocol(e.View.get());
        d.SetParams(values);
        d.RepeatCount = 1;
        ASSERT_EQ(d.Encode(), TIRDecoding::EncodeResult::Ok) << pid;
        EXPECT_GT(d.PulseCount, 0) << pid;
        // Every frame of the order is labelled.
        int frames = 0;
        for (int32_t i = 0; i < d.SegmentCount; ++i) frames += d.Segments[size_t(i)].Kind == TWaveSpitItem::KindFrame;
        EXPECT_GE(frames, 1) << pid;
    }
}
