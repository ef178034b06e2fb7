#pragma once
// Shared fixtures of the window tests: the shipped protocol library in a private
// program folder, models of own keys, scripted message boxes and dialogs.

#include <QApplication>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "codedata/CodedataFixtures.h"
#include "support/ScriptedBoxes.h"
#include "protocol/ProtocolLibrary.h"
#include "protocol/ProtocolTree.h"

namespace irt::test {

// The one application of the window tests, on the offscreen platform.
inline QApplication& TestApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline void LoadShippedProtocols() {
    FreeProtocolList(ProtocolLibrary);
    ASSERT_EQ(LoadProtocolLibrary(std::string(IRT_DATA_DIR) + "/sys02.lib", ProtocolLibrary), 0);
}

inline int32_t ParamsOf(const char* Pid) {
    int32_t i = FindProtocolIndex(Pid);
    return i < 0 ? -1 : UserParamCount(*ProtocolLibrary[size_t(i)].View);
}

// N own keys K1..KN (key type 255) on the given pages.
inline TMyModelRecord OwnKeyModel(int32_t Id, uint8_t Family, size_t N, std::vector<const char*> Pages) {
    TMyModelRecord m = MakeNumberedModel(Id, Family, N, std::move(Pages));
    for (size_t i = 0; i < N; ++i) m.Keys[i].KeyType = OwnKeyType;
    return m;
}

} // namespace irt::test
