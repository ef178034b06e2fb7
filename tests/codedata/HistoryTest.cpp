// The history of programmed code sets: file layout, the ten newest entries,
// damaged files, the menu, loading an entry back, and background saves.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>

#include "CodedataFixtures.h"
#include "support/SearchFixtures.h"
#include "support/TempDir.h"
#include "codedata/DeviceText.h"
#include "codedata/HiddenCodes.h"
#include "codedata/History.h"
#include "platform/AtomicFile.h"

using namespace irt;
using namespace irt::test;

namespace {

class History : public ::testing::Test {
protected:
    void SetUp() override {
        ProtocolLibrary.Append(makeEntry([](TMyTeeView& v) { buildNec(v); }));
        info.ApplyModelFrame(MakeNumberedModel(1, 0, 4, {"TV", "DVD", "SAT"}));
        info.HistoryIndex = -1;
    }
    void TearDown() override { WaitForHistorySaves(); }
    // A code set told apart by the model text of page 0.
    void mark(const std::string& model, int64_t value) {
        info.Model[0] = model;
        _TPX_Key k;
        k.ProtocolIndex = 0;
        k.KeyName = "K1";
        k.Params[0] = value;
        info.StoreKeyInSlot(0, 0, k);
        info.HistoryIndex = -1;
    }
    Bytes file(const char* name = "History0.dat") const {
        Bytes b;
        ReadWholeFile(folder.userData(name), b, MaxHistoryBytes);
        return b;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> t;
        for (const auto& item : FillHistoryMenu(false)) t.push_back(item.Caption);
        return t;
    }
    ProgramFolder folder;
    TCurrCodeInfo info;
};

TEST_F(History, TitleOfModelCodeAndEmptyPages) {
    info.Model[0] = "A";
    info.CodeText[1] = "T123";
    EXPECT_EQ(MakeHistoryTitle(info), "A |T123 |NULL |");
    info.Model[0] = std::string(16, 'm');
    TCurrCodeInfo many = info;
    many.PageCount = 10;
    for (int p = 0; p < 10; ++p) many.Model[p] = std::string(16, char('a' + p));
    EXPECT_EQ(MakeHistoryTitle(many).size(), HistoryTitleLength);
}

TEST_F(History, LayoutOfTheFile) {
    mark("A", 1);
    _TPX_Key owner;
    owner.ProtocolIndex = 0;
    owner.Origin = TKeyOrigin::Owner;
    info.StoreKeyInSlot(1, 0, owner);
    ASSERT_EQ(SaveToHistory(info), THistorySaveResult::Saved);
    const Bytes b = file();
    ASSERT_GT(b.size(), HistoryHeaderSize);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 11), "tarnwillow");
    EXPECT_EQ(ReadI32At(b, 16), 1);
    EXPECT_EQ(ReadI32At(b, 20), 0x158938);
    EXPECT_EQ(ReadI32At(b, 24), int32_t(b.size()));
    EXPECT_EQ(ReadI32At(b, 28), 1428);
    EXPECT_EQ(b[68], MakeHistoryTitle(info).size());
    EXPECT_EQ(ReadI32At(b, 1328), int32_t(b.size() - 1428));
    EXPECT_EQ(b[1368 + 1], 1);
    EXPECT_EQ(std::string(b.begin() + 1428, b.end()), WriteCodeSetText(info, nullptr, 6));
}

TEST_F(History, EleventhSaveDropsTheOldest) {
    for (int i = 0; i < 11; ++i) {
        mark("M" + std::to_string(i), i);
        ASSERT_EQ(SaveToHistory(info), THistorySaveResult::Saved);
    }
    const auto t = titles();
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0], "0 M10 | | |");
    EXPECT_EQ(t[9], "9 M1 | | |");
    THistoryEntry e;
    ASSERT_TRUE(ReadHistoryEntry(folder.userData("History0.dat"), 9, e));
    EXPECT_FALSE(ReadHistoryEntry(folder.userData("History0.dat"), 10, e));
}

TEST_F(History, NotSavedWhenUnchangedOrATestSet) {
    info.HistoryIndex = 0;
    EXPECT_EQ(SaveToHistory(info), THistorySaveResult::NotNeeded);
    info.HistoryIndex = -1;
    info.CodeText[2] = "test";
    EXPECT_EQ(SaveToHistory(info), THistorySaveResult::NotNeeded);
    EXPECT_EQ(titles(), std::vector<std::string>{"None"});
}

TEST_F(History, FamiliesHaveTheirOwnFiles) {
    mark("IR", 1);
    ASSERT_EQ(SaveToHistory(info), THistorySaveResult::Saved);
    info.UsbFamily = 1;
    mark("USB", 2);
    ASSERT_EQ(SaveToHistory(info), THistorySaveResult::Saved);
    EXPECT_EQ(FillHistoryMenu(true)[0].Caption, "0 USB | | |");
    EXPECT_EQ(FillHistoryMenu(false)[0].Caption, "0 IR | | |");
    EXPECT_EQ(FillHistoryMenu(false).size(), 1u);
}

// Hidden (owner) codes are flagged but never written: the history file is one the
// user can read. Only pages 0..5 have a flag; page 6's codes stay out all the same.
// A hidden page keeps its codes in the history with its mark, so that restoring
// it programs what was programmed; past the six flags no mark could keep it
// hidden, so there it keeps none.
TEST_F(History, EntryLoadsBackHiddenPagesWithTheirCodesAndFlags) {
    TCurrCodeInfo eight;
    eight.ApplyModelFrame(MakeNumberedModel(1, 0, 4, {"1", "2", "3", "4", "5", "6", "7", "8"}));
    eight.HistoryIndex = -1;
    _TPX_Key k;
    k.ProtocolIndex = 0;
    k.Params = {5, 6};
    for (int p = 0; p < 8; ++p) {
        k.Origin = p % 2 == 0 ? TKeyOrigin::Owner : TKeyOrigin::Fill;
        eight.StoreKeyInSlot(p, 1, k);
        eight.Brand[p] = "B" + std::to_string(p);
    }
    ASSERT_EQ(SaveToHistory(eight), THistorySaveResult::Saved);
    TCurrCodeInfo back;
    back.ApplyModelFrame(MakeNumberedModel(1, 0, 4, {"1", "2", "3", "4", "5", "6", "7", "8"}));
    back.HistoryIndex = 0;
    ASSERT_TRUE(LoadHistoryEntry(back, 0));
    for (int p = 0; p < 8; ++p) {
        const bool hidden = p % 2 == 0;
        const bool kept = !hidden || p < 6;
        EXPECT_EQ(back.KeySlots[p][1].ProtocolIndex, kept ? 0 : -1) << p;
        if (kept) {
            EXPECT_EQ(back.KeySlots[p][1].Params[1], 6) << p;
        }
        EXPECT_EQ(back.Brand[p], eight.Brand[p].view()) << p;
        EXPECT_EQ(PageCodesHidden(back, p), hidden && p < 6) << p;
    }
    EXPECT_EQ(back.HistoryIndex, -1);
    EXPECT_FALSE(LoadHistoryEntry(back, 1));
    EXPECT_EQ(ReadHistoryEntryModelId(0, false), 0);
}

// An entry loads into whichever model of the family is current, and its keys go
// to the slots their key ids have there. Each mark goes with its key: the
// owner's key keeps its code hidden and the user's key stays the user's
// wherever it lands, and no fill's key is taken for the owner's or the user's.
TEST_F(History, MarksFollowTheKeysIntoAnotherModelOfTheFamily) {
    auto key = [](const char* Name, int64_t Value, bool Mine, bool Owner) {
        _TPX_Key k;
        k.KeyName = Name;
        k.ProtocolIndex = 0;
        k.Params[0] = Value;
        k.Origin = Owner ? TKeyOrigin::Owner : Mine ? TKeyOrigin::User : TKeyOrigin::Fill;
        return k;
    };
    // Page 0: a fill's key and the owner's; page 1: a fill's key and the user's.
    info.StoreKeyInSlot(0, 0, key("K1", 10, false, false));
    info.StoreKeyInSlot(0, 1, key("K2", 11, false, true));
    info.StoreKeyInSlot(1, 0, key("K1", 20, false, false));
    info.StoreKeyInSlot(1, 1, key("K2", 21, true, false));
    ASSERT_EQ(SaveToHistory(info), THistorySaveResult::Saved);
    WaitForHistorySaves();

    struct Whose {
        bool Mine, Owner;
        bool operator==(const Whose&) const = default;
    };
    struct Case {
        const char* what;
        std::vector<int16_t> keyIds; // of slots 0..3
        Whose fill0, owner, fill1, mine;
    };
    const std::vector<Case> cases{
        {"the same slots", {0, 1, 2, 3}, {false, false}, {false, true}, {false, false}, {true, false}},
        {"K1 and K2 swapped", {1, 0, 2, 3}, {false, false}, {false, true}, {false, false}, {true, false}},
        {"K3 and K4 swapped", {0, 1, 3, 2}, {false, false}, {false, true}, {false, false}, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<KeySpec> keys;
        for (size_t i = 0; i < c.keyIds.size(); ++i)
            keys.push_back({"K" + std::to_string(c.keyIds[i] + 1), uint8_t(i + 1), c.keyIds[i]});
        TCurrCodeInfo other;
        other.ApplyModelFrame(MakeModel(2, "Other", 0, {"TV", "DVD", "SAT"}, keys));
        ASSERT_TRUE(LoadHistoryEntry(other, 0));
        auto whose = [&](int32_t Page, int64_t Value) {
            for (int32_t s = 0; s < 4; ++s)
                if (other.IsSlotAssigned(Page, s) && other.KeySlots[size_t(Page)][size_t(s)].Params[0] == Value)
                    return Whose{other.KeySlots[size_t(Page)][size_t(s)].IsUsers(), SlotCodeHidden(other, Page, s)};
            ADD_FAILURE() << "value " << Value << " not loaded";
            return Whose{};
        };
        EXPECT_EQ(whose(0, 11), c.owner) << "the owner's key";
        EXPECT_EQ(whose(0, 10), c.fill0) << "the fill's key beside it";
        EXPECT_EQ(whose(1, 21), c.mine) << "the user's key";
        EXPECT_EQ(whose(1, 20), c.fill1) << "the fill's key beside it";
    }
}

TEST_F(History, MenuItems) {
    // The placeholders a title keeps for pages without a code are shown empty.
    EXPECT_EQ(AddHistoryMenuItem("", 3), (THistoryMenuItem{"3", 3, true}));
    EXPECT_EQ(AddHistoryMenuItem("A |NULL |null |NULLX |", 4), (THistoryMenuItem{"4 A | | |NULLX |", 4, true}));
    EXPECT_EQ(AddHistoryMenuItem("NULL |", -1), (THistoryMenuItem{" |", -1, false}));
    EXPECT_EQ(AddHistoryMenuItem("T", -1), (THistoryMenuItem{"T", -1, false}));
    EXPECT_EQ(AddHistoryMenuItem("T", 2), (THistoryMenuItem{"2 T", 2, true}));
    EXPECT_EQ(FillHistoryMenu(false), (std::vector<THistoryMenuItem>{{"None", -1, false}}));
}

struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
};

TEST_F(History, DamagedFilesReadAsNoHistoryAndAreReplacedByOneEntry) {
    mark("A", 1);
    SaveToHistory(info);
    mark("B", 2);
    SaveToHistory(info);
    const Bytes good = file();
    auto setI32 = [](Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    const std::vector<Damage> cases{
        {"cut to the header's middle", [](Bytes& b) { b.resize(700); }},
        {"one byte less", [](Bytes& b) { b.pop_back(); }},
        {"wrong magic", [&](Bytes& b) { setI32(b, 20, 1); }},
        {"count 11", [&](Bytes& b) { setI32(b, 16, 11); }},
        {"negative count", [&](Bytes& b) { setI32(b, 16, -1); }},
        {"title length byte 126", [](Bytes& b) { b[68] = 126; }},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        c.apply(b);
        ASSERT_TRUE(WriteFileAtomic(folder.userData("History0.dat"), b));
        EXPECT_EQ(HistoryEntryCount(b), -1) << c.what;
        EXPECT_EQ(titles(), std::vector<std::string>{"None"}) << c.what;
        THistoryEntry e;
        EXPECT_FALSE(ReadHistoryEntryBytes(b, 0, e)) << c.what;
        EXPECT_FALSE(LoadHistoryEntry(info, 0)) << c.what;
        mark("C", 3);
        ASSERT_EQ(SaveToHistory(info), THistorySaveResult::Saved) << c.what;
        EXPECT_EQ(titles(), std::vector<std::string>{"0 C | | |"}) << c.what;
    }
}

TEST_F(History, EntriesBeyondTheBytesAreKeptEmpty) {
    mark("A", 1);
    SaveToHistory(info);
    mark("B", 2);
    SaveToHistory(info);
    Bytes b = file();
    // Entry 1 claims more bytes than there are; entry 0 an offset far away.
    for (auto [at, v] : {std::pair<size_t, int32_t>{1328 + 4, 1 << 30}, {28, -5}}) {
        Bytes d = b;
        std::memcpy(d.data() + at, &v, 4);
        THistoryEntry e;
        EXPECT_FALSE(ReadHistoryEntryBytes(d, at == 28 ? 0 : 1, e));
    }
    int32_t huge = 1 << 30;
    std::memcpy(b.data() + 1328 + 4, &huge, 4);
    ASSERT_TRUE(WriteFileAtomic(folder.userData("History0.dat"), b));
    mark("C", 3);
    ASSERT_EQ(SaveToHistory(info), THistorySaveResult::Saved);
    EXPECT_EQ(titles(), (std::vector<std::string>{"0 C | | |", "1 B | | |", "2"}));
}

// The user's folder cannot be written: it stands under a regular file, which
// stops every user, the superuser too (CI runs as root, who writes into a
// folder without write permission).
TEST_F(History, AFailedWriteKeepsTheOldFileAndDoesNotMarkTheSet) {
    mark("A", 1);
    ASSERT_EQ(SaveToHistory(info), THistorySaveResult::Saved);
    const Bytes before = file();
    const std::string blocker = folder.root() + "blocker";
    std::ofstream(blocker) << "a file where a folder should go";
    mark("B", 2);
    THistorySaveResult r;
    {
        ScopedValue<std::string> user(UserDataPath, blocker + "/user/");
        r = SaveToHistory(info);
    }
    EXPECT_EQ(r, THistorySaveResult::Failed);
    EXPECT_EQ(file(), before);
    TCurrCodeInfo gui = info;
    EXPECT_TRUE(ApplyHistorySaved(gui, r));
    EXPECT_EQ(gui.HistoryIndex, -1);
    gui = info;
    ApplyHistorySaved(gui, THistorySaveResult::Saved);
    EXPECT_EQ(gui.HistoryIndex, 0);
}

TEST_F(History, OverlappingBackgroundSavesKeepEveryEntryInOrder) {
    std::mutex lock;
    std::vector<THistorySaveResult> results;
    auto notify = [&](THistorySaveResult r) {
        std::lock_guard g(lock);
        results.push_back(r);
    };
    for (int i = 0; i < 6; ++i) {
        mark("S" + std::to_string(i), i);
        StartHistorySave(info, notify); // works on its copy: the next mark does not reach it
    }
    WaitForHistorySaves();
    ASSERT_EQ(results.size(), 6u);
    for (auto r : results) EXPECT_EQ(r, THistorySaveResult::Saved);
    const auto t = titles();
    ASSERT_EQ(t.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t[size_t(i)], std::to_string(i) + " S" + std::to_string(5 - i) + " | | |");
    THistoryEntry e;
    ASSERT_TRUE(ReadHistoryEntry(folder.userData("History0.dat"), 5, e));
    TCurrCodeInfo back = info;
    LoadCodeSetText(back, e.Text);
    EXPECT_EQ(back.KeySlots[0][0].Params[0], 0);
}

TEST_F(History, BytesRoundTrip) {
    std::vector<THistoryEntry> entries(3);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].Title = "T" + std::to_string(i);
        entries[i].Flags[i] = 1;
        entries[i].Text = std::string(i * 7, char('a' + i));
    }
    const Bytes b = WriteHistoryBytes(entries);
    EXPECT_EQ(HistoryEntryCount(b), 3);
    for (size_t i = 0; i < entries.size(); ++i) {
        THistoryEntry e;
        ASSERT_TRUE(ReadHistoryEntryBytes(b, int32_t(i), e));
        EXPECT_EQ(e.Title, entries[i].Title);
        EXPECT_EQ(e.Flags, entries[i].Flags);
        EXPECT_EQ(e.Text, entries[i].Text);
    }
}

} // namespace

namespace {

// A key whose name holds the line that ends each page of an entry: the entry
// gives back every key of every page, that name included.
TEST_F(History, AKeyNamedAsThePageEndLoadsBackWithEveryLaterKey) {
    _TPX_Key k;
    k.ProtocolIndex = 0;
    for (int32_t p = 0; p < 3; ++p)
        for (int32_t s = 0; s < 4; ++s) {
            k.KeyName = s == 1 && p == 0 ? std::string(DeviceTextEndLine) : "K" + std::to_string(s);
            k.Params = {p, s};
            info.StoreKeyInSlot(p, s, k);
        }
    ASSERT_EQ(SaveToHistory(info), THistorySaveResult::Saved);
    TCurrCodeInfo back;
    back.ApplyModelFrame(MakeNumberedModel(1, 0, 4, {"TV", "DVD", "SAT"}));
    ASSERT_TRUE(LoadHistoryEntry(back, 0));
    EXPECT_EQ(back.KeySlots[0][1].KeyName.view(), DeviceTextEndLine);
    for (int32_t p = 0; p < 3; ++p)
        for (int32_t s = 0; s < 4; ++s) {
            EXPECT_EQ(back.KeySlots[p][s].ProtocolIndex, 0) << p << " " << s;
            EXPECT_EQ(back.KeySlots[p][s].Params[1], s) << p << " " << s;
        }
}

} // namespace
