/*
 * Tests the conversion of UTF-8 source text to code page 936, both in memory and from file to
 * file. A failed conversion leaves the output alone and reports the source name and line.
 */
#include <gtest/gtest.h>

#include "lib/Cp936Source.h"
#include "lib/SourceText.h"
#include "support/TempDir.h"

using namespace irt;
using irt::test::TempDir;

namespace {

TEST(Cp936Source, ConvertsLineByLine) {
    struct Case {
        const char* what;
        std::string source;
        bool ok;
        std::string out; // the bytes, or the error
    } cases[] = {
        {"ASCII and Chinese, line ends kept", "[2]\r\nk=\xE4\xB8\xAD\n\nend", true, "[2]\r\nk=\xD6\xD0\n\nend"},
        {"byte-order mark dropped", "\xEF\xBB\xBF[1]\n", true, "[1]\n"},
        {"not UTF-8 (a code page 936 file)", "[1]\nok\nk=\xD6\xD0\n", false, "src line 3: "},
        {"character code page 936 lacks", "\xF0\x9F\x98\x80\n", false, "src line 1: "},
    };
    // On success the output must match byte for byte. On failure out must still hold "untouched",
    // and the error must begin with the expected "src line N: " prefix, which is checked with
    // rfind(prefix, 0) == 0.
    for (const auto& c : cases) {
        std::string out = "untouched", error;
        EXPECT_EQ(Utf8SourceToCp936(c.source, "src", out, error), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.what;
        } else {
            EXPECT_EQ(out, "untouched") << c.what;
            EXPECT_EQ(error.rfind(c.out, 0), 0u) << c.what << ": " << error;
        }
    }
}

TEST(Cp936Source, WritesTheFileOnlyWhenTheSourceConverts) {
    TempDir dir;
    std::string error, text;
    ASSERT_TRUE(ConvertUtf8SourceToCp936(dir.write("good.txt", "k=\xE4\xB8\xAD\n"), dir.file("out.ini"), error))
        << error;
    ASSERT_TRUE(ReadTextFile(dir.file("out.ini"), text));
    EXPECT_EQ(text, "k=\xD6\xD0\n");

    // The bad source is already in code page 936, so conversion fails, and out.ini must still hold
    // the text from the first conversion.
    EXPECT_FALSE(ConvertUtf8SourceToCp936(dir.write("bad.txt", "k=\xD6\xD0\n"), dir.file("out.ini"), error));
    ASSERT_TRUE(ReadTextFile(dir.file("out.ini"), text));
    EXPECT_EQ(text, "k=\xD6\xD0\n");
    // A source file that does not exist fails with an error containing "cannot read".
    EXPECT_FALSE(ConvertUtf8SourceToCp936(dir.file("missing.txt"), dir.file("other.ini"), error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

} // namespace
