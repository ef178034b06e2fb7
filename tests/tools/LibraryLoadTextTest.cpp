/*
 * Checks that LibraryLoadFailure words each way LoadProtocolLibrary fails: a missing file, a zlib
 * stream whose content is not a library, and bytes that are not zlib at all.
 */
#include <gtest/gtest.h>

#include "lib/LibraryLoadText.h"
#include "platform/ZStream.h"
#include "protocol/ProtocolLibrary.h"
#include "support/TempDir.h"

using namespace irt;
using namespace irt::test;

// A library that does not load is named with what failed, in words.
TEST(LibraryLoadText, FailuresAreSaidInWords) {
    TempDir dir;
    Bytes wrongMagic(80, 0);
    // Deflating 80 zero bytes gives a stream that inflates cleanly, so the load fails on the
    // content rather than on the stream.
    const Bytes notLibrary = DeflateBytes(wrongMagic);
    struct Case {
        std::string file;
        const char* says;
    } cases[] = {
        {dir.file("absent.lib"), ": no such file"},
        {dir.write("text.lib", std::string(notLibrary.begin(), notLibrary.end())), ": not a protocol library file"},
        {dir.write("damaged.lib", "not a zlib stream"), ": the file is damaged"},
    };
    for (const auto& c : cases) {
        TMyClientGsList lib;
        const int16_t rc = LoadProtocolLibrary(c.file, lib);
        ASSERT_NE(rc, LibOk) << c.file;
        const std::string text = LibraryLoadFailure(c.file, rc);
        // rfind with position 0 tests for a prefix, so text may follow the expected words.
        EXPECT_EQ(text.rfind("cannot load " + c.file + c.says, 0), 0u) << text;
    }
}
