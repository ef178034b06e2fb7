/*
 * Checks the global wait-message functions. With no window installed they do nothing. Once a
 * window is installed, every show and hide reaches it in call order. A WaitMessageScope hides the
 * message even when an exception leaves its block.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "codedata/WaitWindow.h"

using namespace irt;

namespace {

// Logs each call as a string, so a test can compare the exact sequence.
struct RecordingWindow : IWaitWindow {
    std::vector<std::string> calls;
    void ShowText(const std::string& Text) override { calls.push_back("show " + Text); }
    void HideWindow() override { calls.push_back("hide"); }
};

} // namespace

TEST(WaitMessage, WithoutAWindowNothingHappens) {
    SetWaitWindow(nullptr);
    ShowWaitMessage("Please wait...");
    HideWaitMessage();
    WaitMessageScope scope("x");
}

TEST(WaitMessage, CallsReachTheInstalledWindow) {
    auto w = std::make_shared<RecordingWindow>();
    SetWaitWindow(w);
    HideWaitMessage();
    ShowWaitMessage("first");
    ShowWaitMessage("second");
    HideWaitMessage();
    SetWaitWindow(nullptr);
    // This call comes after the window was removed, so it must not appear in the log.
    ShowWaitMessage("gone");
    EXPECT_EQ(w->calls, (std::vector<std::string>{"hide", "show first", "show second", "hide"}));
}

TEST(WaitMessage, ScopeHidesWhenWorkFails) {
    auto w = std::make_shared<RecordingWindow>();
    SetWaitWindow(w);
    try {
        WaitMessageScope scope("reading");
        throw std::runtime_error("device gone");
    } catch (const std::runtime_error&) {
    }
    SetWaitWindow(nullptr);
    EXPECT_EQ(w->calls, (std::vector<std::string>{"show reading", "hide"}));
}
