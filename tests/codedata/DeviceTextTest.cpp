// Device texts and project texts: the writer's exact output, the readers' rules
// for each key line, placement by key id or slot index, and round trips.

#include <gtest/gtest.h>

#include <map>

#include "CodedataFixtures.h"
#include "codedata/DeviceText.h"
#include "codedata/HiddenCodes.h"
#include "codedata/KeyPlacement.h"
#include "codedata/UserDatabase.h"
#include "platform/AtomicFile.h"
#include "protocol/DurationText.h"
#include "support/SearchFixtures.h"
#include "support/TreeBuilder.h"

using namespace irt;
using namespace irt::test;

namespace {

// A protocol of Count user parameters of 4 bits each.
void buildWide(TMyTeeView& v, int count, const char* pid) {
    setRoot(v, pid, "Wide", 38000, 500, {"1,-1", "1,-3"}, 1);
    auto* f = addFrame(v, 0, "Data", 0, true);
    lit(v, f, 0, "4000,-4000");
    for (int i = 0; i < count; ++i) par(v, f, i + 1, ("P" + std::to_string(i)).c_str(), 4);
    lit(v, f, count + 1, "500,-20000");
}

_TPX_Key protocolKey(int32_t id, const char* name, int32_t index, std::vector<int64_t> values) {
    _TPX_Key k;
    k.KeyId = id;
    k.KeyName = name;
    k.ProtocolIndex = index;
    for (size_t i = 0; i < values.size(); ++i) k.Params[i] = values[i];
    return k;
}

_TPX_Key rawKey(int32_t id, const char* name, int32_t carrier, UserStrArray durations) {
    _TPX_Key k;
    k.KeyId = id;
    k.KeyName = name;
    k.RawWave = {carrier, std::move(durations)};
    return k;
}

std::string deviceText(const std::string& keymap, const std::vector<std::string>& keyLines) {
    std::string t = "FileFormat=ZIDURIV\r\nkeymap=" + keymap + "\r\n  Brand=Acme\r\n\r\nButton's counts=" +
                    std::to_string(keyLines.size()) + "\r\n";
    for (const auto& l : keyLines) t += l + "\r\n";
    return t;
}

class DeviceText : public ::testing::Test {
protected:
    void SetUp() override {
        ProtocolLibrary.Append(makeEntry([](TMyTeeView& v) { buildNec(v, "PID0001"); }));
        ProtocolLibrary.Append(makeEntry([](TMyTeeView& v) { buildNec2(v, "PID0005"); }));
        ProtocolLibrary.Append(makeEntry([](TMyTeeView& v) { buildWide(v, 3, "PID0007"); }));
        ProtocolLibrary.Append(makeEntry([](TMyTeeView& v) { buildWide(v, 9, "PID0009"); }));
        info.ApplyModelFrame(MakeNumberedModel(1, 0, 10, {"TV", "DVD", "SAT"}));
    }
    const TSrcKeyInfo& slot(int32_t page, int32_t i) const { return info.KeySlots[page][i]; }
    // Loaded's key 1 of page 0 keeps Name through a device file and through a
    // project (or history) text.
    void expectNameComesBack(const TCurrCodeInfo& Loaded, const std::string& Name) const {
        _TPX_Keys keys;
        Loaded.GetPageKeys(0, keys, false);
        std::string text;
        WriteDeviceText(text, keys, "TV", "M", "B");
        TCurrCodeInfo again = info;
        ASSERT_EQ(LoadDeviceText(again, SplitTextLines(text), 0), DeviceTextOk);
        EXPECT_EQ(again.KeySlots[0][1].KeyName.str(), Name) << "device file";
        TCurrCodeInfo project = info;
        LoadCodeSetText(project, WriteCodeSetText(Loaded));
        EXPECT_EQ(project.KeySlots[0][1].KeyName.str(), Name) << "project and history";
    }
    ProgramFolder folder;
    TCurrCodeInfo info;
};

TEST_F(DeviceText, WriterOutputIsExact) {
    _TPX_Keys keys{protocolKey(5, "POWER", 0, {4, 0x1AB}), rawKey(6, "MUTE", 38000, {9000, -4505, 5, -9}),
                   rawKey(7, "EMPTY", 38000, {})};
    std::string out;
    EXPECT_EQ(WriteDeviceText(out, keys, "TV", "M1", ""), 0);
    EXPECT_EQ(out, "FileFormat=ZIDURIV\r\n"
                   "Remote control descripe=:  \r\n"
                   "keymap=universal\r\n"
                   "  Device=TV\r\n"
                   "  Model=M1\r\n"
                   "\r\n"
                   "Button's counts=3\r\n"
                   "5,POWER=0001 4 1AB\r\n"
                   "6,MUTE=38000 900,-450,0,0,\r\n"
                   "\r\n"
                   "********device file end********\r\n"
                   "\r\n");
}

TEST_F(DeviceText, NegativeParameterIsWrittenAsSixtyFourBits) {
    std::string out;
    WriteDeviceText(out, {protocolKey(1, "A", 0, {-1, 0})}, "", "", "");
    EXPECT_NE(out.find("1,A=0001 FFFFFFFFFFFFFFFF 0\r\n"), std::string::npos);
    _TPX_Keys back;
    ASSERT_TRUE(ReadDeviceTextKeys(out, back));
    EXPECT_EQ(back[0].Params[0], -1);
}

TEST_F(DeviceText, DuplicateKeyLineKeepsTheLaterValueAndIsReported) {
    std::string out;
    _TPX_Keys keys{protocolKey(5, "Power", 0, {1, 2}), protocolKey(6, "MUTE", 0, {3, 4}),
                   protocolKey(5, "POWER", 0, {7, 8})};
    EXPECT_EQ(WriteDeviceText(out, keys, "", "", ""), 1);
    EXPECT_NE(out.find("5,POWER=0001 7 8\r\n6,MUTE=0001 3 4\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Button's counts=3"), std::string::npos);
}

struct KeyLineCase {
    const char* line;
    bool read;        // the key reaches slot 5
    int64_t p0, p1;   // its parameters when it is a protocol key
    size_t durations; // raw durations kept, 0 for a protocol key
};

class KeyLines : public DeviceText, public ::testing::WithParamInterface<KeyLineCase> {};

TEST_P(KeyLines, OneLineAmongGoodOnes) {
    const KeyLineCase& c = GetParam();
    // Good keys around the line under test: one bad line drops only its own key.
    TStrArray lines = SplitTextLines(deviceText("byindex", {"1,A=0001 1 2", c.line, "2,B=0001 3 4"}));
    ASSERT_EQ(LoadDeviceText(info, lines, 0), DeviceTextOk);
    EXPECT_EQ(slot(0, 1).ProtocolIndex, 0);
    EXPECT_EQ(slot(0, 2).ProtocolIndex, 0);
    const bool protocol = slot(0, 5).ProtocolIndex >= 0;
    const size_t raw = info.RawWaves[0].empty() ? 0 : info.RawWaves[0][5].Durations.size();
    EXPECT_EQ(protocol || raw > 0, c.read);
    if (c.read && c.durations == 0) {
        EXPECT_EQ(slot(0, 5).Params[0], c.p0);
        EXPECT_EQ(slot(0, 5).Params[1], c.p1);
    }
    EXPECT_EQ(raw, c.durations);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, KeyLines,
    ::testing::Values(KeyLineCase{"5,POWER=0005 4 8", true, 4, 8, 0}, KeyLineCase{"5,POWER=0005 4 8 9", true, 4, 8, 0},
                      KeyLineCase{"5,POWER=0005 a F", true, 10, 15, 0}, KeyLineCase{"5,POWER=0005 4", false, 0, 0, 0},
                      KeyLineCase{"5,POWER=0005 4 1G", false, 0, 0, 0}, KeyLineCase{"5,POWER=0007 1 2", false, 0, 0, 0},
                      KeyLineCase{"5,POWER=4444 1 2", false, 0, 0, 0},
                      KeyLineCase{"5,POWER=0005 1 11112222333344445", false, 0, 0, 0},
                      KeyLineCase{"5,POWER=38000 900,-450", false, 0, 0, 0},
                      KeyLineCase{"5,POWER=38000 900,-450,900,", true, 0, 0, 3},
                      KeyLineCase{"5,POWER=38000 900,-4x0,900", false, 0, 0, 0},
                      KeyLineCase{"5,POWER=3800O 900,-450,900", false, 0, 0, 0},
                      KeyLineCase{"5,POWER=38000 900,-450,999999999", false, 0, 0, 0},
                      KeyLineCase{"5,POWER=38000 900 ,-450,900", false, 0, 0, 0},
                      KeyLineCase{"no equals sign", false, 0, 0, 0}, KeyLineCase{"x,POWER=0005 4 8", false, 0, 0, 0}));

TEST_F(DeviceText, ThreeParameterProtocolNeedsThreeValues) {
    TStrArray lines = SplitTextLines(deviceText("byindex", {"5,POWER=0007 4 8", "6,MUTE=0007 1 2 3"}));
    ASSERT_EQ(LoadDeviceText(info, lines, 0), DeviceTextOk);
    EXPECT_EQ(slot(0, 5).ProtocolIndex, -1);
    EXPECT_EQ(slot(0, 6).ProtocolIndex, 2);
    EXPECT_EQ(slot(0, 6).Params[2], 3);
}

TEST_F(DeviceText, ResultCodesLeaveThePageAloneOnFailure) {
    info.KeySlots[0][3].ProtocolIndex = 0;
    info.CodeText[0] = "T1";
    EXPECT_EQ(LoadDeviceText(info, SplitTextLines(deviceText("x", {"1,A=4444 1 2"})), 0), DeviceTextNoKeys);
    EXPECT_EQ(LoadDeviceText(info, SplitTextLines(deviceText("x", {"1,A=0001 1 2", "2,B=0009 1"})), 0),
              DeviceTextTooManyParams);
    EXPECT_EQ(LoadDeviceText(info, {}, 0), DeviceTextNoKeys);
    EXPECT_EQ(info.CodeText[0], "T1");
    EXPECT_EQ(slot(0, 3).ProtocolIndex, 0);
    EXPECT_EQ(LoadDeviceFile(info, folder.data("missing.txt"), 0), DeviceTextUnreadable);
}

TEST_F(DeviceText, KeymapDecidesPlacement) {
    // Key id 99 is no slot: by slot index the key fits nowhere (the load says so),
    // by key id and name it finds the slot named K3.
    const std::vector<std::string> line{"99,K3=0001 1 2"};
    ASSERT_EQ(LoadDeviceText(info, SplitTextLines(deviceText("universal", line)), 0), DeviceTextOk);
    EXPECT_EQ(slot(0, 2).ProtocolIndex, 0);
    ASSERT_EQ(LoadDeviceText(info, SplitTextLines(deviceText("Universal", line)), 1), DeviceTextNoSlot);
    EXPECT_EQ(info.CountAssignedKeys(1), 0);
}

TEST_F(DeviceText, LoadedPageIsAFilePage) {
    info.SourceIndex[0] = 4;
    info.HistoryIndex = 0;
    ASSERT_EQ(LoadDeviceText(info, SplitTextLines(deviceText("x", {"1,A=0001 1 2"})), 0), DeviceTextOk);
    EXPECT_EQ(info.CodeText[0], "File");
    EXPECT_EQ(info.Brand[0], "Acme");
    EXPECT_EQ(info.Model[0], "");
    EXPECT_EQ(info.DeviceType[0], "");
    EXPECT_EQ(info.SourceIndex[0], -1);
    EXPECT_EQ(info.CodeId[0], -1);
    EXPECT_EQ(info.Source[0], 3);
    EXPECT_EQ(info.HistoryIndex, -1);
}

TEST_F(DeviceText, At255KeysTheRestIsIgnored) {
    // 255 keys of id 200 (read, but no slot), then keys that would have slots.
    std::vector<std::string> lines(255, "200,X=0001 1 2");
    for (int i = 0; i < 45; ++i) lines.push_back(std::to_string(i % 10) + ",Y=0001 1 2");
    ASSERT_EQ(LoadDeviceText(info, SplitTextLines(deviceText("x", lines)), 0), DeviceTextNoSlot);
    EXPECT_EQ(info.CountAssignedKeys(0), 0);
}

TEST_F(DeviceText, ReadDeviceTextKeysReportsSuccess) {
    _TPX_Keys keys;
    EXPECT_FALSE(ReadDeviceTextKeys("", keys));
    EXPECT_FALSE(ReadDeviceTextKeys(deviceText("x", {"1,A=4444 1 2", "2,B=38000 9,-9,9,"}), keys));
    EXPECT_TRUE(keys.empty());
    ASSERT_TRUE(ReadDeviceTextKeys(deviceText("x", {"1,A=0001 1 2", "junk,B=0005 3 4", "3,C=0009 1 2 3 4 5 6 7 8 9"}), keys));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], protocolKey(1, "A", 0, {1, 2}));
    EXPECT_EQ(keys[1].KeyId, -1);
    EXPECT_EQ(keys[1].KeyName, "B");
}

TEST_F(DeviceText, RawKeyOfAKnownSignalIsIdentified) {
    UserStrArray wave = encodeWave(*ProtocolLibrary[0].View, {0x12, 0x34});
    ASSERT_FALSE(wave.empty());
    std::string value = "38000 ";
    for (int32_t d : wave) value += std::to_string(d / 10) + ",";
    _TPX_Key key = rawKey(3, "OK", 0, {});
    ASSERT_TRUE(ParseRawKeyText(value, key));
    EXPECT_EQ(key.ProtocolIndex, 0);
    EXPECT_EQ(key.Params[0], 0x12);
    EXPECT_EQ(key.Params[1], 0x34);
    EXPECT_TRUE(key.RawWave.Durations.empty());
    EXPECT_EQ(key.KeyName, "OK");
    EXPECT_EQ(key.KeyId, 3);
}

TEST_F(DeviceText, PageRoundTripThroughAFile) {
    info.StoreKeyInSlot(0, 1, protocolKey(1, "A", 0, {1, 2}));
    info.StoreKeyInSlot(0, 4, protocolKey(4, "B", 2, {7, 8, 9}));
    info.StoreKeyInSlot(0, 6, rawKey(6, "", 36000, {5000, -5000, 1230, -40}));
    _TPX_Keys keys;
    info.GetPageKeys(0, keys, false);
    const std::string file = folder.data("page.txt");
    int32_t lost = -1;
    ASSERT_TRUE(SaveDeviceFile(keys, file, "TV", "M9", "Acme", &lost));
    EXPECT_EQ(lost, 0);
    ASSERT_EQ(LoadDeviceFile(info, file, 2), DeviceTextOk);
    for (int32_t i : {1, 4})
        EXPECT_TRUE(slot(2, i).ProtocolIndex == slot(0, i).ProtocolIndex && slot(2, i).Params == slot(0, i).Params);
    ASSERT_FALSE(info.RawWaves[2].empty());
    EXPECT_EQ(info.RawWaves[2][6], info.RawWaves[0][6]);
    EXPECT_EQ(info.CountAssignedKeys(2), 3);
    EXPECT_EQ(info.Brand[2], "Acme");
    EXPECT_EQ(info.Model[2], "M9");
    EXPECT_EQ(info.DeviceType[2], "TV");
}

// Keys that were read but fit no slot of this model: the load says so and the
// page keeps its keys and texts, instead of being emptied as a loaded file page.
TEST_F(DeviceText, KeysFittingNoSlotLeaveThePageAsItWas) {
    info.StoreKeyInSlot(0, 2, protocolKey(2, "OLD", 0, {7, 7}));
    info.Brand[0] = "Kept";
    info.CodeText[0] = "M1";
    const TStrArray text = SplitTextLines(deviceText("by index", {"40,A=0001 1 2", "41,B=0001 3 4"}));
    EXPECT_EQ(LoadDeviceText(info, text, 0), DeviceTextNoSlot);
    EXPECT_EQ(slot(0, 2).ProtocolIndex, 0);
    EXPECT_EQ(slot(0, 2).Params[0], 7);
    EXPECT_EQ(slot(0, 2).KeyName, "OLD");
    EXPECT_EQ(info.Brand[0], "Kept");
    EXPECT_EQ(info.CodeText[0], "M1");
    // One key that fits is a load.
    const TStrArray one = SplitTextLines(deviceText("by index", {"40,A=0001 1 2", "3,B=0001 3 4"}));
    EXPECT_EQ(LoadDeviceText(info, one, 0), DeviceTextOk);
    EXPECT_EQ(slot(0, 3).Params[0], 3);
}

// The project writer writes every page's texts, also of a page without keys;
// reading the project gives them back.
TEST_F(DeviceText, APageWithoutKeysKeepsItsTextsThroughAProject) {
    info.StoreKeyInSlot(0, 1, protocolKey(1, "A", 0, {1, 2}));
    info.DeviceType[1] = "VCR";
    info.Brand[1] = "OnlyBrand";
    info.Model[1] = "OnlyModel";
    TCurrCodeInfo back;
    back.ApplyModelFrame(MakeNumberedModel(1, 0, 10, {"TV", "DVD", "SAT"}));
    LoadCodeSetText(back, WriteCodeSetText(info));
    EXPECT_EQ(back.DeviceType[1], "VCR");
    EXPECT_EQ(back.Brand[1], "OnlyBrand");
    EXPECT_EQ(back.Model[1], "OnlyModel");
    EXPECT_EQ(back.CountAssignedKeys(1), 0);
    EXPECT_EQ(back.Brand[2], "");
}

// Whose each key is comes back from a project text: the user's own keys by their
// slots, the owner's only where the caller asks (the history), so that no project
// file hides a key. A text without those lines (an earlier writer's) reads as before.
TEST_F(DeviceText, WhoseEachKeyIsComesBackFromAProjectText) {
    auto key = [](int32_t Id, const char* Name, bool Mine, bool Owner) {
        _TPX_Key k = protocolKey(Id, Name, 0, {uint32_t(Id), 7});
        k.Origin = Owner ? TKeyOrigin::Owner : Mine ? TKeyOrigin::User : TKeyOrigin::Fill;
        return k;
    };
    info.StoreKeyInSlot(0, 1, key(1, "MINE", true, false));
    info.StoreKeyInSlot(0, 2, key(2, "FILL", false, false));
    info.StoreKeyInSlot(1, 3, key(3, "OWNER", false, true));
    info.StoreKeyInSlot(1, 4, key(4, "MINE", true, false));
    const std::string history = WriteCodeSetText(info, nullptr, 6);
    struct Whose {
        int32_t Page, Slot;
        bool Mine, Owner;
    };
    auto expectWhose = [](const TCurrCodeInfo& Back, const std::vector<Whose>& Keys) {
        for (const Whose& w : Keys) {
            SCOPED_TRACE("page " + std::to_string(w.Page) + " slot " + std::to_string(w.Slot));
            ASSERT_TRUE(Back.IsSlotAssigned(w.Page, w.Slot));
            EXPECT_EQ(Back.KeySlots[size_t(w.Page)][size_t(w.Slot)].IsUsers(), w.Mine);
            EXPECT_EQ(Back.KeySlots[size_t(w.Page)][size_t(w.Slot)].IsOwner(), w.Owner);
        }
    };
    TCurrCodeInfo back = info;
    std::vector<int32_t> marked;
    LoadCodeSetText(back, history, nullptr, &marked);
    EXPECT_EQ(marked, std::vector<int32_t>{1});
    expectWhose(back, {{0, 1, true, false}, {0, 2, false, false}, {1, 3, false, true}, {1, 4, true, false}});
    EXPECT_EQ(WriteCodeSetText(back, nullptr, 6), history) << "and writes the same text again";

    TCurrCodeInfo project = info;
    LoadCodeSetText(project, history);
    EXPECT_FALSE(PageCodesHidden(project, 1));
    expectWhose(project, {{0, 1, true, false}, {1, 3, false, false}, {1, 4, true, false}});

    TStrArray lines = SplitTextLines(history);
    std::erase_if(lines, [](const std::string& l) { return l.rfind("User keys=", 0) == 0 || l.rfind("Owner keys=", 0) == 0; });
    std::string earlier;
    for (const std::string& l : lines) earlier += l + "\r\n";
    TCurrCodeInfo old = info;
    marked.clear();
    LoadCodeSetText(old, earlier, nullptr, &marked);
    EXPECT_TRUE(marked.empty());
    expectWhose(old, {{0, 1, false, false}, {0, 2, false, false}, {1, 3, false, false}, {1, 4, false, false}});
}

// A "<slot>:<key id>" mark names its key, not the slot: read on a page whose
// key-id map puts that id in another slot, the mark goes with its key there and
// the key now in the marked slot takes none. Bare slots (an earlier build's
// tokens) read as before.
TEST_F(DeviceText, KeyMarksGoWithTheirKeysNotTheirSlots) {
    auto key = [](int32_t Id, bool Mine, bool Owner) {
        _TPX_Key k = protocolKey(Id, "A", 0, {Id, 7});
        k.Origin = Owner ? TKeyOrigin::Owner : Mine ? TKeyOrigin::User : TKeyOrigin::Fill;
        return k;
    };
    info.StoreKeyInSlot(0, 1, key(1, false, true));
    info.StoreKeyInSlot(0, 2, key(2, false, false));
    info.StoreKeyInSlot(0, 3, key(3, true, false));
    info.StoreKeyInSlot(1, 4, key(4, true, false));
    info.StoreKeyInSlot(1, 5, key(5, false, false));
    const std::string history = WriteCodeSetText(info, nullptr, 6);
    EXPECT_NE(history.find("\r\nOwner keys=1:1\r\n"), std::string::npos) << history;
    EXPECT_NE(history.find("\r\nUser keys=3:3\r\n"), std::string::npos) << history;
    EXPECT_NE(history.find("\r\nUser keys=4:4\r\n"), std::string::npos) << history;

    // Where each key (told by its first value) is after a load, and whose it is.
    struct Whose {
        bool Mine, Owner;
        bool operator==(const Whose&) const = default;
    };
    auto whose = [](const TCurrCodeInfo& Back, int32_t Page, int64_t Key) {
        for (int32_t s = 0; s < int32_t(Back.KeySlots[size_t(Page)].size()); ++s)
            if (Back.IsSlotAssigned(Page, s) && Back.KeySlots[size_t(Page)][size_t(s)].Params[0] == Key)
                return Whose{Back.KeySlots[size_t(Page)][size_t(s)].IsUsers(), Back.KeySlots[size_t(Page)][size_t(s)].IsOwner()};
        ADD_FAILURE() << "key " << Key << " of page " << Page << " not loaded";
        return Whose{};
    };
    // Map 0 of each page swaps the ids of two slots: page 0 slots 1 and 2, page 1 slots 4 and 5.
    auto swapped = [](std::initializer_list<std::pair<int32_t, int32_t>> Pairs) {
        TCurrCodeInfo m;
        m.ApplyModelFrame(MakeNumberedModel(1, 0, 10, {"TV", "DVD", "SAT"}));
        int32_t page = 0;
        for (const auto& [a, b] : Pairs) {
            m.PageKeyIdMap[size_t(page)] = 0;
            m.NetKeys[size_t(a)].KeyIdMaps[size_t(page)][0] = int16_t(b);
            m.NetKeys[size_t(b)].KeyIdMaps[size_t(page)][0] = int16_t(a);
            ++page;
        }
        return m;
    };
    struct Case {
        const char* what;
        TCurrCodeInfo back;
        bool oldTokens;
        Whose owner, fill0, mine0, mine1, fill1;
    };
    std::vector<Case> cases{
        {"the same map", info, false, {false, true}, {false, false}, {true, false}, {true, false}, {false, false}},
        {"the owner's and a fill's key swapped, a user's and a fill's key swapped", swapped({{1, 2}, {4, 5}}), false,
         {false, true}, {false, false}, {true, false}, {true, false}, {false, false}},
        {"only keys without marks swapped", swapped({{6, 7}, {8, 9}}), false, {false, true}, {false, false},
         {true, false}, {true, false}, {false, false}},
        {"an earlier build's bare slots", info, true, {false, true}, {false, false}, {true, false}, {true, false},
         {false, false}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = history;
        if (c.oldTokens) {
            text.clear();
            for (const std::string& l : SplitTextLines(history)) {
                const size_t eq = l.find('=');
                if (l.rfind("User keys=", 0) != 0 && l.rfind("Owner keys=", 0) != 0) {
                    text += l + "\r\n";
                    continue;
                }
                std::string bare = l.substr(0, eq + 1);
                TStrArray tokens;
                SplitTrimmed(std::string_view(l).substr(eq + 1), ' ', tokens);
                for (const std::string& token : tokens)
                    bare += (bare.back() == '=' ? "" : " ") + token.substr(0, token.find(':'));
                text += bare + "\r\n";
            }
            ASSERT_EQ(text.find("keys=1:"), std::string::npos) << text;
        }
        std::vector<int32_t> marked;
        LoadCodeSetText(c.back, text, nullptr, &marked);
        EXPECT_EQ(marked, std::vector<int32_t>{0});
        EXPECT_EQ(whose(c.back, 0, 1), c.owner) << "the owner's key";
        EXPECT_EQ(whose(c.back, 0, 2), c.fill0) << "a fill's key beside it";
        EXPECT_EQ(whose(c.back, 0, 3), c.mine0) << "the user's key beside it";
        EXPECT_EQ(whose(c.back, 1, 4), c.mine1) << "the user's key";
        EXPECT_EQ(whose(c.back, 1, 5), c.fill1) << "a fill's key beside it";
    }
}

// A token that names an empty slot, another id, or reads as nothing is a mark
// that does not fit: the owner's hide the page, the user's are not taken.
TEST_F(DeviceText, KeyMarksThatDoNotFitFailClosed) {
    // A history page of keys in slots 2 and 3 with these marks.
    auto page = [](const std::string& Owner, const std::string& User) {
        std::string text = deviceText("universal", {"2,A=0001 2 7", "3,B=0001 3 7"}) + std::string(DeviceTextEndLine) + "\r\n";
        return text.insert(text.find("\r\n") + 2, "Owner keys=" + Owner + "\r\nUser keys=" + User + "\r\n");
    };
    for (const char* marks : {"2:2 5:5", "2:2 3:4", "2:2 2:x", "2:2 :2", "2:2 2:"}) {
        SCOPED_TRACE(marks);
        const std::string text = page(marks, marks);
        TCurrCodeInfo back = info;
        std::vector<int32_t> marked;
        LoadCodeSetText(back, text, nullptr, &marked);
        EXPECT_EQ(marked, std::vector<int32_t>{0});
        EXPECT_TRUE(back.KeySlots[0][2].IsOwner() && back.KeySlots[0][3].IsOwner());
        TCurrCodeInfo project = info;
        LoadCodeSetText(project, text);
        EXPECT_FALSE(project.KeySlots[0][2].IsUsers() || project.KeySlots[0][3].IsUsers());
    }
    // The same lines that fit mark only their own slots.
    const std::string text = page("2:2", "3:3");
    TCurrCodeInfo back = info;
    std::vector<int32_t> marked;
    LoadCodeSetText(back, text, nullptr, &marked);
    EXPECT_TRUE(back.KeySlots[0][2].IsOwner());
    EXPECT_FALSE(back.KeySlots[0][3].IsOwner());
    EXPECT_TRUE(back.KeySlots[0][3].IsUsers());
}

// A load whose keys fit no slot changes nothing of the model, also not the list
// of keys an earlier fill left out, which the window is still to name: by index
// a key id without a slot, by key id a page whose only slot holds the user's
// own macro step.
TEST_F(DeviceText, KeysFittingNoSlotLeaveTheKeysLeftOutAsTheyWere) {
    TCurrCodeInfo macroOnly;
    macroOnly.ApplyModelFrame(MakeModel(2, "M", 0, {"TV"}, {{"MACRO", 1, 0, 0, MacroKeyType}}));
    _TPX_Key step = protocolKey(0, "STEP", 0, {9, 9});
    step.Origin = TKeyOrigin::User;
    macroOnly.StoreKeyInSlot(0, 0, step);
    struct Case {
        const char* keymap;
        TCurrCodeInfo* model;
    } cases[]{{"by index", &info}, {"universal", &macroOnly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keymap);
        c.model->KeysLeftOut = {{1, 3}};
        EXPECT_EQ(LoadDeviceText(*c.model, SplitTextLines(deviceText(c.keymap, {"40,ZZZZ=0001 1 2"})), 0),
                  DeviceTextNoSlot);
        EXPECT_EQ(c.model->KeysLeftOut, (TKeySlotRefs{{1, 3}}));
    }
    EXPECT_TRUE(macroOnly.KeySlots[0][0].IsUsers() && macroOnly.KeySlots[0][0].Params[0] == 9);
}

TEST_F(DeviceText, ProjectRoundTripAndPageCounts) {
    info.StoreKeyInSlot(0, 1, protocolKey(1, "A", 0, {1, 2}));
    info.StoreKeyInSlot(2, 3, protocolKey(3, "C", 1, {5, 6}));
    info.Brand[2] = "Acme";
    const std::string file = folder.data("all.irp");
    ASSERT_TRUE(SaveProjectFile(info, file));

    TCurrCodeInfo back;
    back.ApplyModelFrame(MakeNumberedModel(1, 0, 10, {"TV", "DVD", "SAT"}));
    back.CodeText[1] = "OLD";
    ASSERT_TRUE(LoadProjectFile(back, file));
    EXPECT_EQ(back.KeySlots[0][1].Params, info.KeySlots[0][1].Params);
    EXPECT_EQ(back.KeySlots[2][3].ProtocolIndex, 1);
    EXPECT_EQ(back.Brand[2], "Acme");
    EXPECT_EQ(back.CodeText[1], ""); // cleared, and its empty text loads nothing
    EXPECT_EQ(back.HistoryIndex, -1);

    // More texts than pages: the surplus is ignored; fewer: the rest stays cleared.
    TCurrCodeInfo small;
    small.ApplyModelFrame(MakeNumberedModel(1, 0, 10, {"TV"}));
    LoadCodeSetText(small, WriteCodeSetText(info));
    EXPECT_EQ(small.CountAllAssignedKeys(), 1);
    TCurrCodeInfo large;
    large.ApplyModelFrame(MakeNumberedModel(1, 0, 10, {"1", "2", "3", "4", "5"}));
    large.StoreKeyInSlot(4, 0, protocolKey(0, "Z", 0, {1, 1}));
    LoadCodeSetText(large, WriteCodeSetText(info));
    EXPECT_EQ(large.CountAssignedKeys(4), 0);
    EXPECT_FALSE(LoadProjectFile(large, folder.data("none.irp")));
}

} // namespace

namespace {

// Key names a user can type: each survives the device text, the project text (which
// the history stores too) and counts as its own key line.
class KeyNameCharacters : public DeviceText, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeyNameCharacters, SurviveDeviceAndProjectTexts) {
    const std::string name = GetParam();
    _TPX_Keys keys{protocolKey(5, name.c_str(), 0, {1, 2}), protocolKey(6, (name + "2").c_str(), 0, {3, 4})};
    std::string out;
    EXPECT_EQ(WriteDeviceText(out, keys, "", "", ""), 0) << out;
    _TPX_Keys back;
    ASSERT_TRUE(ReadDeviceTextKeys(out, back)) << out;
    ASSERT_EQ(back.size(), 2u) << out;
    EXPECT_EQ(back[0].KeyName, name);
    EXPECT_EQ(back[0].KeyId, 5);
    EXPECT_EQ(back[1].KeyName, name + "2");

    info.StoreKeyInSlot(0, 5, keys[0]);
    TCurrCodeInfo loaded;
    loaded.ApplyModelFrame(MakeNumberedModel(1, 0, 10, {"TV", "DVD", "SAT"}));
    LoadCodeSetText(loaded, WriteCodeSetText(info));
    EXPECT_EQ(loaded.KeySlots[0][5].KeyName, name);
    EXPECT_EQ(loaded.KeySlots[0][5].Params, info.KeySlots[0][5].Params);
}

INSTANTIATE_TEST_SUITE_P(Names, KeyNameCharacters,
                         ::testing::Values("A=B", "VOL,UP", "=", ",", "50%", "x%3Dy", "%2C", "A=B,C%D"));

// Files written before names were escaped read as they always did.
TEST_F(DeviceText, OlderKeyLinesReadAsBefore) {
    _TPX_Keys back;
    ASSERT_TRUE(ReadDeviceTextKeys(deviceText("universal", {"5,POWER=0001 1 2", "6,A%B=0001 3 4", "7,X,Y=0001 5 6"}),
                                   back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].KeyName, "POWER");
    EXPECT_EQ(back[1].KeyName, "A%B");
    EXPECT_EQ(back[2].KeyName, "X");
}

} // namespace

namespace {

// A name cut to its 32-byte slot may end in blanks or NULs. Whatever the first
// load made of a text, saving and loading again gives the same: device file,
// project and history text alike.
TEST_F(DeviceText, NamesCutToTheirSlotComeBackAsLoaded) {
    const std::vector<std::string> tails{" ", std::string(1, '\0'), std::string(" \0 ", 3), "\t"};
    for (const std::string& tail : tails) {
        SCOPED_TRACE(testing::PrintToString(tail));
        const std::string name = std::string(32 - tail.size(), 'K') + tail + "MORE";
        TCurrCodeInfo first = info;
        ASSERT_EQ(LoadDeviceText(first, SplitTextLines(deviceText("universal", {"1," + name + "=0001 1 2"})), 0),
                  DeviceTextOk);
        const std::string cut = name.substr(0, 32);
        ASSERT_EQ(first.KeySlots[0][1].KeyName.str(), cut);

        expectNameComesBack(first, cut);
    }
}

// A key that a header line names by its slot goes there only where this model's
// slot holds the key id the line names: a text of another model puts no key into
// an unrelated slot, and its key goes by its key id as a key line does. Reading a shared text's keys takes such keys after the key
// lines, to be placed by their key ids.
TEST_F(DeviceText, ASlotLineFillsOnlyTheSlotOfItsKeyId) {
    const std::string text = "FileFormat=ZIDURIV\r\nkeymap=universal\r\n"
                             "Slot 5,5,FIVE=0001 1 2\r\nSlot 6,3,SIX=0001 3 4\r\nSlot 40,1,FAR=0001 5 6\r\n"
                             "\r\nButton's counts=1\r\n1,K2=0001 7 8\r\n";
    ASSERT_EQ(LoadDeviceText(info, SplitTextLines(text), 0), DeviceTextOk);
    EXPECT_EQ(slot(0, 1).Params[0], 7);
    EXPECT_EQ(slot(0, 5).Params[0], 1);
    EXPECT_EQ(slot(0, 6).ProtocolIndex, -1) << "slot 6 holds key id 6, not 3";
    EXPECT_EQ(slot(0, 3).Params[0], 3) << "a slot line that does not fit goes by its key id, as a key line";
    for (int32_t s : {0, 2, 4, 7, 8, 9}) EXPECT_EQ(slot(0, s).ProtocolIndex, -1) << s;

    _TPX_Keys keys;
    ASSERT_TRUE(ReadDeviceTextKeys(text, keys));
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].KeyId, 1);
    EXPECT_EQ(keys[1].KeyId, 5);
    EXPECT_EQ(keys[2].KeyId, 3);
    EXPECT_EQ(keys[3].KeyId, 1);
    EXPECT_EQ(keys[3].Params[0], 5);
}

// A text opened onto a page never replaces the user's own macro step, whether
// its key comes on a key line or on a slot line: the text's key of that slot is
// left out and named. A fill's key there goes with the text.
class DeviceTextBesideAUsersStep : public DeviceText {
protected:
    void SetUp() override {
        DeviceText::SetUp();
        info.NetKeys[5].KeyType = MacroKeyType;
        info.KeySlots[0][5].IsMacro = true;
    }
    void holdSlot5(bool userMade) {
        _TPX_Key step = protocolKey(5, "MSTEP", 0, {9, 9});
        step.Origin = userMade ? TKeyOrigin::User : TKeyOrigin::Fill;
        info.StoreKeyInSlot(0, 5, step);
    }
};

TEST_F(DeviceTextBesideAUsersStep, ASlotLineLeavesTheUsersStepAndNamesTheKey) {
    const std::string text = "FileFormat=ZIDURIV\r\nkeymap=universal\r\n  Brand=Acme\r\nSlot 5,5,FIVE=0001 1 2\r\n"
                             "\r\nButton's counts=1\r\n1,K2=0001 7 8\r\n";
    struct Case {
        const char* what;
        bool userMade;
        int64_t slot5;
        TKeySlotRefs leftOut;
    };
    const Case cases[] = {
        {"the user's step stays", true, 9, {{0, 5}}},
        {"a fill's key goes with the text", false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holdSlot5(c.userMade);
        info.ClearPageKeys(0, false); // as the window opens a file
        ASSERT_EQ(LoadDeviceText(info, SplitTextLines(text), 0), DeviceTextOk);
        EXPECT_EQ(slot(0, 1).Params[0], 7);
        EXPECT_EQ(slot(0, 5).Params[0], c.slot5);
        EXPECT_EQ(slot(0, 5).IsUsers(), c.userMade);
        EXPECT_TRUE(slot(0, 5).IsMacro) << "the macro's switch stays";
        EXPECT_EQ(info.KeysLeftOut, c.leftOut);
    }
}

// A text all of whose keys are left out beside the user's step places nothing:
// the load says so and the page keeps its keys and texts.
TEST_F(DeviceTextBesideAUsersStep, ATextWhoseKeysAreAllLeftOutLeavesThePageAsItWas) {
    const std::string header = "FileFormat=ZIDURIV\r\n  Brand=Acme\r\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"by key id", header + "keymap=universal\r\n\r\nButton's counts=1\r\n5,FIVE=0001 1 2\r\n"},
        {"by slot index", header + "keymap=x\r\n\r\nButton's counts=1\r\n5,FIVE=0001 1 2\r\n"},
        {"by slot line", header + "keymap=universal\r\nSlot 5,5,FIVE=0001 1 2\r\n\r\nButton's counts=0\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        holdSlot5(true);
        info.StoreKeyInSlot(0, 2, protocolKey(2, "OLD", 0, {4, 4}));
        info.Brand[0] = "Kept";
        info.CodeText[0] = "M1";
        const TKeySlotRefs leftOut = info.KeysLeftOut;
        EXPECT_EQ(LoadDeviceText(info, SplitTextLines(c.text), 0), DeviceTextNoSlot);
        EXPECT_EQ(slot(0, 2).Params[0], 4);
        EXPECT_EQ(slot(0, 2).KeyName, "OLD");
        EXPECT_EQ(slot(0, 5).Params[0], 9);
        EXPECT_TRUE(slot(0, 5).IsUsers());
        EXPECT_EQ(info.Brand[0], "Kept");
        EXPECT_EQ(info.CodeText[0], "M1");
        EXPECT_EQ(info.KeysLeftOut, leftOut) << "a load that changed nothing leaves nothing to name";
    }
}

// A name that begins with blanks keeps them through a device file and a project
// (or history) text: load(save(load(x))) is load(x).
TEST_F(DeviceText, LeadingBlanksOfANameComeBackAsLoaded) {
    for (const std::string name : {"%20LEAD", "%20%20TWO", "%20MID%20DLE%20", "%09TAB"}) {
        SCOPED_TRACE(name);
        TCurrCodeInfo first = info;
        ASSERT_EQ(LoadDeviceText(first, SplitTextLines(deviceText("universal", {"1," + name + "=0001 1 2"})), 0),
                  DeviceTextOk);
        const std::string loaded = first.KeySlots[0][1].KeyName.str();
        ASSERT_FALSE(loaded.empty());
        ASSERT_LE(loaded[0], ' ');

        expectNameComesBack(first, loaded);
    }
}

} // namespace

namespace {

// A key name may hold the line that ends each page of a project or history text:
// it stays the key's name, and every later key of every page comes back. The
// writer writes no line, besides the page ends, that holds the end line.
TEST_F(DeviceText, ANameHoldingThePageEndLineEndsNoPage) {
    const std::string end(DeviceTextEndLine);
    const std::vector<std::string> names{end, "x" + end, end + " ", " " + end, end.substr(1) + "**"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TCurrCodeInfo made = info;
        made.StoreKeyInSlot(0, 1, protocolKey(1, name.c_str(), 0, {1, 2}));
        for (int32_t p = 0; p < 3; ++p)
            for (int32_t s : {2, 5, 9}) made.StoreKeyInSlot(p, s, protocolKey(s, "K", 0, {p, s}));
        made.Brand[2] = "Last";
        const std::string text = WriteCodeSetText(made);
        size_t ends = 0;
        for (const std::string& line : SplitTextLines(text))
            if (line.find(end) != std::string::npos) {
                EXPECT_EQ(line, end);
                ++ends;
            }
        EXPECT_EQ(ends, 3u) << text;

        TCurrCodeInfo back = info;
        LoadCodeSetText(back, text);
        const std::string cut = name.substr(0, decltype(TSrcKeyInfo::KeyName)::Capacity);
        EXPECT_EQ(back.KeySlots[0][1].KeyName.str(), cut);
        for (int32_t p = 0; p < 3; ++p)
            for (int32_t s : {2, 5, 9}) {
                EXPECT_EQ(back.KeySlots[p][s].ProtocolIndex, 0) << "page " << p << " slot " << s;
                EXPECT_EQ(back.KeySlots[p][s].Params[1], s) << "page " << p << " slot " << s;
            }
        EXPECT_EQ(back.Brand[2], "Last");
        expectNameComesBack(back, cut);
    }
    // A key list's name is longer than a slot's: the end line twice, overlapping.
    const std::string twice = end + end.substr(8);
    std::string text;
    WriteDeviceText(text, {protocolKey(1, twice.c_str(), 0, {1, 2}), protocolKey(2, "B", 0, {3, 4})}, "", "", "");
    text += text;
    for (const std::string& line : SplitTextLines(text))
        if (line.find(end) != std::string::npos) {
            EXPECT_EQ(line, end);
        }
    _TPX_Keys keys;
    ASSERT_TRUE(ReadDeviceTextKeys(text.substr(0, text.size() / 2), keys));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].KeyName.str(), twice);
    LoadCodeSetText(info, text);
    for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(info.KeySlots[p][2].Params[0], 3) << p;
}

// A page's text as the writer wrote it before names holding the end line were
// escaped reads as it always did.
TEST_F(DeviceText, ATextWithTheEndLineInAKeyLineReadsAsBefore) {
    const std::string end(DeviceTextEndLine);
    const std::string text = deviceText("universal", {"1,A=0001 1 2", "2," + end + "=0001 3 4", "3,C=0001 5 6"}) +
                             "\r\n" + end + "\r\n\r\n" + deviceText("universal", {"4,D=0001 7 8"}) + "\r\n" + end + "\r\n";
    LoadCodeSetText(info, text);
    EXPECT_EQ(info.KeySlots[0][1].Params[0], 1);
    EXPECT_EQ(info.KeySlots[0][2].ProtocolIndex, -1);
    EXPECT_EQ(info.KeySlots[0][3].ProtocolIndex, -1);
    EXPECT_EQ(info.KeySlots[1][3].Params[0], 5) << "what followed the key line was the second page";
    EXPECT_EQ(info.KeySlots[2][4].Params[0], 7);
}

} // namespace

namespace {

// A page whose key-id map gives one key id to four slots (3, 7, 12 and 16), with
// keys in any of them: stored in My Database from the page's text (a shared
// download) or from the page itself, read back from the file and applied to a
// page of the same map, or uploaded as a device text and that text opened, every
// key goes back to the slot its text names.
TEST_F(DeviceText, AKeyIdOfFourSlotsKeepsEachKeyInItsSlotThroughMyDatabase) {
    const std::vector<int32_t> shared{3, 7, 12, 16};
    TCurrCodeInfo made;
    made.ApplyModelFrame(MakeNumberedModel(1, 0, 20, {"TV", "DVD"}));
    for (int32_t page : {0, 1}) {
        made.PageKeyIdMap[size_t(page)] = 0;
        for (int32_t s : shared) made.NetKeys[size_t(s)].KeyIdMaps[size_t(page)][0] = 40;
    }
    for (int mask = 1; mask < 16; ++mask) {
        made.ClearAllPages();
        made.StoreKeyInSlot(0, 1, protocolKey(1, "ONE", 0, {1, 1}));
        for (size_t i = 0; i < shared.size(); ++i)
            if (mask & (1 << i)) made.StoreKeyInSlot(0, shared[i], protocolKey(40, "SHARED", 0, {shared[i], 9}));
        _TPX_Keys fromText;
        ASSERT_TRUE(ReadDeviceTextKeys(WritePageDeviceText(made, 0), fromText));
        TFileMyDataItems items;
        ASSERT_TRUE(AddKeysToMyDatabase(-1, fromText, "Acme", items, "TV", "Shared").ok());
        ASSERT_TRUE(StorePageInMyDatabase(made, 0, -1, items).ok());
        ASSERT_EQ(LoadMyDatabase(items), MyDbOk);
        ASSERT_EQ(items.size(), 2u);
        for (size_t record : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "filled " << mask << (record == 0 ? " from the text" : " from the page"));
            TCurrCodeInfo back = made;
            _TPX_Keys keys;
            MyRecordToKeys(items[record], keys);
            AssignKeysToPage(back, keys, 1);
            // The record uploaded as a device text, and that text opened.
            std::string uploaded;
            MyRecordToDeviceText(items[record], uploaded);
            TCurrCodeInfo opened = made;
            ASSERT_EQ(LoadDeviceText(opened, SplitTextLines(uploaded), 1), DeviceTextOk);
            for (int32_t s = 0; s < 20; ++s) {
                EXPECT_EQ(back.KeySlots[1][size_t(s)].ProtocolIndex, made.KeySlots[0][size_t(s)].ProtocolIndex) << s;
                EXPECT_EQ(back.KeySlots[1][size_t(s)].Params, made.KeySlots[0][size_t(s)].Params) << s;
                EXPECT_EQ(opened.KeySlots[1][size_t(s)].Params, made.KeySlots[0][size_t(s)].Params) << "opened " << s;
            }
        }
        std::filesystem::remove(folder.userData("MyDatabase.dat"));
    }
}

// A two-set model of 6 keys a set whose second set shares the first set's key
// ids; WithMap gives page 0 the map that moves slot 0 to key id 40, so that slot
// 6 is the first of id 0 there.
TCurrCodeInfo twoSetModel(bool WithMap) {
    std::vector<KeySpec> keys;
    for (int16_t set = 0; set < 2; ++set)
        for (int16_t i = 0; i < 6; ++i)
            keys.push_back({"K" + std::to_string(i + 1) + (set ? "B" : ""), uint8_t(i + 1), i});
    TMyModelRecord m = MakeModel(7, "Two sets", 1, {"TV", "DVD"}, keys);
    m.DoublePages = true;
    TCurrCodeInfo info;
    info.ApplyModelFrame(m);
    if (WithMap) {
        info.PageKeyIdMap[0] = 0;
        info.NetKeys[0].KeyIdMaps[0][0] = 40;
    }
    return info;
}

// The slot of page 0 holding the key whose first value is Value; -1 when none.
int32_t slotOfValue(const TCurrCodeInfo& Info, int64_t Value) {
    for (int32_t s = 0; s < int32_t(Info.KeySlots[0].size()); ++s)
        if (Info.IsSlotAssigned(0, s) && Info.KeySlots[0][size_t(s)].Params[0] == Value) return s;
    return -1;
}

// A mark names its key (its slot line, else its key id's line), so it follows
// the key into whatever slot the map of the loading model gives it: read with
// another map of the family, it neither lands on the key that took the slot
// nor leaves its own key unmarked.
TEST_F(DeviceText, KeyMarksFollowTheirKeysOntoAnotherMapOfTheFamily) {
    struct Case {
        const char* what;
        bool savedMap, loadedMap, owner;
    };
    const Case cases[] = {
        {"history: saved with the map, loaded without", true, false, true},
        {"history: saved without the map, loaded with it", false, true, true},
        {"project: saved with the map, loaded without", true, false, false},
        {"project: saved without the map, loaded with it", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCurrCodeInfo saved = twoSetModel(c.savedMap);
        const int32_t markedSlot = c.savedMap ? 6 : 0;
        _TPX_Key marked = protocolKey(0, "MINE", 0, {100, 1});
        marked.Origin = c.owner ? TKeyOrigin::Owner : TKeyOrigin::User;
        saved.StoreKeyInSlot(0, markedSlot, marked);
        for (int32_t s = 1; s < 6; ++s) saved.StoreKeyInSlot(0, s, protocolKey(s, "FILL", 0, {s, 1}));
        if (c.savedMap) saved.StoreKeyInSlot(0, 0, protocolKey(40, "FORTY", 0, {40, 1}));
        const std::string text = WriteCodeSetText(saved, nullptr, c.owner ? 6 : 0);
        TCurrCodeInfo back = twoSetModel(c.loadedMap);
        std::vector<int32_t> ownerPages;
        LoadCodeSetText(back, text, nullptr, c.owner ? &ownerPages : nullptr);
        const int32_t mine = slotOfValue(back, 100);
        ASSERT_GE(mine, 0) << text;
        const TSrcKeyInfo& slot = back.KeySlots[0][size_t(mine)];
        EXPECT_EQ(slot.IsOwner(), c.owner) << "the marked key keeps its mark in slot " << mine;
        EXPECT_EQ(slot.IsUsers(), !c.owner) << "slot " << mine;
        for (int32_t s = 0; s < int32_t(back.KeySlots[0].size()); ++s) {
            if (s == mine || !back.IsSlotAssigned(0, s)) continue;
            EXPECT_FALSE(back.KeySlots[0][size_t(s)].IsOwner()) << "another key takes no mark: slot " << s;
            EXPECT_FALSE(back.KeySlots[0][size_t(s)].IsUsers()) << "another key takes no mark: slot " << s;
        }
    }
}

// Any owner marks line that does not fit the page's keys (a slot that holds
// no key, a token that reads as nothing, no token at all) hides the whole page.
TEST_F(DeviceText, ADamagedOwnerMarksLineHidesTheWholePage) {
    for (const char* marks : {"99", "x", "", "0:99 3:99", "2:2 x", "2 2:2"}) {
        SCOPED_TRACE(std::string("Owner keys=") + marks);
        std::string text = deviceText("universal", {"2,A=0001 2 7", "3,B=0001 3 7"}) + std::string(DeviceTextEndLine) + "\r\n";
        text.insert(text.find("\r\n") + 2, std::string("Owner keys=") + marks + "\r\n");
        TCurrCodeInfo back = info;
        std::vector<int32_t> marked;
        LoadCodeSetText(back, text, nullptr, &marked);
        EXPECT_EQ(marked, std::vector<int32_t>{0});
        EXPECT_TRUE(back.KeySlots[0][2].IsOwner());
        EXPECT_TRUE(back.KeySlots[0][3].IsOwner());
    }
}

// A raw key's name goes into its slot on every load, a project's included.
TEST_F(DeviceText, ARawKeysNameComesBackFromAProject) {
    _TPX_Key aircon = rawKey(3, "Aircon", 36000, {5000, -5000, 1230, -40});
    aircon.Origin = TKeyOrigin::User;
    info.StoreKeyInSlot(0, 3, aircon);
    EXPECT_EQ(slot(0, 3).KeyName, "Aircon");
    const std::string text = WriteCodeSetText(info);
    ASSERT_NE(text.find(",Aircon="), std::string::npos) << text;
    TCurrCodeInfo back = info;
    back.ClearAllPages();
    LoadCodeSetText(back, text);
    EXPECT_EQ(back.KeySlots[0][3].KeyName, "Aircon");
    EXPECT_TRUE(back.KeySlots[0][3].IsUsers());
    ASSERT_EQ(back.RawWaves[0].size(), back.KeySlots[0].size());
    EXPECT_EQ(back.RawWaves[0][3], info.RawWaves[0][3]);
}

// A device file keeps no word of whose a key is: a macro step opened from one is
// kept as the user's, so that the next refill from a record without a key of
// the macro's id does not remove it; a refill with one leaves that key out, and
// the sentence says the step was kept, not made by the user.
TEST_F(DeviceTextBesideAUsersStep, AMacroStepFromADeviceFileOutlastsARefill) {
    holdSlot5(true);
    const std::string file = folder.data("step.txt");
    ASSERT_TRUE(WriteFileAtomic(file, WritePageDeviceText(info, 0)));
    info.ClearPage(0, true);
    info.KeySlots[0][5].IsMacro = true;
    ASSERT_EQ(LoadDeviceFile(info, file, 0), DeviceTextOk);
    ASSERT_TRUE(info.IsSlotAssigned(0, 5));
    EXPECT_TRUE(slot(0, 5).IsUsers());
    EXPECT_EQ(slot(0, 5).Origin, TKeyOrigin::Kept);
    _TPX_Keys record{protocolKey(1, "ONE", 0, {1, 1})};
    AssignKeysToPage(info, record, 0);
    EXPECT_EQ(slot(0, 5).Params[0], 9) << "the step stays";
    record = {protocolKey(5, "FIVE", 0, {5, 5})};
    AssignKeysToPage(info, record, 0);
    EXPECT_EQ(slot(0, 5).Params[0], 9) << "the step stays";
    ASSERT_EQ(info.KeysLeftOut, (TKeySlotRefs{{0, 5}}));
    EXPECT_EQ(KeysLeftOutText(info, info.KeysLeftOut), TxtKeysLeftOutByKept);
    info.KeySlots[0][5].Origin = TKeyOrigin::User;
    EXPECT_EQ(KeysLeftOutText(info, info.KeysLeftOut), TxtKeysLeftOutByUser);
}

// The byte of a My Database key that other writers leave to chance names a slot
// only where it is a free slot of the key's own id: a byte naming a slot this
// record already filled, or a slot of another id, leaves every key of the
// record in a slot of its own id, placed from the record and from its upload text.
TEST_F(DeviceText, ARecordsSlotByteTakesOnlyAFreeSlotOfItsKeysId) {
    const std::vector<int32_t> shared{3, 7, 12, 16};
    TCurrCodeInfo model;
    model.ApplyModelFrame(MakeNumberedModel(1, 0, 20, {"TV", "DVD"}));
    model.PageKeyIdMap[1] = 0;
    for (int32_t s : shared) model.NetKeys[size_t(s)].KeyIdMaps[1][0] = 40;
    auto recordKey = [](int32_t Id, int64_t Value, uint8_t Byte) {
        TFileMyKey k;
        k.KeyId = Id;
        k.KeyName = "K" + std::to_string(Value);
        k.PID = "PID0001";
        k.Params[0] = Value;
        k.Params[1] = 1;
        k.TextSlot = Byte;
        return k;
    };
    for (uint8_t byte : {uint8_t(4), uint8_t(6), uint8_t(14), uint8_t(200)}) {
        SCOPED_TRACE(int(byte));
        TFileMyData record;
        record.Brand = "Acme";
        record.Keys = {recordKey(40, 1, 0), recordKey(40, 2, byte), recordKey(5, 3, 0)};
        _TPX_Keys keys;
        MyRecordToKeys(record, keys);
        std::string uploaded;
        MyRecordToDeviceText(record, uploaded);
        TCurrCodeInfo placed = model;
        AssignKeysToPage(placed, keys, 1);
        TCurrCodeInfo opened = model;
        ASSERT_EQ(LoadDeviceText(opened, SplitTextLines(uploaded), 1), DeviceTextOk) << uploaded;
        for (const TCurrCodeInfo* back : {&placed, &opened}) {
            std::map<int64_t, int32_t> at;
            for (int32_t s = 0; s < 20; ++s)
                if (back->IsSlotAssigned(1, s)) at[back->KeySlots[1][size_t(s)].Params[0]] = s;
            ASSERT_EQ(at.size(), 3u) << (back == &placed ? "from the record" : "from its upload text");
            EXPECT_EQ(back->GetPageKeyId(1, at[1]), 40);
            EXPECT_EQ(back->GetPageKeyId(1, at[2]), 40);
            EXPECT_EQ(at[3], 5);
        }
    }
}

} // namespace
