/*
 * Tests the client's share files: the share index cached from a list reply, and the owner database
 * that SaveTeleShareFile writes as a zlib stream and that ListTeleShareFile and ExtractTeleShare
 * read back. The fixture points AppPath and UserDataPath into a temporary folder, so every file a
 * test writes lands there. listReply and ownerReply build server replies whose records follow a
 * 293-byte header. The other tests corrupt the stored bytes and check that readers return nothing
 * and keep or delete the file as expected.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/OnlineFixture.h"
#include "online/ShareDatabase.h"
#include "online/ShareFileCtrl.h"
#include "platform/AtomicFile.h"
#include "platform/ZStream.h"

using namespace irt;
using namespace irt::test;

namespace {

class ShareFiles : public ::testing::Test {
protected:
    TempDir dir;
    ScopedValue<std::string> app{AppPath, dir.folder() + "app/"};
    ScopedValue<std::string> data{UserDataPath, dir.folder() + "data/"};
};

Bytes listReply(const std::vector<TShareDataItem>& items, int32_t count, int32_t total = -1) {
    Bytes out;
    ByteWriter w(out);
    TShareReplyHeader h;
    h.Success = 1;
    h.CountOrScore = count;
    // Without an explicit total, the total is 293 + 286 per item; two items give 865.
    h.TotalLength = total >= 0 ? total : int32_t(293 + 286 * items.size());
    WriteShareReplyHeader(w, h);
    for (const TShareDataItem& i : items) WriteShareDataItem(w, i);
    return out;
}

TShareDataItem item(int32_t id, const char* type, const char* brand, const char* model) {
    TShareDataItem i;
    i.ShareId = id;
    i.DeviceType = type;
    i.Brand = brand;
    i.Model = model;
    i.Provider = "alice";
    return i;
}

// Path of the cache written by SaveShareIndex.
std::string indexFile() { return UserDataPath + "Data/ShareIndex.dat"; }

} // namespace

TEST_F(ShareFiles, ShareIndexFromAReplyAndFromTheCache) {
    Bytes reply = listReply({item(1, " tv ", "sony ", " rm-1 "), item(2, "dvd", "lg", "x")}, 2);
    TShareDataItems items;
    // From a reply, type, brand and model are trimmed and upper-cased, while the provider is kept
    // as given.
    LoadShareIndex(reply, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].DeviceType, "TV");
    EXPECT_EQ(items[0].Brand, "SONY");
    EXPECT_EQ(items[0].Model, "RM-1");
    EXPECT_EQ(items[1].Provider, "alice");
    ASSERT_TRUE(SaveShareIndex(reply));
    LoadShareIndex(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Model, "rm-1"); // from the cache the model is only trimmed
}

TEST_F(ShareFiles, ACacheThatDoesNotAddUp) {
    struct Case {
        const char* what;
        Bytes file;
        bool kept;
    };
    Bytes one = listReply({item(1, "TV", "A", "B")}, 1);
    // Each case gives the bytes to save, what the case checks, and whether the cache file is still
    // there after loading.
    const Case cases[] = {
        {"a list with no record: empty, kept", listReply({}, 0), true},
        {"count disagrees with the length: deleted", listReply({item(1, "TV", "A", "B")}, 2), false},
        {"total length wrong: kept", listReply({item(1, "TV", "A", "B")}, 1, 300), true},
        {"negative count: deleted", listReply({item(1, "TV", "A", "B")}, -1), false},
        {"cut short: kept", Bytes(one.begin(), one.end() - 1), true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SaveShareIndex(c.file));
        // Starts from a non-empty list to show that loading replaces it, even when the cache is
        // rejected.
        TShareDataItems items{item(9, "X", "Y", "Z")};
        LoadShareIndex(items);
        EXPECT_TRUE(items.empty()) << c.what;
        EXPECT_EQ(IsRegularFile(indexFile()), c.kept) << c.what;
        // The same bytes given as a reply are rejected too.
        LoadShareIndex(c.file, items);
        EXPECT_TRUE(items.empty()) << c.what;
    }
}

namespace {

Bytes ownerReply(const std::vector<TShareFileCtrlEntry>& entries) {
    Bytes out = BuildTeleShareContent("server", false, entries);
    // Prepends 293 zero bytes, matching the offset later passed to SaveTeleShareFile.
    out.insert(out.begin(), 293, uint8_t(0));
    return out;
}

TShareFileCtrlEntry entry(int32_t id, const char* brand, std::string payload) {
    TShareFileCtrlEntry e;
    e.Item.ShareId = id;
    e.Item.DeviceType = "TV";
    e.Item.Brand = brand;
    e.Item.Model = "M";
    e.Payload = B(payload);
    return e;
}

std::string ownerFile() { return UserDataPath + "data/sharefile.dat"; }

} // namespace

TEST_F(ShareFiles, OwnerDatabaseStoreListExtract) {
    // Ids 5 and 6 differ, and id 5 appears twice to test which entry extraction picks.
    Bytes reply = ownerReply({entry(5, "Sony", "first"), entry(6, "LG", "second"), entry(5, "Dup", "third")});
    ASSERT_TRUE(SaveTeleShareFile(reply, 293, "acme", true));
    TShareFileCtrlListArr list;
    // Saved as "acme" but listed as "ACME": the owner name is matched without regard to case.
    EXPECT_TRUE(ListTeleShareFile("ACME", list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].Brand, "LG");
    // 6 is the length of "second".
    EXPECT_EQ(list[1].PayloadLength, 6u);
    Bytes got;
    ExtractTeleShare(got, 5);
    EXPECT_EQ(got, B("first")); // the first of two with one id
    ExtractTeleShare(got, 7);
    EXPECT_TRUE(got.empty());

    // Another owner lists nothing but still extracts.
    EXPECT_FALSE(ListTeleShareFile("other", list));
    EXPECT_TRUE(list.empty());
    ExtractTeleShare(got, 6);
    EXPECT_EQ(got, B("second"));

    // Browse flag off: False with the items listed.
    ASSERT_TRUE(SaveTeleShareFile(reply, 293, "acme", false));
    EXPECT_FALSE(ListTeleShareFile("acme", list));
    EXPECT_EQ(list.size(), 3u);

    // The file is one zlib stream whose header carries owner, length and flag.
    Bytes packed, content;
    ASSERT_TRUE(ReadWholeFile(ownerFile(), packed, 1 << 20));
    ASSERT_TRUE(InflateBytes(packed, content));
    // The stored content is the reply without its 293-byte prefix.
    EXPECT_EQ(content.size(), reply.size() - 293);
    EXPECT_EQ(content[0], 4);
    // Bytes 13 and 14, read little-endian, hold the content's own length.
    EXPECT_EQ(size_t(content[13] | content[14] << 8), content.size());
    // Byte 21 follows the browse flag, which was saved as false.
    EXPECT_EQ(content[21], 0);
}

TEST_F(ShareFiles, DamagedOwnerDatabases) {
    Bytes reply = ownerReply({entry(5, "Sony", "first")});
    ASSERT_TRUE(SaveTeleShareFile(reply, 293, "acme", true));
    Bytes packed, content;
    ASSERT_TRUE(ReadWholeFile(ownerFile(), packed, 1 << 20));
    ASSERT_TRUE(InflateBytes(packed, content));

    auto store = [&](const Bytes& c) { ASSERT_TRUE(WriteFileAtomic(ownerFile(), DeflateBytes(c))); };
    Bytes wrongLength = content;
    // Flipping the low bit makes the stored length disagree with the real one.
    wrongLength[13] ^= 1;
    Bytes itemTooLong = content;
    itemTooLong[22 + 109] = 200; // payload length beyond the end
    Bytes manyItems = content;
    // Bytes 9 to 12 are set to 0x7FFFFFFF, read little-endian, far beyond what the content can
    // hold.
    manyItems[9] = 0xFF, manyItems[10] = 0xFF, manyItems[11] = 0xFF, manyItems[12] = 0x7F;
    // The fourth case keeps only the first 21 bytes, which is too short for the header.
    for (const Bytes& bad : {wrongLength, itemTooLong, manyItems, Bytes(content.begin(), content.begin() + 21)}) {
        store(bad);
        TShareFileCtrlListArr list;
        EXPECT_FALSE(ListTeleShareFile("acme", list));
        EXPECT_TRUE(list.empty());
    }
    ASSERT_TRUE(WriteFileAtomic(ownerFile(), B("no zlib here")));
    TShareFileCtrlListArr list;
    EXPECT_FALSE(ListTeleShareFile("acme", list));
    // Starts non-empty to show that extraction clears the output when the file cannot be read.
    Bytes got{1};
    ExtractTeleShare(got, 5);
    EXPECT_TRUE(got.empty());
    // Too short a content is not stored; the old file stays.
    EXPECT_FALSE(SaveTeleShareFile(Bytes(293 + 21, 0), 293, "acme", true));
    // A reply shorter than the 293-byte offset is refused as well.
    EXPECT_FALSE(SaveTeleShareFile(Bytes(10, 0), 293, "acme", true));
}

TEST_F(ShareFiles, AStaleTemporaryFileIsRemoved) {
    ASSERT_TRUE(SaveTeleShareFile(ownerReply({entry(5, "Sony", "first")}), 293, "acme", true));
    // Name of the temporary file that a save would use.
    std::string stale = ownerFile() + "tmp";
    ASSERT_TRUE(WriteFileAtomic(stale, B("left by an earlier run")));
    TShareFileCtrlListArr list;
    // Listing removes the leftover temporary file and still reads the real one.
    EXPECT_TRUE(ListTeleShareFile("acme", list));
    EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST_F(ShareFiles, ReadingNeverTouchesAPathOutsideTheDataFolder) {
    ASSERT_TRUE(SaveTeleShareFile(ownerReply({entry(5, "Sony", "first")}), 293, "acme", true));
    // The data folder cannot be made (a file stands where it should be), and the
    // current folder holds a file named "tmp" that is none of ours.
    dir.write("blocker", "x");
    dir.write("cwd/tmp", "someone else's file");
    UserDataPath = dir.folder() + "blocker/";
    std::filesystem::path before = std::filesystem::current_path();
    // Moving into cwd means any relative "tmp" path would hit the file written above.
    std::filesystem::current_path(dir.file("cwd"));
    TShareFileCtrlListArr list;
    bool listed = ListTeleShareFile("acme", list);
    Bytes got;
    ExtractTeleShare(got, 5);
    // Restores the folder before the checks, so a failed expectation cannot leave later tests in
    // the wrong folder.
    std::filesystem::current_path(before);
    EXPECT_FALSE(listed);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(dir.read("cwd/tmp"), "someone else's file");
}
