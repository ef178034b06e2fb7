/*
 * Holds the installed wait window in one function-local slot; the show and hide calls forward to
 * it only while one is set.
 */
#include "codedata/WaitWindow.h"

namespace irt {

namespace {
std::shared_ptr<IWaitWindow>& windowSlot() {
    static std::shared_ptr<IWaitWindow> window;
    return window;
}
} // namespace

void SetWaitWindow(std::shared_ptr<IWaitWindow> Window) { windowSlot() = std::move(Window); }

void ShowWaitMessage(const std::string& Text) {
    // The local copy keeps the window alive for the whole call.
    if (auto w = windowSlot()) w->ShowText(Text);
}

void HideWaitMessage() {
    if (auto w = windowSlot()) w->HideWindow();
}

} // namespace irt
