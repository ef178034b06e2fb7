// The shipped sources written as a library file and loaded back, as the program
// loads data/sys02.lib.

#include <gtest/gtest.h>

#include <string>

#include "lib/LibraryWriter.h"
#include "support/TempDir.h"
#include "tools/ShippedSources.h"

using namespace irt;
using namespace irt::test;

namespace {

TProtocolEntry ToLibraryEntry(const ProtocolSourceEntry& s) {
    TProtocolEntry e;
    *e.View = s.View;
    e.Name = s.IndexName;
    e.Description = s.Description;
    e.Selectable = s.Selectable;
    e.IndexValue = s.IndexValue;
    e.Kind = s.Kind;
    e.Number = s.Number;
    return e;
}

// The blob without what each encoding writes (the loader encodes simple protocols).
Bytes StableBlob(TMyTeeView View) {
    for (size_t f = 0; f < View.FrameCount(); ++f) {
        TMyTeeMode* frame = View.Frame(f);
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

TEST(ShippedLibrary, LoadsBackUnchanged) {
    const auto& sources = ShippedProtocols();
    ASSERT_FALSE(sources.empty());
    TMyClientGsList written;
    for (const auto& s : sources) written.Append(ToLibraryEntry(s));

    TempDir dir;
    ASSERT_TRUE(WriteLibraryFile(dir.file("sys02.lib"), written, {}));
    TMyClientGsList loaded;
    ASSERT_EQ(LoadProtocolLibrary(dir.file("sys02.lib"), loaded), LibOk);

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
        EXPECT_TRUE(e.Usable);
        EXPECT_EQ(FindProtocolIndexIn(loaded, s.View.RootRec()->PID.view()), int32_t(i));
        // The loader encodes a simple protocol once for its merged pulse count.
        if (IsSimpleProtocol(s.View)) {
            EXPECT_GT(e.PulseCount, 0);
        }
    }
    int32_t rc5 = FindProtocolIndexIn(loaded, "pid0043");
    ASSERT_GE(rc5, 0);
    EXPECT_TRUE(loaded[size_t(rc5)].SpaceFirst);
    EXPECT_EQ(loaded[size_t(rc5)].LeadGap, -8890);
}
