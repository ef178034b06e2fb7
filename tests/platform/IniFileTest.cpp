#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/IniFile.h"
#include "support/TempDir.h"

using namespace irt;
using irt::test::TempDir;
namespace fs = std::filesystem;

namespace {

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

mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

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
    for (const auto& c : cases) {
        auto v = doc.Value(c.section, c.key);
        ASSERT_EQ(v.has_value(), c.expected != nullptr) << c.section << "/" << c.key;
        if (c.expected) {
            EXPECT_EQ(*v, c.expected) << c.section << "/" << c.key;
        }
    }
    EXPECT_EQ(doc.ReadString("Config", "missing", "dflt"), "dflt");
    EXPECT_EQ(doc.ReadString("Config", "empty", "dflt"), "");
}

TEST(IniDocument, IntegersAndBooleans) {
    IniDocument doc;
    doc.Parse(SampleIni);
    EXPECT_EQ(doc.ReadInteger("Config", "lang", 0), 2);
    EXPECT_EQ(doc.ReadInteger("Config", "hex", 0), 31);
    EXPECT_EQ(doc.ReadInteger("Config", "word", 5), 5);
    EXPECT_EQ(doc.ReadInteger("Config", "empty", 5), 5);
    EXPECT_EQ(doc.ReadInteger("Config", "missing", 8000), 8000);
    EXPECT_TRUE(doc.ReadBool("Config", "lang", false));
    EXPECT_TRUE(doc.ReadBool("Config", "word", true)); // not a number: the default
    EXPECT_FALSE(doc.ReadBool("Config", "word", false));
    EXPECT_TRUE(doc.ReadBool("Config", "missing", true));
}

TEST(IniDocument, SectionKeysInFileOrder) {
    IniDocument doc;
    doc.Parse("[F]\nb=2\na=1\nB=3\nc=\n");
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
    for (const auto& c : bad) EXPECT_FALSE(doc.WriteString(c.section, c.key, c.value)) << c.key << c.value;
    EXPECT_EQ(doc.Text(), before);
}

TEST(IniFile, MissingFileGivesDefaultsAndWritingCreatesIt) {
    TempDir dir;
    IniFile ini(dir.file("config.ini"));
    EXPECT_EQ(ini.ReadString("Config", "proxySvr", "x"), "x");
    EXPECT_EQ(ini.ReadInteger("Config", "proxtPort", 8000), 8000);
    EXPECT_FALSE(ini.SectionExists("Config"));
    EXPECT_FALSE(fs::exists(dir.file("config.ini")));

    ASSERT_TRUE(ini.WriteInteger("Config", "lang", 3));
    ASSERT_TRUE(ini.WriteBool("Config", "IgnoreKey", false));
    ASSERT_TRUE(ini.WriteString("Config", "proxySvr", "  proxy  "));
    EXPECT_EQ(ini.ReadInteger("Config", "LANG", 0), 3);
    EXPECT_FALSE(ini.ReadBool("Config", "IgnoreKey", true));
    EXPECT_EQ(ini.ReadString("Config", "proxySvr", ""), "proxy"); // as Windows reads it back
    EXPECT_EQ(dir.read("config.ini").find(" = "), std::string::npos);
    EXPECT_NE(dir.read("config.ini").find("lang=3"), std::string::npos);
}

TEST(IniFile, RewriteKeepsOtherLinesAsWritten) {
    TempDir dir;
    dir.write("s.ini", "; keep me\n[Config]\nquoted=\"a b\"\nLang=1\nlang=7\n[mimi]\nigxh=1\n");
    IniFile ini(dir.file("s.ini"));
    ASSERT_TRUE(ini.WriteString("config", "lang", "2"));
    const std::string text = dir.read("s.ini");
    EXPECT_NE(text.find("; keep me"), std::string::npos);
    EXPECT_NE(text.find("quoted=\"a b\""), std::string::npos);
    EXPECT_EQ(ini.ReadInteger("Config", "lang", 0), 2);
    EXPECT_EQ(ini.ReadSection("Config").size(), 2u); // the repeated key became one
    EXPECT_TRUE(ini.ReadBool("mimi", "igxh", false));
    EXPECT_TRUE(ini.DeleteKey("Config", "quoted"));
    EXPECT_FALSE(ini.ValueExists("Config", "quoted"));
    EXPECT_TRUE(ini.EraseSection("MIMI"));
    EXPECT_FALSE(ini.SectionExists("mimi"));
}

TEST(IniFile, WritesLeaveNoTemporaryFilesAndKeepPermissions) {
    TempDir dir;
    std::string path = dir.write("a.ini", "[S]\nk=1\n");
    ::chmod(path.c_str(), 0640);
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("S", "k", "2"));
    EXPECT_EQ(modeOf(path), 0640u);
    IniFile priv(dir.file("p.ini"), 0600);
    ASSERT_TRUE(priv.WriteString("S", "k", "1"));
    EXPECT_EQ(modeOf(dir.file("p.ini")), 0600u);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2);
}

TEST(IniFile, AFileThatCannotBeReadIsNotReplaced) {
    TempDir dir;
    fs::create_directories(dir.path() / "config.ini"); // exists, but reads fail
    IniFile ini(dir.file("config.ini"));
    EXPECT_FALSE(ini.WriteString("Config", "lang", "1"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "config.ini"));
}

TEST(IniFile, WriteFailsWhenTheFolderIsMissing) {
    TempDir dir;
    IniFile ini(dir.file("no/such/folder/x.ini"));
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
}
