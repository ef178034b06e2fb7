// Every test program runs with the user's folders inside the build tree and Qt
// on its offscreen platform, however it is started (ctest, by hand, a debugger),
// so a test that forgets its own folders never writes into a real home.

#include <cstdlib>

namespace {

__attribute__((constructor(101))) void testEnvironment() {
    setenv("XDG_DATA_HOME", IRT_TEST_HOME "/data", 1);
    setenv("XDG_CONFIG_HOME", IRT_TEST_HOME "/config", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

} // namespace

// The leak checker of the sanitizer build passes over fontconfig's caches, which
// it keeps to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
