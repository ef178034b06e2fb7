/*
 * Tests the fixed byte layouts of root, frame and element records and how they read back,
 * including refusal of truncated input. It also covers tree text loading and saving, deep copies,
 * lookups by id and how BuildFrameOrder expands repeat frames. The rest checks which elements
 * GetUserParams reports and the symbol inspections: symbol counts, bits per symbol, lead gap and
 * simple protocols. Small helpers build frame and data element records and render a frame order as
 * text for comparison.
 */
#include <gtest/gtest.h>

#include "protocol/PartNames.h"
#include "protocol/ProtocolTree.h"

using namespace irt;

namespace {

TProtocolFrameRec frame(int32_t id, const char* name, bool repeat = false) {
    TProtocolFrameRec f;
    f.Id = id;
    f.Name = name;
    f.IsRepeat = repeat ? 1 : 0;
    return f;
}

// With IsData and Settable both set, a plain data element counts as a user parameter unless its
// kind or a same-as link says otherwise.
TProtocolElementRec dataElement(int32_t id, const char* digits, uint8_t kind = 0) {
    TProtocolElementRec e;
    e.Id = id;
    e.Name = "D";
    e.Durations = digits;
    e.IsData = 1;
    e.Settable = 1;
    e.Kind = kind;
    return e;
}

// Renders each entry as "Name(RepeatIndex) " and keeps the trailing blank, matching the expected
// strings in the tests.
std::string frameOrderText(const TMyTreeViewList& order) {
    std::string s;
    for (const auto& it : order) s += it.Frame->FrameRec()->Name.str() + "(" + std::to_string(it.RepeatIndex) + ") ";
    return s;
}

} // namespace

// Strings are stored as a length byte followed by their characters (PID length at 1, name length
// at 9). Carrier is little-endian from 40, of which three bytes are checked because 38000 fits in
// them. Symbol slots are 21 bytes apart from 46, so slot 15 starts at 361.
TEST(ProtocolRecords, RootRecordBytesAtTheirOffsets) {
    TProtocolRootRec r;
    r.PID = "PID0001";
    r.Name = "NEC";
    r.Carrier = 38000;
    r.TimeUnit = 560;
    r.Symbols[0] = "1,-1";
    r.Symbols[15] = "1,-3";
    r.DigitOrder = 1;
    r.ChipName = "uPD6121";
    ByteWriter w;
    r.write(w);
    const Bytes& b = w.data();
    ASSERT_EQ(b.size(), TProtocolRootRec::Size);
    EXPECT_EQ(b[1], 7);
    EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 9), "PID0001");
    EXPECT_EQ(b[9], 3);
    EXPECT_EQ(b[10], 'N');
    EXPECT_EQ(b[40] | b[41] << 8 | b[42] << 16, 38000);
    EXPECT_EQ(b[44] | b[45] << 8, 560);
    EXPECT_EQ(b[46], 4);
    EXPECT_EQ(b[47], '1');
    EXPECT_EQ(b[46 + 15 * 21], 4);
    EXPECT_EQ(b[382], 1);
    EXPECT_EQ(b[387], 7);
    EXPECT_EQ(b[388], 'u');

    TProtocolRootRec back;
    ByteReader rd(b);
    ASSERT_TRUE(back.read(rd));
    EXPECT_EQ(back.Name, "NEC");
    EXPECT_EQ(back.Symbols[15], "1,-3");
    EXPECT_EQ(back.ChipName, "uPD6121");
}

// Id is at 0 and the name length at 4. LastDigit0 and LastDigit1 start 31 bytes apart. Duration is
// little-endian with its low byte at 87 and its high byte at 90, and Period is little-endian from
// 92.
TEST(ProtocolRecords, FrameAndElementBytesAtTheirOffsets) {
    TProtocolFrameRec f = frame(3, "Data Frame");
    f.SameAsFrame = 1;
    f.LastDigit0 = "1,-1";
    f.LastDigit1 = "1,-3";
    f.Duration = 0x01020304;
    f.NoLastDigitAlt = 1;
    f.Period = 108000;
    f.IsRepeat = 1;
    ByteWriter w;
    f.write(w);
    Bytes b = w.data();
    ASSERT_EQ(b.size(), TProtocolFrameRec::Size);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[4], 10);
    EXPECT_EQ(b[17], 1);
    EXPECT_EQ(b[21], 0xFF); // -1
    EXPECT_EQ(b[24], 0xFF);
    EXPECT_EQ(b[25], 4);
    EXPECT_EQ(b[56], 4);
    EXPECT_EQ(b[87], 0x04);
    EXPECT_EQ(b[90], 0x01);
    EXPECT_EQ(b[91], 1);
    EXPECT_EQ(b[92] | b[93] << 8 | b[94] << 16, 108000);
    EXPECT_EQ(b[97], 1);

    // Id is little-endian at 0 and 1, so 0x1234 is stored as 0x34 then 0x12. Value -2 stores 0xFE
    // as its low byte, and Generated occupies two bytes at 132.
    TProtocolElementRec e = dataElement(0x1234, "8");
    e.DigitRange = "7-0";
    e.Kind = 4;
    e.Value = -2;
    e.Expression = "1:0+1:1";
    e.Generated = 9000;
    ByteWriter we;
    e.write(we);
    b = we.data();
    ASSERT_EQ(b.size(), TProtocolElementRec::Size);
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(b[15], 1);
    EXPECT_EQ(b[16], '8');
    EXPECT_EQ(b[46], 1);
    EXPECT_EQ(b[47], 0xFF);
    EXPECT_EQ(b[51], 0xFF);
    EXPECT_EQ(b[55], 3);
    EXPECT_EQ(b[61], 4);
    EXPECT_EQ(b[62], 0xFE);
    EXPECT_EQ(b[69], 0xFF);
    EXPECT_EQ(b[70], 1);
    EXPECT_EQ(b[71], 7);
    EXPECT_EQ(b[132] | b[133] << 8, 9000);

    TProtocolElementRec back;
    ByteReader rd(b);
    ASSERT_TRUE(back.read(rd));
    EXPECT_EQ(back.Value, -2);
    EXPECT_EQ(back.Expression, "1:0+1:1");
    // A truncated record does not read.
    Bytes cut(b.begin(), b.end() - 1);
    ByteReader rc(cut);
    EXPECT_FALSE(back.read(rc));
}

// Lines may end in \r\n, \n or \r, and two leading blanks put "9ms" at level 2, as two tabs would.
// A line indented deeper than an element is dropped, leaving five nodes. Saving writes tabs and
// \r\n.
TEST(TreeText, IndentsByTabsOrBlanks) {
    TMyTeeView v;
    v.LoadFromText("NEC\r\n\tLeader\n  9ms\r  4.5ms\r\n\t\t\textra\r\n\tData\r\n");
    EXPECT_EQ(v.Root->Caption, "NEC");
    ASSERT_EQ(v.FrameCount(), 2u);
    ASSERT_EQ(v.Frame(0)->Count(), 2u);
    EXPECT_EQ(v.Frame(0)->GetChild(1)->Caption, "4.5ms");
    EXPECT_EQ(v.Frame(0)->GetChild(1)->Level, 2);
    EXPECT_EQ(v.Frame(0)->GetChild(1)->Parent, v.Frame(0));
    EXPECT_EQ(v.Frame(1)->Count(), 0u);
    EXPECT_EQ(CountTreeNodes(v), 5);
    EXPECT_EQ(v.SaveToText(), "NEC\r\n\tLeader\r\n\t\t9ms\r\n\t\t4.5ms\r\n\tData\r\n");
}

// An element line before any frame ends reading, so the frame after it is never loaded.
TEST(TreeText, ElementBeforeAnyFrameStopsReading) {
    TMyTeeView v;
    v.LoadFromText("\t\tstray\r\n\tFrame\r\n");
    EXPECT_EQ(v.FrameCount(), 0u);
    v.LoadFromText("Root\r\n\tF\r\n");
    v.LoadFromText("Other\r\n"); // loading clears the frames
    EXPECT_EQ(v.FrameCount(), 0u);
    EXPECT_EQ(v.Root->Caption, "Other");
}

// Copying duplicates every node, and the parent pointers in the copy point into the copy.
TEST(TreeCopy, IsDeepWithParentsFixed) {
    TMyTeeView v;
    auto* f = v.AddFrame(frame(1, "F"));
    v.AddElement(f, dataElement(5, "8"));
    TMyTeeView c = v;
    c.Frame(0)->GetChild(0)->ElementRec()->Value = 9;
    EXPECT_EQ(v.Frame(0)->GetChild(0)->ElementRec()->Value, 0);
    EXPECT_EQ(c.Frame(0)->GetChild(0)->Parent, c.Frame(0));
    EXPECT_EQ(c.Frame(0)->Parent, c.Root.get());
}

// With element id 7 in two frames, the node in the later frame is returned; a negative id always
// gives null.
TEST(Lookups, LaterFrameWinsNegativeIdIsNil) {
    TMyTeeView v;
    auto* a = v.AddFrame(frame(1, "A"));
    auto* b = v.AddFrame(frame(2, "B"));
    v.AddElement(a, dataElement(7, "8"));
    auto* later = v.AddElement(b, dataElement(7, "8"));
    EXPECT_EQ(FindElementNode(7, v), later);
    EXPECT_EQ(FindElementNode(-1, v), nullptr);
    EXPECT_EQ(FindElementNode(8, v), nullptr);
    EXPECT_EQ(FindFrameNode(2, v), b);
    EXPECT_EQ(FindFrameNode(3, v), nullptr);
}

TEST(BuildFrameOrder, Examples) {
    struct {
        std::vector<std::pair<const char*, bool>> frames;
        uint8_t repeat;
        std::string order;
        bool has, notLast;
    } cases[] = {
        {{{"A", false}, {"R1", true}, {"B", false}, {"R2", true}}, 2, "A(2) R1(0) R2(0) R1(1) R2(1) B(2) ", true, true},
        {{{"A", false}, {"R1", true}}, 3, "A(3) R1(0) R1(1) R1(2) ", true, false},
        {{{"A", false}, {"R1", true}}, 0, "A(0) R1(0) ", false, false},
        {{{"A", false}, {"B", false}}, 1, "A(1) B(1) ", false, false},
    };
    for (const auto& c : cases) {
        TMyTeeView v;
        int id = 0;
        for (auto& [name, rep] : c.frames) v.AddFrame(frame(id++, name, rep));
        // Both flags start opposite to the expected values, so the test proves BuildFrameOrder
        // writes them.
        bool has = !c.has, notLast = !c.notLast;
        TMyTreeViewList order;
        BuildFrameOrder(v, c.repeat, has, notLast, order);
        EXPECT_EQ(frameOrderText(order), c.order);
        EXPECT_EQ(has, c.has);
        EXPECT_EQ(notLast, c.notLast);
    }
}

TEST(BuildFrameOrder, OnlyTenRepeatFramesAreSent) {
    TMyTeeView v;
    for (int i = 0; i < 12; ++i) v.AddFrame(frame(i, "R", true));
    bool has, notLast;
    TMyTreeViewList order;
    BuildFrameOrder(v, 1, has, notLast, order);
    EXPECT_EQ(order.size(), 10u);
    EXPECT_FALSE(notLast); // the two left over are never sent, so nothing follows the group
}

// Of the six elements, only dev is a parameter by default. The lead is not data, copy names
// another element through SameAsElement, Kind 6 is never offered, one is not settable, and Kind 4
// is added only when on-request parameters are asked for.
TEST(GetUserParams, WhichElementsAreParameters) {
    TMyTeeView v;
    auto* f = v.AddFrame(frame(1, "F"));
    TProtocolElementRec lead;
    lead.Id = 1;
    lead.Durations = "9000,-4500";
    v.AddElement(f, lead);
    auto dev = dataElement(0x102, "8");
    dev.Name = PartNamesChinese[1];
    v.AddElement(f, dev);
    auto copy = dataElement(3, "8");
    copy.SameAsElement = 0x102;
    v.AddElement(f, copy);
    auto never = dataElement(4, "8", 6);
    v.AddElement(f, never);
    auto notSettable = dataElement(5, "8");
    notSettable.Settable = 0;
    v.AddElement(f, notSettable);
    auto onRequest = dataElement(6, "16", 4);
    v.AddElement(f, onRequest);

    TTrueParaArray p;
    ASSERT_TRUE(GetUserParams(v, false, p));
    ASSERT_EQ(p.size(), 1u);
    // Id 0x102 is reported as 0x02, its low byte.
    EXPECT_EQ(p[0].ElementId, 0x02);
    EXPECT_EQ(p[0].DigitCount, 8);
    EXPECT_EQ(p[0].Name, PartNamesChinese[1]);
    EXPECT_FALSE(p[0].OnRequest);
    ASSERT_TRUE(GetUserParams(v, true, p));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(p[1].OnRequest);
    EXPECT_EQ(p[1].DigitCount, 16);
    EXPECT_EQ(UserParamCount(v), 1);

    // A non-numeric digit count in a parameter makes GetUserParams fail and empty the list.
    f->GetChild(1)->ElementRec()->Durations = "eight";
    EXPECT_FALSE(GetUserParams(v, false, p));
    EXPECT_TRUE(p.empty());
}

TEST(SymbolInspections, CountsBitsAndShapes) {
    TMyTeeView v;
    TProtocolRootRec root;
    root.TimeUnit = 100;
    v.Root->SetData(root);
    auto setSymbols = [&](std::vector<const char*> syms) {
        auto* r = v.RootRec();
        for (auto& s : r->Symbols) s = "";
        for (size_t i = 0; i < syms.size(); ++i) r->Symbols[i] = syms[i];
    };
    struct {
        std::vector<const char*> syms;
        int32_t count, bits;
    } cases[] = {{{"1,-1", "1,-3"}, 2, 1}, {{"1,-1", "1,-3", "1,-5"}, 3, 1}, {{"a", "b", "c", "d"}, 4, 2},
                 {std::vector<const char*>(16, "1"), 16, 4}, {{"1", "1", "1", "1", "1"}, 5, 4}, {{}, 0, 1}};
    for (const auto& c : cases) {
        setSymbols(c.syms);
        EXPECT_EQ(SymbolCount(v), c.count);
        EXPECT_EQ(BitsPerSymbol(v), c.bits);
    }

    auto* f = v.AddFrame(frame(1, "F"));
    v.AddElement(f, dataElement(1, "8"));
    // A first symbol starting with a space yields a lead gap: -5 units with TimeUnit 100 give
    // -5000, ten times their product. Such symbols also make the protocol not simple.
    setSymbols({"-5,1", "1,-3"});
    int32_t gap = 0;
    EXPECT_TRUE(GetLeadGap(v, gap));
    EXPECT_EQ(gap, -5000);
    EXPECT_FALSE(SymbolsStartWithMark(v));
    EXPECT_FALSE(IsSimpleProtocol(v));
    setSymbols({"1,-1", "1,-3"});
    EXPECT_FALSE(GetLeadGap(v, gap));
    EXPECT_TRUE(SymbolsStartWithMark(v));
    EXPECT_TRUE(IsSimpleProtocol(v));
    EXPECT_FALSE(HasSingleValueSymbol(v));
    setSymbols({"1,-1", "3"});
    EXPECT_TRUE(HasSingleValueSymbol(v));
    EXPECT_FALSE(IsSimpleProtocol(v)); // unequal lengths
    setSymbols({"1,-1", "1,-3"});
    // A second frame makes the protocol not simple until both frames are repeat frames.
    v.AddFrame(frame(2, "G"));
    EXPECT_FALSE(IsSimpleProtocol(v)); // two frames, not both repeat frames
    v.Frame(0)->FrameRec()->IsRepeat = 1;
    v.Frame(1)->FrameRec()->IsRepeat = 1;
    EXPECT_TRUE(IsSimpleProtocol(v));
}
