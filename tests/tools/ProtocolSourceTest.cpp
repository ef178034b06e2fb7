/*
 * Tests for the protocol source text format, at two levels: line tokenizing and integer parsing,
 * then whole files parsed into protocol entries, each holding a tree with a root record, frame
 * records and element records. parseOk and parseErrors wrap ParseProtocolSource under the file
 * name "t.txt" and expect success or failure. The tests check that every keyword and setting
 * reaches its record field, and that omitted values take defaults from names and positions. They
 * also check that protocols keep file order and that every fault is reported as "file:line:
 * message". A file with any fault yields no entries at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/ProtocolSource.h"
#include "lib/SourceTokens.h"

using namespace irt;

namespace {

// A protocol head with every required line; tests append frames to it.
const std::string Head = "protocol PID0042\n"
                         "  name \"Test\"\n"
                         "  selectable \"1\"\n"
                         "  carrier 38000\n"
                         "  time-unit 500\n"
                         "  digit-order lsb\n"
                         "  symbol 0 \"1,-1\"\n"
                         "  symbol 1 \"1,-3\"\n";

// Joins all parser messages into the failure text, and returns the entries even on failure so that
// later assertions still run and report.
ProtocolSourceEntries parseOk(const std::string& text) {
    ProtocolSourceEntries entries;
    std::vector<std::string> errors;
    bool ok = ParseProtocolSource(text, "t.txt", entries, errors);
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    EXPECT_TRUE(ok) << all;
    return entries;
}

// A failed parse must also leave the entry list empty, so one fault anywhere discards every
// protocol in the text, including ones that parsed well.
std::vector<std::string> parseErrors(const std::string& text) {
    ProtocolSourceEntries entries;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseProtocolSource(text, "t.txt", entries, errors));
    EXPECT_TRUE(entries.empty());
    return errors;
}

// Dereferences the frame, child and record pointers without checks, so each caller first asserts
// that the frame and element exist.
const TProtocolElementRec& element(const ProtocolSourceEntry& e, size_t frame, size_t index) {
    return *e.View.Frame(frame)->GetChild(index)->ElementRec();
}

} // namespace

TEST(SourceTokens, SplitsWordsQuotedStringsAndSettings) {
    SourceTokens toks;
    std::string err;
    // The line holds two words, a quoted string with escaped quotes and a backslash, and two
    // key=value settings, then a # comment whose stray quote is ignored, giving five tokens.
    ASSERT_TRUE(TokenizeSourceLine("  lit 0 \"a \\\"b\\\" \\\\\" caption=\"x y\" n=-5 # note \"", toks, err)) << err;
    ASSERT_EQ(toks.size(), 5u);
    EXPECT_EQ(toks[0].Text, "lit");
    EXPECT_EQ(toks[2].Text, "a \"b\" \\");
    EXPECT_TRUE(toks[2].Quoted);
    EXPECT_EQ(toks[3].Key, "caption");
    EXPECT_EQ(toks[3].Text, "x y");
    EXPECT_EQ(toks[4].Key, "n");
    EXPECT_EQ(toks[4].Text, "-5");
}

TEST(SourceTokens, ByteEscapesGiveRawBytes) {
    SourceTokens toks;
    std::string err;
    // Each \x escape takes exactly two hex digits in either case and yields one raw byte.
    ASSERT_TRUE(TokenizeSourceLine("\"\\xD2\\xfd!\"", toks, err)) << err;
    EXPECT_EQ(toks[0].Text, "\xD2\xFD!");
}

// Each malformed line is paired with a substring that its error must contain: an open quote, an
// unknown escape, a one-digit \x, a raw byte above 0x7F outside an escape, a quote inside a word,
// "=" with no key, and a closing quote not followed by a blank.
TEST(SourceTokens, MalformedLinesAreRefused) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"name \"open", "unterminated"},
        {"name \"bad \\q\"", "bad escape"},
        {"name \"\\x4\"", "bad escape"},
        {"name \"\xD2\xFD\"", "0xD2 outside an escape"},
        {"name ab\"c\"", "quote inside a word"},
        {"name =x", "without a key"},
        {"name \"a\"b", "blank expected"},
    };
    for (const auto& c : cases) {
        SourceTokens toks;
        std::string err;
        EXPECT_FALSE(TokenizeSourceLine(c.line, toks, err)) << c.line;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.line << " -> " << err;
    }
    // Bytes above 0x7F are fine in a comment.
    SourceTokens toks;
    std::string err;
    EXPECT_TRUE(TokenizeSourceLine("kind 0 # \xE4\xB8\xAD", toks, err)) << err;
}

TEST(SourceTokens, IntegersRespectTheirRange) {
    int64_t v = 0;
    // Hex with a 0x prefix reaches INT64_MAX, and INT64_MIN parses in decimal while one above
    // INT64_MAX is refused, so the limits hold exactly at both ends of int64.
    EXPECT_TRUE(ParseSourceInt("0x7FFFFFFFFFFFFFFF", INT64_MIN, INT64_MAX, v));
    EXPECT_EQ(v, INT64_MAX);
    EXPECT_TRUE(ParseSourceInt("-9223372036854775808", INT64_MIN, INT64_MAX, v));
    EXPECT_EQ(v, INT64_MIN);
    EXPECT_FALSE(ParseSourceInt("9223372036854775808", INT64_MIN, INT64_MAX, v));
    // Bounds are inclusive, so 256 fails for 0 to 255; trailing letters, an empty string and a
    // bare "0x" are all refused.
    EXPECT_FALSE(ParseSourceInt("256", 0, 255, v));
    EXPECT_FALSE(ParseSourceInt("12a", 0, 255, v));
    EXPECT_FALSE(ParseSourceInt("", 0, 255, v));
    EXPECT_FALSE(ParseSourceInt("0x", 0, 255, v));
}

// One protocol that uses every keyword and every frame and element setting, so each one can be
// traced to its record field.
TEST(ProtocolSource, EveryFieldIsExpressible) {
    const std::string text = "protocol PID1234\n"
                             "  name \"Full\"\n"
                             "  caption \"Full protocol\"\n"
                             "  index-name \"Index name\"\n"
                             "  description \"A description\"\n"
                             "  selectable \"yes\"\n"
                             "  index-value -0x10\n"
                             "  kind 2\n"
                             "  number 77\n"
                             "  chip \"uPD6121\"\n"
                             "  carrier 36000\n"
                             "  time-unit 65535\n"
                             "  digit-order 7\n"
                             "  symbol 0 \"1,-1\"\n"
                             "  symbol 15 \"-1,1\"\n"
                             "  frame First id=5 caption=\"First frame\" period=1000 repeat=1 same-as=6 inverse-of=6"
                             " last0=\"1,-2\" last1=\"2,-2\" no-last-alt=1\n"
                             "    element 10 \"\\xD2\\xFD\" caption=\"E ten\" durations=\"8\" data=1 same-as=11"
                             " inverse-of=12 range=\"0-3\" kind=5 value=-3 settable=1 expr=\"11: XOR 1\"\n"
                             "  frame Second id=6\n"
                             "    par 11 D 8\n"
                             "    fix 12 X 2 3\n";
    auto entries = parseOk(text);
    ASSERT_EQ(entries.size(), 1u);
    const auto& e = entries[0];
    EXPECT_EQ(e.IndexName, "Index name");
    EXPECT_EQ(e.Description, "A description");
    EXPECT_EQ(e.Selectable, "yes");
    // index-value takes a signed hex literal: -0x10 gives -16.
    EXPECT_EQ(e.IndexValue, -16);
    EXPECT_EQ(e.Kind, 2);
    EXPECT_EQ(e.Number, 77);

    const auto& root = *e.View.RootRec();
    // The caption lives on the tree node rather than in the root record, which holds the name.
    EXPECT_EQ(e.View.Root->Caption, "Full protocol");
    EXPECT_EQ(root.PID, "PID1234");
    EXPECT_EQ(root.Name, "Full");
    EXPECT_EQ(root.ChipName, "uPD6121");
    EXPECT_EQ(root.Carrier, 36000);
    EXPECT_EQ(root.TimeUnit, 65535);
    // digit-order accepts a plain integer as well as lsb or msb.
    EXPECT_EQ(root.DigitOrder, 7);
    EXPECT_EQ(root.Symbols[0], "1,-1");
    EXPECT_EQ(root.Symbols[15], "-1,1");
    // Symbol slots that are never given stay empty strings.
    EXPECT_TRUE(root.Symbols[1].empty());

    ASSERT_EQ(e.View.FrameCount(), 2u);
    const auto& f = *e.View.Frame(0)->FrameRec();
    EXPECT_EQ(e.View.Frame(0)->Caption, "First frame");
    EXPECT_EQ(f.Id, 5);
    EXPECT_EQ(f.Name, "First");
    EXPECT_EQ(f.Period, 1000);
    EXPECT_EQ(f.IsRepeat, 1);
    EXPECT_EQ(f.SameAsFrame, 6);
    EXPECT_EQ(f.InverseOfFrame, 6);
    EXPECT_EQ(f.LastDigit0, "1,-2");
    EXPECT_EQ(f.LastDigit1, "2,-2");
    EXPECT_EQ(f.NoLastDigitAlt, 1);

    const auto& el = element(e, 0, 0);
    EXPECT_EQ(e.View.Frame(0)->GetChild(0)->Caption, "E ten");
    EXPECT_EQ(el.Id, 10);
    // An element name made from escapes keeps its raw bytes unchanged.
    EXPECT_EQ(el.Name, "\xD2\xFD");
    EXPECT_EQ(el.Durations, "8");
    EXPECT_EQ(el.IsData, 1);
    EXPECT_EQ(el.SameAsElement, 11);
    EXPECT_EQ(el.InverseOfElement, 12);
    EXPECT_EQ(el.DigitRange, "0-3");
    EXPECT_EQ(el.Kind, 5);
    EXPECT_EQ(el.Value, -3);
    EXPECT_EQ(el.Settable, 1);
    EXPECT_EQ(el.Expression, "11: XOR 1");
}

// One element of each short form, with ids 0 to 7 in order, so the id of each element equals its
// index.
TEST(ProtocolSource, FormsFillTheirRecords) {
    auto entries = parseOk(Head + "  frame F period=108000\n"
                                  "    lit 0 L \"9024,-4512\"\n"
                                  "    par 1 D 8\n"
                                  "    tog 2 T 1\n"
                                  "    fix 3 S 2 3\n"
                                  "    chk 4 C 4 \"(1: XOR 3:) AND 15\"\n"
                                  "    cpy 5 Same 1\n"
                                  "    inv 6 Inv 4\n"
                                  "    inv 7 Low 1 range=0-3 durations=4\n");
    ASSERT_EQ(entries.size(), 1u);
    const auto& e = entries[0];
    // The table has one row per element in order. lit is not data, par is data and settable, tog
    // is settable with kind 4, fix stores its value 3 over 2 digits, chk has kind 6 and keeps its
    // expression, and cpy or inv point at their source through same-as or inverse-of, where -1
    // means none.
    struct Expect {
        const char* durations;
        uint8_t isData, settable, kind;
        int64_t value;
        int32_t same, inverse;
        const char* expr;
    } expect[] = {
        {"9024,-4512", 0, 0, 0, 0, -1, -1, ""},
        {"8", 1, 1, 0, 0, -1, -1, ""},
        {"1", 1, 1, 4, 0, -1, -1, ""},
        {"2", 1, 0, 0, 3, -1, -1, ""},
        {"4", 1, 0, 6, 0, -1, -1, "(1: XOR 3:) AND 15"},
        {"8", 1, 0, 0, 0, 1, -1, ""},  // digit count taken from the source
        {"4", 1, 0, 0, 0, -1, 4, ""},
        {"4", 1, 0, 0, 0, -1, 1, ""},  // given digit count wins
    };
    // Counts the elements first, because the element helper does not check its index.
    ASSERT_EQ(e.View.Frame(0)->Count(), std::size(expect));
    for (size_t i = 0; i < std::size(expect); ++i) {
        const auto& r = element(e, 0, i);
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Id, int32_t(i));
        EXPECT_EQ(r.Durations, expect[i].durations);
        EXPECT_EQ(r.IsData, expect[i].isData);
        EXPECT_EQ(r.Settable, expect[i].settable);
        EXPECT_EQ(r.Kind, expect[i].kind);
        EXPECT_EQ(r.Value, expect[i].value);
        EXPECT_EQ(r.SameAsElement, expect[i].same);
        EXPECT_EQ(r.InverseOfElement, expect[i].inverse);
        EXPECT_EQ(r.Expression, expect[i].expr);
    }
    // A range setting on a short form is kept as the digit range.
    EXPECT_EQ(element(e, 0, 7).DigitRange, "0-3");
    TTrueParaArray params;
    // With the flag true, only the par and tog elements become user parameters, D then T in
    // element order, and the toggle is marked OnRequest.
    ASSERT_TRUE(GetUserParams(e.View, true, params));
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].Name, "D");
    EXPECT_EQ(params[1].Name, "T");
    EXPECT_TRUE(params[1].OnRequest);
}

// Nothing optional is given, so the defaults are checked. The index name and root caption take the
// name "Test", Number takes the digits of PID0042, giving 42, and frames get ids 0, 1 and 2 by
// position. NoLastDigitAlt is 1 unless a frame gives last0 or last1 without no-last-alt=1, so
// frame B gets 0 while frame C gets 1.
TEST(ProtocolSource, DefaultsFollowTheNamesAndPositions) {
    auto entries = parseOk(Head + "  frame A\n"
                                  "    lit 0 \"\\xD2\\xFD\\xB5\\xBC\\xC2\\xEB\" \"100,-100\"\n"
                                  "  frame B last1=\"1,-5\"\n"
                                  "    par 1 D 4\n"
                                  "  frame C last0=\"1,-5\" no-last-alt=1\n"
                                  "    lit 2 E \"-x\"\n");
    ASSERT_EQ(entries.size(), 1u);
    const auto& e = entries[0];
    EXPECT_EQ(e.IndexName, "Test");
    EXPECT_EQ(e.Number, 42);
    EXPECT_EQ(e.Description, "");
    EXPECT_EQ(e.IndexValue, 0);
    EXPECT_EQ(e.Kind, 0);
    EXPECT_EQ(e.View.Root->Caption, "Test");
    // Frame ids follow position when no id= is given.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(e.View.Frame(i)->FrameRec()->Id, int32_t(i));
    EXPECT_EQ(e.View.Frame(0)->FrameRec()->NoLastDigitAlt, 1);
    EXPECT_EQ(e.View.Frame(1)->FrameRec()->NoLastDigitAlt, 0);
    EXPECT_EQ(e.View.Frame(2)->FrameRec()->NoLastDigitAlt, 1);
    EXPECT_EQ(e.View.Frame(0)->FrameRec()->SameAsFrame, -1);
    EXPECT_EQ(e.View.Frame(0)->FrameRec()->InverseOfFrame, -1);
    // A frame caption defaults to the frame name, and an element caption defaults to its name
    // bytes.
    EXPECT_EQ(e.View.Frame(1)->Caption, "B");
    EXPECT_EQ(e.View.Frame(0)->GetChild(0)->Caption, "\xD2\xFD\xB5\xBC\xC2\xEB");

    // The captions survive the tree text that the library blob carries.
    TMyTeeView copy;
    // Saving the tree to text and loading it back keeps the root caption, the frame count and a
    // raw-byte element caption.
    copy.LoadFromText(e.View.SaveToText());
    EXPECT_EQ(copy.Root->Caption, "Test");
    ASSERT_EQ(copy.FrameCount(), 3u);
    EXPECT_EQ(copy.Frame(0)->GetChild(0)->Caption, "\xD2\xFD\xB5\xBC\xC2\xEB");
}

// Two protocols whose ids are out of numeric order must come back in file order, not sorted by
// PID.
TEST(ProtocolSource, ProtocolsKeepFileOrder) {
    std::string second = Head;
    // Replaces the seven characters of "PID0042" in the copied head, so the second protocol
    // differs only in its id.
    second.replace(second.find("PID0042"), 7, "PID0007");
    auto entries = parseOk(Head + "  frame A\n    par 0 D 8\n" + second + "  frame A\n    par 0 D 8\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].View.RootRec()->PID, "PID0042");
    EXPECT_EQ(entries[1].View.RootRec()->PID, "PID0007");
    // Number comes from the second protocol's own id: PID0007 gives 7.
    EXPECT_EQ(entries[1].Number, 7);
}

TEST(ProtocolSource, FaultsAreReportedWithTheirLine) {
    const std::string frame = "  frame F\n    par 0 D 8\n"; // lines 9 and 10 after Head
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {Head + "  colour red\n" + frame, "t.txt:9: unknown keyword \"colour\""},
        {Head + frame + "    par 0 E 8\n", "t.txt:11: duplicate element id 0 (first at line 10)"},
        {Head + "  frame F\n    par 0 D 8\n  frame G id=0\n    par 1 D 8\n", "t.txt:11: duplicate frame id 0"},
        {Head + frame + Head, "t.txt:11: duplicate protocol PID0042 (first at line 1)"},
        {"protocol PID0001\n  name \"A\"\n  selectable \"1\"\n  time-unit 1\n  digit-order msb\n" + frame,
         "t.txt:1: protocol PID0001 lacks \"carrier\""},
        {Head + "  name \"Again\"\n" + frame, "t.txt:9: \"name\" given twice"},
        {Head + "  chip \"" + std::string(55, 'c') + "\"\n" + frame, "t.txt:9: chip"},
        {Head + "  description \"" + std::string(129, 'd') + "\"\n" + frame, "at most 128 fit"},
        {Head + "  selectable2 \"1\"\n" + frame, "unknown keyword \"selectable2\""},
        {Head + "  index-name \"" + std::string(32, 'n') + "\"\n" + frame, "at most 31 fit"},
        {Head + "  symbol 2 \"" + std::string(21, '1') + "\"\n" + frame, "at most 20 fit"},
        {Head + "  symbol 16 \"1,-1\"\n" + frame, "symbol number \"16\" is not 0 to 15"},
        {Head + "  symbol 1 \"1,-2\"\n" + frame, "\"symbol 1\" given twice"},
        {Head + "  time-unit2 5\n" + frame, "unknown keyword"},
        {"protocol PID0001\n  name \"" + std::string(31, 'x') + "\"\n", "t.txt:2: name"},
        {Head + "  frame ThirteenChars\n    par 0 D 8\n", "t.txt:9: frame name \"ThirteenChars\" is 13 bytes; at most 12 fit"},
        {Head + "  frame F\n    par 0 \"\\xD2\\xFD\\xB5\\xBC\\xC2\\xEBabcde\" 8\n",
         "t.txt:10: element name \"\\xD2\\xFD\\xB5\\xBC\\xC2\\xEBabcde\" is 11 bytes; at most 10 fit"},
        {Head + "  frame F\n    chk 0 C 4 \"" + std::string(61, '1') + "\"\n", "at most 60 fit"},
        {Head + "  frame F\n    lit 0 L \"" + std::string(31, '1') + "\"\n", "at most 30 fit"},
        {Head + "  frame F\n    par 0 D 8 range=\"10-200\"\n", "at most 5 fit"},
        {Head + "  frame F last0=\"" + std::string(31, '1') + "\"\n    par 0 D 8\n", "at most 30 fit"},
        {"protocol PID0001\n  time-unit 70000\n", "t.txt:2: time-unit \"70000\" is not an integer from 0 to 65535"},
        {"protocol PID01\n", "t.txt:1: protocol id \"PID01\" is not PID followed by four digits"},
        {"protocol pid0001\n", "is not PID followed by four digits"},
        {"  frame F\n", "t.txt:1: \"frame\" outside a protocol"},
        {Head + "    par 0 D 8\n", "t.txt:9: \"par\" before the first frame"},
        {Head + frame + "  carrier 1\n", "t.txt:11: \"carrier\" must come before the first frame"},
        {Head + "  frame F\n    cpy 0 C 3\n", "t.txt:10: element 3 does not exist"},
        {Head + "  frame F same-as=4\n    par 0 D 8\n", "t.txt:9: frame 4 does not exist"},
        {Head + "  frame F\n    par 0 D eight\n", "t.txt:10: digit count \"eight\" is not 1 to 64"},
        {Head + "  frame F\n    par 0 D 65\n", "digit count \"65\" is not 1 to 64"},
        {Head + "  frame F\n    lit 0 L \"100,,-5\"\n", "t.txt:10: durations \"100,,-5\" is not a duration list"},
        {Head + "  frame F\n    element 0 L\n", "durations \"\" is not a duration list"},
        {Head + "  frame F\n    par 0 D 8 range=a-b\n", "digit range \"a-b\" is not lo-hi or one digit"},
        {Head + "  frame F\n    par 0 D\n", "t.txt:10: par: missing 1 of 3 values (par ID NAME <digit count>)"},
        {Head + "  frame F\n    par 0 D 8 9\n", "par: unexpected value \"9\""},
        {Head + "  frame F\n    par 0 D 8 colour=1\n", "unknown element setting \"colour\""},
        {Head + "  frame F\n    par 0 D 8 caption=x 9\n", "t.txt:10: value \"9\" after the key=value settings"},
        {Head + "  frame F period=5 x\n    par 0 D 8\n", "t.txt:9: value \"x\" after the key=value settings"},
        {Head + "  frame F colour=1\n    par 0 D 8\n", "unknown frame setting \"colour\""},
        {Head + "  frame F\n    par 0 \" D\" 8\n", "element caption \" D\" begins with a blank"},
        {Head + "  frame F\n    par 0 D 8 caption=\"a\\x0Ab\"\n", "holds a control character"},
        {Head + "  frame F\n", "t.txt:9: frame \"F\" has no element"},
        {Head, "t.txt:1: protocol PID0042 has no frame"},
        {Head + "  symbol 2 \"1,y\"\n" + frame, "symbol \"1,y\" is not a duration list"},
        {"protocol PID0001\n  digit-order first\n", "digit-order (lsb, msb or an integer) \"first\" is not"},
        {"\"protocol\" PID0001\n", "t.txt:1: a line must begin with a keyword"},
        {Head + "  chip \"x\" extra=1\n", "chip takes no key=value settings"},
        {Head + "  frame F\n    par 99999999999 D 8\n", "element id \"99999999999\" is not an integer"},
    };
    // The expected text may appear in any of the messages, so all of them are joined before
    // searching.
    for (const auto& c : cases) {
        auto errors = parseErrors(c.text);
        std::string all;
        for (const auto& e : errors) all += e + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << "expected: " << c.message << "\ngot:\n" << all
                                                           << "for:\n" << c.text;
    }
}

TEST(ProtocolSource, EveryFaultIsReportedAndNothingIsKept) {
    std::string text = Head + "  frame F\n    par 0 D 8\n    par 0 E 8\n    lit 1 L \"1,,2\"\n" +
                       "protocol PID0001\n  name \"Good\"\n  selectable \"1\"\n  carrier 1\n  time-unit 1\n"
                       "  digit-order 0\n  frame F\n    lit 0 L \"1,-1\"\n  bogus\n";
    auto errors = parseErrors(text);
    ASSERT_EQ(errors.size(), 3u);
    // rfind with position 0 matches only at the start, so this checks each message's file:line
    // prefix.
    EXPECT_EQ(errors[0].rfind("t.txt:11:", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("t.txt:12:", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("t.txt:21:", 0), 0u) << errors[2];
}

// Trailing # comments and CRLF line ends must not leak into values; the frame caption staying "F"
// shows that neither "\r" nor comment text entered the name.
TEST(ProtocolSource, LineEndingsAndCommentsDoNotMatter) {
    std::string text = Head + "  frame F # the frame\n    par 0 D 8 # D\n";
    std::string crlf;
    // Every "\n" becomes "\r\n", so each line, including the last, ends in CRLF.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto entries = parseOk(crlf);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].View.Frame(0)->Caption, "F");
}

// An unreadable path makes loading fail with exactly one error mentioning "cannot be read".
TEST(ProtocolSource, MissingFileIsAnError) {
    ProtocolSourceEntries entries;
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadProtocolSourceFile("/nonexistent/protocols.txt", entries, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot be read"), std::string::npos);
}
