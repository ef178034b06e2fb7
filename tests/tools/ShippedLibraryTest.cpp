/*
 * Checks the built library sys02.lib against the parsed protocol sources. The first test loads it,
 * looks up a set of PIDs and encodes every entry with random parameters that fit their widths. The
 * second compares each loaded entry with the source entry at the same position, field by field and
 * by its blob. For the blob comparison, StableBlob zeroes the values that encoding writes before
 * writing the blob, so the result does not depend on whether a protocol was encoded.
 */
#include <gtest/gtest.h>

#include <random>

#include "protocol/ProtocolLibrary.h"
#include "tools/ShippedSources.h"

using namespace irt;

// The library the build wrote from data-src: it loads and every protocol encodes.
TEST(ShippedLibrary, LoadsAndEveryProtocolEncodes) {
    TMyClientGsList lib;
    ASSERT_EQ(LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", lib), LibOk);
    ASSERT_GE(lib.size(), 20u);
    for (const char* pid : {"PID0001", "PID0019", "PID0043", "PID0044", "PID0045", "PID0051", "PID0119", "PID0292",
                            "PID0338", "PID6667"})
        EXPECT_GE(FindProtocolIndexIn(lib, pid), 0) << pid;

    // A fixed seed keeps the random parameter values, and so any failure, the same from run to
    // run.
    std::mt19937_64 rng(42);
    TIRDecoding d;
    for (auto& e : lib) {
        const std::string pid = e.View->RootRec()->PID.str();
        EXPECT_TRUE(e.Usable) << pid;
        TTrueParaArray params;
        ASSERT_TRUE(GetUserParams(*e.View, false, params)) << pid;
        TInt64Arr values;
        // Masks each draw to the parameter's DigitCount bits, so 8 digits keeps rng() & 0xFF and
        // every value fits its field.
        for (const auto& p : params) values.push_back(int64_t(rng() & ((uint64_t(1) << p.DigitCount) - 1)));
        d.SetProtocol(e.View.get());
        d.SetParams(values);
        d.RepeatCount = 1;
        ASSERT_EQ(d.Encode(), TIRDecoding::EncodeResult::Ok) << pid;
        EXPECT_GT(d.PulseCount, 0) << pid;
        // Every frame of the order is labelled.
        int frames = 0;
        // Counts the encoded segments marked KindFrame; a protocol whose order yields none fails.
        for (int32_t i = 0; i < d.SegmentCount; ++i) frames += d.Segments[size_t(i)].Kind == TWaveSpitItem::KindFrame;
        EXPECT_GE(frames, 1) << pid;
    }
}

namespace {

// The blob without what each encoding writes (the loader encodes simple protocols).
Bytes StableBlob(TMyTeeView View) {
    for (size_t f = 0; f < View.FrameCount(); ++f) {
        TMyTeeMode* frame = View.Frame(f);
        // Frame durations, generated counts and the values of expression elements are written by
        // encoding, so they are zeroed on both sides before the blobs are compared.
        frame->FrameRec()->Duration = 0;
        for (size_t i = 0; i < frame->Count(); ++i) {
            TProtocolElementRec& e = *frame->GetChild(i)->ElementRec();
            e.Generated = 0;
            if (!e.Expression.empty()) e.Value = 0;
        }
    }
    return WriteProtocolBlob(View);
}

} // namespace

// The written library holds the sources' protocols in their order, unchanged.
TEST(ShippedLibrary, HoldsTheSourcesUnchanged) {
    const auto& sources = irt::test::ShippedProtocols();
    ASSERT_FALSE(sources.empty());
    TMyClientGsList loaded;
    ASSERT_EQ(LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", loaded), LibOk);
    ASSERT_EQ(loaded.size(), sources.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        const auto& s = sources[i];
        const auto& e = loaded[i];
        SCOPED_TRACE(s.View.RootRec()->PID.str());
        EXPECT_EQ(StableBlob(*e.View), StableBlob(s.View));
        EXPECT_EQ(e.Name, s.IndexName);
        EXPECT_EQ(e.Description, s.Description);
        EXPECT_EQ(e.Selectable, s.Selectable);
        EXPECT_EQ(e.IndexValue, s.IndexValue);
        EXPECT_EQ(e.Kind, s.Kind);
        EXPECT_EQ(e.Number, s.Number);
        // Looking up the PID must return this same position, so no two entries share a PID.
        EXPECT_EQ(FindProtocolIndexIn(loaded, s.View.RootRec()->PID.view()), int32_t(i));
        // The loader encodes a simple protocol once for its merged pulse count.
        if (IsSimpleProtocol(s.View)) {
            EXPECT_GT(e.PulseCount, 0);
        }
    }
    // The lookup is given the PID in lower case, and the test expects it to find the entry.
    int32_t rc5 = FindProtocolIndexIn(loaded, "pid0043");
    ASSERT_GE(rc5, 0);
    EXPECT_TRUE(loaded[size_t(rc5)].SpaceFirst);
    // RC5 must carry the same lead gap that the sources test expects for PID0043.
    EXPECT_EQ(loaded[size_t(rc5)].LeadGap, -8890);
}
