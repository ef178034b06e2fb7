/*
 * Tests IniDocument, which parses profile text by Windows rules and edits it one line at a time,
 * so bytes it does not change survive. Names match regardless of case, names and values are
 * trimmed, the first of repeated keys wins, and matching quotes are removed. It also tests
 * IniFile, which reads defaults from a missing file, creates the file on the first write and keeps
 * its mode, and never replaces a file it could not read. UserCopy reads a shipped file until the
 * first write puts the changed text at the user's path inside private folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/IniFile.h"
#include "support/TempDir.h"

using namespace irt;
using irt::test::FileMode;
using irt::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Holds the same key in two letter cases, padded names, empty and quoted values, a $-hex integer,
// non-ASCII bytes, a repeated section header in other case, and CR LF line ends in the last
// section.
const char* const SampleIni =
    "; settings\n"
    "[Config]\n"
    "lang=2\n"
    "  Proxy Server =  host.local  \n"
    "LANG=9\n"
    "empty=\n"
    "quoted=\"  padded  \"\n"
    "single='x'\n"
    "half=\"x\n"
    "hex=$1F\n"
    "word=True\n"
    "\xC4\xE3\xBA\xC3=\xCA\xC0\xBD\xE7\n"
    "[config]\n"
    "extra=1\n"
    "[Other]\r\n"
    "a=1\r\n";

} // namespace

TEST(IniDocument, ReadsWithWindowsRules) {
    IniDocument doc;
    doc.Parse(SampleIni);
    struct Case {
        const char* section;
        const char* key;
        const char* expected; // nullptr: missing
    };
    const Case cases[] = {
        {"Config", "lang", "2"},
        {"CONFIG", "Lang", "2"},           // letter case of names is free
        {"config", "LANG", "2"},           // the first of repeated keys wins
        {" Config\t", "\tlang ", "2"},     // names asked for are trimmed as well
        {"Config", "proxy server", "host.local"}, // names and values trimmed
        {"Config", "empty", ""},           // present but empty
        {"Config", "quoted", "  padded  "}, // matching quotes removed
        {"Config", "single", "x"},
        {"Config", "half", "\"x"},
        {"Config", "\xC4\xE3\xBA\xC3", "\xCA\xC0\xBD\xE7"}, // bytes kept as they are
        {"Config", "extra", "1"},          // a repeated section adds its keys
        {"Other", "a", "1"},               // CR LF line ends
        {"Config", "missing", nullptr},
        {"Nowhere", "lang", nullptr},
    };
    // The half-quoted value keeps its lone quote, because quotes are removed only in matching
    // pairs.
    for (const auto& c : cases) {
        auto v = doc.Value(c.section, c.key);
        // ASSERT ends the test when presence does not match, so *v is never read from an empty
        // optional.
        ASSERT_EQ(v.has_value(), c.expected != nullptr) << c.section << "/" << c.key;
        if (c.expected) {
            EXPECT_EQ(*v, c.expected) << c.section << "/" << c.key;
        }
    }
    // The default is used only when the key is absent; a present but empty value comes back empty.
    EXPECT_EQ(doc.ReadString("Config", "missing", "dflt"), "dflt");
    EXPECT_EQ(doc.ReadString("Config", "empty", "dflt"), "");
}

TEST(IniDocument, IntegersAndBooleans) {
    IniDocument doc;
    doc.Parse(SampleIni);
    EXPECT_EQ(doc.ReadInteger("Config", "lang", 0), 2);
    // $1F reads as hex 31. word=True is no integer and an empty value parses as nothing, so both
    // give the default.
    EXPECT_EQ(doc.ReadInteger("Config", "hex", 0), 31);
    EXPECT_EQ(doc.ReadInteger("Config", "word", 5), 5);
    EXPECT_EQ(doc.ReadInteger("Config", "empty", 5), 5);
    EXPECT_EQ(doc.ReadInteger("Config", "missing", 8000), 8000);
    // ReadBool goes through the integer reading: lang=2 is non-zero and so true, and a value that
    // is no integer gives the default in either direction.
    EXPECT_TRUE(doc.ReadBool("Config", "lang", false));
    EXPECT_TRUE(doc.ReadBool("Config", "word", true)); // not a number: the default
    EXPECT_FALSE(doc.ReadBool("Config", "word", false));
    EXPECT_TRUE(doc.ReadBool("Config", "missing", true));
}

TEST(IniDocument, SectionKeysInFileOrder) {
    IniDocument doc;
    doc.Parse("[F]\nb=2\na=1\nB=3\nc=\n");
    // The section is found regardless of case. B is dropped as a repeat of b, which leaves b, a, c
    // in file order.
    EXPECT_EQ(doc.ReadSection("f"), (std::vector<std::string>{"b", "a", "c"}));
    auto lines = doc.ReadSectionValues("F");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Name, "b");
    EXPECT_EQ(lines[0].Value, "2");
    EXPECT_EQ(lines[2].Value, "");
    EXPECT_TRUE(doc.ReadSection("none").empty());
}

TEST(IniDocument, RefusesWhatOneLineCannotHold) {
    IniDocument doc;
    doc.Parse("[A]\nk=1\n");
    const std::string before = doc.Text();
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case bad[] = {
        {"A", "k", "1\n[B]\nx=2"}, {"A", "k", "1\r2"}, {"A\n", "k", "1"}, {"A]", "k", "1"},
        {"A", "", "1"},           {"A", "k=j", "1"},  {"A", "[k", "1"},  {"A", ";k", "1"},
        {"A", "#k", "1"},
    };
    // Each case would let one write spill into another line or read back as a header, comment or
    // separator: a line break anywhere, ] in a section name, an empty key, = in a key, or a key
    // starting with [, ; or #. All must be refused and leave the text unchanged.
    for (const auto& c : bad) EXPECT_FALSE(doc.WriteString(c.section, c.key, c.value)) << c.key << c.value;
    EXPECT_EQ(doc.Text(), before);
}

TEST(IniFile, MissingFileGivesDefaultsAndWritingCreatesIt) {
    TempDir dir;
    // Reading a missing file gives defaults and must not create the file.
    IniFile ini(dir.file("config.ini"));
    EXPECT_EQ(ini.ReadString("Config", "proxySvr", "x"), "x");
    EXPECT_EQ(ini.ReadInteger("Config", "proxtPort", 8000), 8000);
    EXPECT_FALSE(ini.SectionExists("Config"));
    EXPECT_FALSE(fs::exists(dir.file("config.ini")));

    // This first write creates the file and the next two add to it.
    ASSERT_TRUE(ini.WriteInteger("Config", "lang", 3));
    ASSERT_TRUE(ini.WriteBool("Config", "IgnoreKey", false));
    ASSERT_TRUE(ini.WriteString("Config", "proxySvr", "  proxy  "));
    EXPECT_EQ(ini.ReadInteger("Config", "LANG", 0), 3);
    EXPECT_FALSE(ini.ReadBool("Config", "IgnoreKey", true));
    // The stored value's outer spaces are trimmed when read back.
    EXPECT_EQ(ini.ReadString("Config", "proxySvr", ""), "proxy"); // as Windows reads it back
    // Entries are written as key=value with no spaces around the sign.
    EXPECT_EQ(dir.read("config.ini").find(" = "), std::string::npos);
    EXPECT_NE(dir.read("config.ini").find("lang=3"), std::string::npos);
}

TEST(IniFile, RewriteKeepsOtherLinesAsWritten) {
    TempDir dir;
    dir.write("s.ini", "; keep me\n[Config]\nquoted=\"a b\"\nLang=1\nlang=7\n[mimi]\nigxh=1\n");
    IniFile ini(dir.file("s.ini"));
    // Section and key match regardless of case, so the first of Lang and lang takes the new value.
    // The comment line and the quoted line keep their exact text.
    ASSERT_TRUE(ini.WriteString("config", "lang", "2"));
    const std::string text = dir.read("s.ini");
    EXPECT_NE(text.find("; keep me"), std::string::npos);
    EXPECT_NE(text.find("quoted=\"a b\""), std::string::npos);
    EXPECT_EQ(ini.ReadInteger("Config", "lang", 0), 2);
    EXPECT_EQ(ini.ReadSection("Config").size(), 2u); // the repeated key became one
    EXPECT_TRUE(ini.ReadBool("mimi", "igxh", false));
    // Both deletions report success, and EraseSection finds mimi by a name in other case.
    EXPECT_TRUE(ini.DeleteKey("Config", "quoted"));
    EXPECT_FALSE(ini.ValueExists("Config", "quoted"));
    EXPECT_TRUE(ini.EraseSection("MIMI"));
    EXPECT_FALSE(ini.SectionExists("mimi"));
}

TEST(IniFile, WritesLeaveNoTemporaryFilesAndKeepPermissions) {
    TempDir dir;
    // Mode 0640 is set first, to show that a rewrite keeps the existing file's mode; a new file
    // gets the mode passed to the constructor instead.
    std::string path = dir.write("a.ini", "[S]\nk=1\n");
    ::chmod(path.c_str(), 0640);
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("S", "k", "2"));
    EXPECT_EQ(FileMode(path), 0640u);
    IniFile priv(dir.file("p.ini"), 0600);
    ASSERT_TRUE(priv.WriteString("S", "k", "1"));
    EXPECT_EQ(FileMode(dir.file("p.ini")), 0600u);
    // Only a.ini and p.ini may remain, so any temporary file the writes used must be gone.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2);
}

TEST(IniFile, AFileThatCannotBeReadIsNotReplaced) {
    TempDir dir;
    // A directory at the file's path makes reading fail, so the write must give up rather than
    // replace it with fresh text.
    fs::create_directories(dir.path() / "config.ini"); // exists, but reads fail
    IniFile ini(dir.file("config.ini"));
    EXPECT_FALSE(ini.WriteString("Config", "lang", "1"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "config.ini"));
}

TEST(IniFile, WriteFailsWhenTheFolderIsMissing) {
    TempDir dir;
    IniFile ini(dir.file("no/such/folder/x.ini"));
    // IniFile does not create missing parent folders, unlike a UserCopy write.
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
}

// A change touches the one line of its key (or adds one); every other byte of the
// file comes back as it was, as in Windows profile files.
TEST(IniDocument, AChangeKeepsEveryOtherLineByteForByte) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // Where new lines go: a new key follows the section's last entry but comes before its trailing
    // blank lines. A new section comes last, after one blank line. Both use the file's own line
    // end (CR LF here), and a missing final line end is added.
    const Case cases[] = {
        {"lines without = and a comment at the end", "[A]\nk=1\njust words\n; last\n", "A", "k", "2",
         "[A]\nk=2\njust words\n; last\n"},
        {"a [ line without ] is an ordinary line", "[A]\n[broken\nk=1\nq = x \n", "A", "k", "2",
         "[A]\n[broken\nk=2\nq = x \n"},
        {"a NUL byte is one byte among others", "[A]\nk=1\nn=a\0b\n[B]\nz=9\n"s, "B", "z", "8",
         "[A]\nk=1\nn=a\0b\n[B]\nz=8\n"s},
        {"only the first of repeated keys changes", "[A]\n  K = 1 \nk=7\n", "a", "k", "2", "[A]\nK=2\nk=7\n"},
        {"a key of a repeated section changes where it is", "[A]\nx=1\n[B]\n[a]\nk=1\n", "A", "k", "2",
         "[A]\nx=1\n[B]\n[a]\nk=2\n"},
        {"a new key goes before the blank lines ending the section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "k",
         "3", "[A]\r\nx=1\r\nk=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"a new key in an empty section", "[A]\n[B]\n", "A", "k", "1", "[A]\nk=1\n[B]\n"},
        {"a new section at the end of a file without a last line end", "; top\r\n[A]\r\nx=1", "B", "k", "1",
         "; top\r\n[A]\r\nx=1\r\n\r\n[B]\r\nk=1\r\n"},
        {"a first section in an empty file", "", "A", "k", "1", "[A]\nk=1\n"},
        {"a section header after a UTF-8 mark", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "2", "\xEF\xBB\xBF[A]\nk=2\n"},
        {"text after the ] of a header stays", "[A] ; note\nk=1\n", "A", "k", "2", "[A] ; note\nk=2\n"},
        {"GBK bytes pass untouched", "[A]\n\xC4\xE3=\xBA\xC3\nk=1\n", "A", "k", "\xCA\xC0", "[A]\n\xC4\xE3=\xBA\xC3\nk=\xCA\xC0\n"},
    };
    // Each case checks three things: parsing and calling Text gives the input back unchanged, one
    // write changes only its own line, and the value reads back.
    for (const auto& c : cases) {
        IniDocument doc;
        doc.Parse(c.before);
        EXPECT_EQ(doc.Text(), c.before) << c.what; // read and written back unchanged
        ASSERT_TRUE(doc.WriteString(c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(doc.Text(), c.after) << c.what;
        EXPECT_EQ(doc.ReadString(c.section, c.key, "?"), c.value) << c.what;
    }
}

TEST(IniDocument, KeysBelowABrokenHeaderStayInTheirSection) {
    IniDocument doc;
    // A [ line without ] is no header, so k=1 stays in section A and broken never becomes a
    // section.
    doc.Parse("[A]\n[broken\nk=1\n[B]\nm=2\n");
    EXPECT_EQ(doc.ReadString("A", "k", ""), "1");
    EXPECT_EQ(doc.ReadSections(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(doc.SectionExists("broken"));
    EXPECT_EQ(doc.ReadSection("A"), (std::vector<std::string>{"k"}));
}

TEST(IniDocument, DeletingAKeyOrSectionRemovesOnlyItsLines) {
    IniDocument doc;
    doc.Parse("[A]\nk=1\n; about x\nx=2\nK=3\n[B]\nk=4\n[a]\nk=5\ny=6\n");
    // Deletion matches regardless of case in every section called A or a. It removes k and K from
    // the first and k from the repeated [a], and keeps the comment and other keys.
    doc.DeleteKey("a", "K");
    EXPECT_EQ(doc.Text(), "[A]\n; about x\nx=2\n[B]\nk=4\n[a]\ny=6\n");
    EXPECT_FALSE(doc.ValueExists("A", "k"));
    // Erasing A removes the headers and lines of both [A] and [a], and leaves B.
    doc.EraseSection("A");
    EXPECT_EQ(doc.Text(), "[B]\nk=4\n");
}

TEST(IniFile, ARewriteKeepsWhatFollowsANulByte) {
    TempDir dir;
    // The length 36 keeps the NUL byte in the string; without it the text would end after odd=.
    const std::string text("[Config]\nlang=1\nodd=\0\n[mimi]\nigxh=1\n", 36);
    dir.write("config.ini", text);
    IniFile ini(dir.file("config.ini"));
    // Reading a key that lies past the NUL shows that parsing does not stop there.
    EXPECT_TRUE(ini.ReadBool("mimi", "igxh", false));
    ASSERT_TRUE(ini.WriteInteger("Config", "lang", 2));
    std::string expected = text;
    expected.replace(expected.find("lang=1"), 6, "lang=2");
    EXPECT_EQ(dir.read("config.ini"), expected);
}

TEST(IniFile, AUsersCopyReadsTheShippedFileUntilItIsWritten) {
    TempDir dir;
    const std::string shipped = "; shipped\n[S]\na=1\nb=2\n";
    dir.write("app/s.ini", shipped);
    // Reads come from the shipped file for as long as the user's file does not exist.
    IniFile ini = IniFile::UserCopy(dir.file("user/cfg/s.ini"), dir.file("app/s.ini"));
    EXPECT_EQ(ini.ReadInteger("S", "b", 0), 2);
    EXPECT_FALSE(fs::exists(dir.path() / "user")); // reading makes nothing
    // The first write puts the shipped text with this change at the user's path and creates its
    // folders with mode 0700. The shipped file stays as it was.
    ASSERT_TRUE(ini.WriteInteger("S", "a", 5));
    EXPECT_EQ(dir.read("app/s.ini"), shipped);
    EXPECT_EQ(dir.read("user/cfg/s.ini"), "; shipped\n[S]\na=5\nb=2\n");
    EXPECT_EQ(FileMode(dir.file("user")), 0700u);
    EXPECT_EQ(FileMode(dir.file("user/cfg")), 0700u);
    dir.write("app/s.ini", "[S]\nb=9\n");
    EXPECT_EQ(ini.ReadInteger("S", "b", 0), 2); // the user's copy decides from now on

    // Without a shipped file the user's copy starts empty.
    IniFile fresh = IniFile::UserCopy(dir.file("user/other.ini"), dir.file("app/none.ini"));
    // With no shipped file, the first write starts from empty text, so the new file holds only
    // this section.
    ASSERT_TRUE(fresh.WriteString("S", "k", "v"));
    EXPECT_EQ(dir.read("user/other.ini"), "[S]\nk=v\n");
    // A shipped file that exists but cannot be read is not replaced by one value.
    fs::create_directories(dir.path() / "app" / "dir.ini");
    // The shipped path is a directory, so reading it fails and the write is refused rather than
    // starting from empty text.
    IniFile unreadable = IniFile::UserCopy(dir.file("user/dir.ini"), dir.file("app/dir.ini"));
    EXPECT_FALSE(unreadable.WriteString("S", "k", "v"));
    EXPECT_FALSE(fs::exists(dir.path() / "user" / "dir.ini"));
}
