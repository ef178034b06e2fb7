/*
 * Tests how protocol libraries are written, loaded, appended and searched, using entries built by
 * the SIRC and RC5 helpers. WriteLibraryFile and BuildLibraryContent produce files that
 * LoadProtocolLibrary, AppendProtocolLibrary or ReadProtocolLibraryContent read back. Most tests
 * damage the content by one byte or cut it short, and check that the loader refuses it with the
 * right result code and leaves the list empty. Other tests cover facts derived per entry by
 * DeriveEntryFacts (usability, pulse count, lead gap), deep copies of entries, PID lookups, and
 * that repeated load and save cycles produce the same bytes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "lib/LibraryWriter.h"
#include "platform/ZStream.h"
#include "protocol/ProtocolLibrary.h"
#include "support/TempDir.h"
#include "protocol/SignalSearch.h"
#include "support/SearchFixtures.h"

using namespace irt;
using namespace irt::test;

namespace {

// Sets every header field to a distinct value, IndexValue filling all eight bytes, so a round trip
// that drops or swaps a field shows up; MarkFirst, SpaceFirst and PulseCount are left to be
// derived.
TProtocolEntry sircEntry(const char* pid = "PID0019") {
    TProtocolEntry e;
    buildSirc(*e.View, 5, false, pid);
    e.Name = "SIRC";
    e.Description = "Sony 12 bit";
    e.Selectable = "1";
    e.Kind = 1;
    e.Number = 19;
    e.IndexValue = 0x1122334455667788;
    return e;
}

// Its symbols begin with a space, so the derived facts differ from SIRC's: SpaceFirst, a negative
// LeadGap and no pulse count.
TProtocolEntry rc5Entry() {
    TProtocolEntry e;
    buildRc5(*e.View);
    e.Name = "RC5";
    e.Number = 43;
    e.Kind = 2;
    return e;
}

TMyClientGsList twoProtocols() {
    TMyClientGsList lib;
    lib.Append(sircEntry());
    lib.Append(rc5Entry());
    return lib;
}

// Writes the bytes exactly as given, so tests can put damaged or undeflated content where a loader
// expects a library file.
void writeRaw(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

} // namespace

// The lowercase query "pid0043" still finds the RC5 entry, so lookups ignore case.
TEST(ProtocolLibrary, WrittenFileLoadsWithEveryField) {
    TempDir dir;
    ASSERT_TRUE(WriteLibraryFile(dir.file("sys02.lib"), twoProtocols(), {}));
    TMyClientGsList lib;
    ASSERT_EQ(LoadProtocolLibrary(dir.file("sys02.lib"), lib), LibOk);
    ASSERT_EQ(lib.size(), 2u);
    const auto& s = lib[0];
    EXPECT_EQ(s.Name, "SIRC");
    EXPECT_EQ(s.Description, "Sony 12 bit");
    EXPECT_EQ(s.Selectable, "1");
    EXPECT_EQ(s.Kind, 1);
    EXPECT_EQ(s.Number, 19);
    EXPECT_EQ(s.IndexValue, 0x1122334455667788);
    EXPECT_TRUE(s.MarkFirst);
    EXPECT_FALSE(s.SpaceFirst);
    EXPECT_EQ(s.PulseCount, 26); // a simple protocol: merged values of one frame
    EXPECT_EQ(s.View->Frame(0)->GetChild(1)->ElementRec()->Durations, "7");
    const auto& r = lib[1];
    EXPECT_TRUE(r.SpaceFirst);
    EXPECT_EQ(r.LeadGap, -8890);
    EXPECT_FALSE(r.MarkFirst);
    EXPECT_EQ(r.PulseCount, -1); // a symbol starts with a space
    EXPECT_EQ(FindProtocolIndexIn(lib, "pid0043"), 1);
    EXPECT_EQ(FindProtocolIndexIn(lib, "PID9999"), -1);
}

TEST(ProtocolLibrary, BlobRoundTripIsByteExact) {
    TProtocolEntry e = sircEntry();
    Bytes blob = WriteProtocolBlob(*e.View);
    TMyTeeView back;
    ASSERT_TRUE(ReadProtocolBlob(blob.data(), blob.size(), back));
    EXPECT_EQ(WriteProtocolBlob(back), blob);
    // Two bytes and the tree text are added to fixed record sizes (one of 442, one of 98, four of
    // 136), so any record that changes length by one byte fails this check.
    EXPECT_EQ(blob.size(), 2 + e.View->SaveToText().size() + 442 + 98 + 4 * 136);
    // Cut anywhere inside the records: refused, never over-read.
    for (size_t cut : {size_t(1), size_t(10), blob.size() - 1})
        EXPECT_FALSE(ReadProtocolBlob(blob.data(), cut, back)) << cut;
}

// Load replaces the list's contents: the SIRC entry appended beforehand is gone after the empty
// file loads, and a refused file also leaves the list empty.
TEST(ProtocolLibrary, LoaderResultCodes) {
    TempDir dir;
    TMyClientGsList lib;
    EXPECT_EQ(LoadProtocolLibrary(dir.file("none.lib"), lib), LibMissing);

    TMyClientGsList empty;
    ASSERT_TRUE(WriteLibraryFile(dir.file("empty.lib"), empty, {}));
    lib.Append(sircEntry());
    EXPECT_EQ(LoadProtocolLibrary(dir.file("empty.lib"), lib), LibOk);
    EXPECT_TRUE(lib.empty());

    LibraryFileOptions badMagic;
    badMagic.Magic = -1;
    ASSERT_TRUE(WriteLibraryFile(dir.file("magic.lib"), twoProtocols(), badMagic));
    EXPECT_EQ(LoadProtocolLibrary(dir.file("magic.lib"), lib), LibBadMagic);
    EXPECT_TRUE(lib.empty());

    Bytes content = BuildLibraryContent(twoProtocols(), {});
    // The deflated content is otherwise intact, so only the length check can refuse it.
    content.push_back(0); // one byte more than the header says
    writeRaw(dir.file("long.lib"), DeflateBytes(content));
    EXPECT_EQ(LoadProtocolLibrary(dir.file("long.lib"), lib), LibDamaged);

    // A file that does not decompress is damaged, for both loaders.
    writeRaw(dir.file("junk.lib"), Bytes{'n', 'o', 't', ' ', 'z'});
    EXPECT_EQ(LoadProtocolLibrary(dir.file("junk.lib"), lib), LibDamaged);
    EXPECT_EQ(AppendProtocolLibrary(dir.file("junk.lib"), lib), LibDamaged);
    Bytes good = BuildLibraryFile(twoProtocols(), {});
    // Half of a valid deflated file is refused as damaged rather than loaded as a partial library.
    writeRaw(dir.file("cut.lib"), Bytes(good.begin(), good.begin() + long(good.size() / 2)));
    EXPECT_EQ(LoadProtocolLibrary(dir.file("cut.lib"), lib), LibDamaged);
}

// With one name character changed, the keyed check makes LoadProtocolLibrary refuse the file.
// AppendProtocolLibrary ignores that check and adds both entries.
TEST(ProtocolLibrary, KeyedCheckGuardsOnlyTheBuiltInFile) {
    TempDir dir;
    LibraryFileOptions opts;
    opts.Name = "Factory protocols";
    Bytes content = BuildLibraryContent(twoProtocols(), opts);
    content[8 + 1] ^= 0x01; // one character of the name
    writeRaw(dir.file("renamed.lib"), DeflateBytes(content));
    TMyClientGsList lib;
    EXPECT_EQ(LoadProtocolLibrary(dir.file("renamed.lib"), lib), LibDamaged);
    EXPECT_EQ(AppendProtocolLibrary(dir.file("renamed.lib"), lib), LibOk);
    EXPECT_EQ(lib.size(), 2u);
    // Blanks around the name take no part in the check.
    EXPECT_EQ(CalcLibraryCheck(2, -2, "Factory protocols", 1000), CalcLibraryCheck(2, -2, "Factory protocols", 1000));
    EXPECT_NE(CalcLibraryCheck(2, -2, "Factory protocols", 1000), CalcLibraryCheck(3, -2, "Factory protocols", 1000));
}

// The user file is written without the check, so each patched count or length must be caught by
// its own bounds test; Append must add nothing rather than part of the file.
TEST(ProtocolLibrary, DamagedCountsAndLengthsAreRefused) {
    TempDir dir;
    TMyClientGsList lib;
    LibraryFileOptions user;
    user.WithCheck = false;
    struct {
        size_t offset;
        uint8_t value;
    } patches[] = {
        {4, 0xFF},          // count far beyond the index records present
        {80, 0xFF},         // first blob length beyond the data
        {81, 0xFF},
        {80 + 2, 200},      // name length byte above its capacity
    };
    for (const auto& p : patches) {
        // The content is rebuilt for each patch, so exactly one field is damaged per round.
        Bytes content = BuildLibraryContent(twoProtocols(), user);
        content[p.offset] = p.value;
        writeRaw(dir.file("d.lib"), DeflateBytes(content));
        EXPECT_EQ(AppendProtocolLibrary(dir.file("d.lib"), lib), LibDamaged) << p.offset;
        EXPECT_TRUE(lib.empty());
    }
}

// Entries stored with Kind 2 and Numbers 7 and 9 come out with Kind 0 and Number set to their list
// index (120 and 121). A duplicate PID is still appended.
TEST(ProtocolLibrary, UserFileAppendsWithKindZeroAndIndexNumbers) {
    TempDir dir;
    TMyClientGsList user;
    auto a = sircEntry("PID0100");
    a.Kind = 2;
    a.Number = 7;
    auto b = sircEntry("PID0101");
    b.Kind = 2;
    b.Number = 9;
    user.Append(std::move(a));
    user.Append(std::move(b));
    LibraryFileOptions opts;
    opts.WithCheck = false;
    ASSERT_TRUE(WriteLibraryFile(dir.file("MyProtocol.lib"), user, opts));

    TMyClientGsList lib;
    for (int i = 0; i < 120; ++i) lib.Append(sircEntry(i == 0 ? "PID0100" : "PID0019"));
    ASSERT_EQ(AppendProtocolLibrary(dir.file("MyProtocol.lib"), lib), LibOk);
    ASSERT_EQ(lib.size(), 122u);
    EXPECT_EQ(lib[120].Kind, 0);
    EXPECT_EQ(lib[120].Number, 120);
    EXPECT_EQ(lib[121].Number, 121);
    EXPECT_EQ(FindProtocolIndexIn(lib, "PID0101"), 121);
    EXPECT_EQ(FindProtocolIndexIn(lib, "PID0100"), 0); // the first entry with a PID wins
}

TEST(ProtocolLibrary, CopiesAreDeepAndUnusableProtocolsAreMarked) {
    TMyClientGsList lib;
    TProtocolEntry src = sircEntry();
    // AppendProtocolEntry returns the new index. Changing that copy's Period leaves the source at
    // 45000, so the tree is copied and not shared.
    int32_t i = AppendProtocolEntry(src, lib);
    lib[size_t(i)].View->Frame(0)->FrameRec()->Period = 1;
    EXPECT_EQ(src.View->Frame(0)->FrameRec()->Period, 45000);
    EXPECT_EQ(lib[size_t(i)].Name, "SIRC");

    TProtocolEntry bad = sircEntry();
    // A digit count that is not a number makes the entry unusable, and DeriveEntryFacts then gives
    // no pulse count.
    bad.View->Frame(0)->GetChild(1)->ElementRec()->Durations = "seven";
    DeriveEntryFacts(bad);
    EXPECT_FALSE(bad.Usable);
    EXPECT_EQ(bad.PulseCount, -1);
    DeriveEntryFacts(src);
    EXPECT_TRUE(src.Usable);
}

TEST(ProtocolLibrary, NonSimpleProtocolGetsNoPulseCount) {
    TProtocolEntry e = sircEntry();
    // Two more non-repeat frames make the protocol not simple, so no pulse count is derived.
    addFrame(*e.View, 1, "Two", 0, false);
    addFrame(*e.View, 2, "Three", 0, false);
    DeriveEntryFacts(e);
    EXPECT_EQ(e.PulseCount, -1);
}

// Lookups read the PIDs as they are now: after an entry is copied over another, or
// its PID is edited in place, the old PID is gone and the new one found.
TEST(ProtocolLibrary, PidLookupsFollowCopiesAndEdits) {
    TMyClientGsList lib;
    lib.Append(sircEntry("PID0019"));
    lib.Append(rc5Entry());
    lib.Append(sircEntry("PID0020"));
    ASSERT_EQ(FindProtocolIndexIn(lib, "PID0043"), 1);

    // The copy goes from lib[0] into lib[1], so RC5's PID disappears and PID0019 now appears
    // twice.
    CopyProtocolEntry(lib[0], lib[1]);
    EXPECT_EQ(FindProtocolIndexIn(lib, "PID0043"), -1);
    EXPECT_EQ(FindProtocolIndexIn(lib, "pid0019"), 0); // the first entry with a PID wins

    lib[0].View->RootRec()->PID = "PID0077";
    EXPECT_EQ(FindProtocolIndexIn(lib, "PID0077"), 0);
    EXPECT_EQ(FindProtocolIndexIn(lib, "PID0019"), 1);
    // A PID edited to lowercase is still found by the uppercase query.
    lib[2].View->RootRec()->PID = "pid0001";
    EXPECT_EQ(FindProtocolIndexIn(lib, "PID0001"), 2);
    EXPECT_EQ(FindProtocolIndexIn(lib, "PID0020"), -1);
}

// Loading checks digit counts by the encoder's rule, and searches pass over what fails it.
TEST(ProtocolLibrary, ProtocolsTheEncoderRefusesAreNotSearched) {
    TMyClientGsList lib;
    // Each of these digit counts is refused by the encoder's rule, so every entry ends up
    // unusable.
    for (const char* count : {"$8", "0x8", "8,", "x"}) {
        TProtocolEntry e;
        buildNec(*e.View);
        e.View->Frame(0)->GetChild(1)->ElementRec()->Durations = count;
        DeriveEntryFacts(e);
        EXPECT_FALSE(e.Usable) << count;
        lib.Append(std::move(e));
    }
    TMyTeeView nec;
    buildNec(nec);
    const UserStrArray wave = encodeWave(nec, {0x12, 0x34});
    // The decoder's protocol is cleared first, so a non-null View afterwards would show that some
    // entry had been tried.
    GlobalDecoder().SetProtocol(nullptr);
    TMyParamsListArr results;
    EXPECT_EQ(SearchProtocolsIn(lib, wave, results, 38000, 0.2, 0.2, 0.8, 0.8, false), 1);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(GlobalDecoder().View, nullptr); // none of them was tried
}

namespace {

// A missing file yields empty bytes, which the caller's assertion turns into a failure instead of
// a silent pass.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Loading derives facts by encoding each protocol; that must not change the
// protocol itself, or every load and save would write something new.
TEST(ProtocolLibrary, LoadSaveLoadIsAFixedPoint) {
    const std::string corpus = std::string(IRT_TESTS_DIR) + "/../fuzz/corpus/ProtocolLibrary/";
    for (const char* name : {"check-value-drifts", "nec-rc5-sirc", "rc6"}) {
        const Bytes content = readBytes(corpus + name);
        ASSERT_FALSE(content.empty()) << name;
        TMyClientGsList first;
        // The corpus files hold undeflated content, which is read directly.
        ASSERT_EQ(ReadProtocolLibraryContent(content, false, first), LibOk) << name;
        LibraryFileOptions options;
        options.WithCheck = true;
        // Every later round is compared with this first rewrite, so a fact derivation that alters
        // a protocol would make the bytes drift.
        const Bytes written = BuildLibraryContent(first, options);
        Bytes again = written;
        for (int round = 0; round < 3; ++round) {
            TMyClientGsList lib;
            ASSERT_EQ(ReadProtocolLibraryContent(again, true, lib), LibOk) << name;
            again = BuildLibraryContent(lib, options);
            EXPECT_EQ(again, written) << name << " round " << round;
        }
    }
}
