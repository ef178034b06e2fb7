#pragma once
// The one modeless wait window shown around long work. The core only forwards to
// whatever window the user interface installs; without one the calls do nothing.
// Used on the GUI thread only.

#include <memory>
#include <string>

namespace irt {

class IWaitWindow {
public:
    virtual ~IWaitWindow() = default;
    // Creates the window on first use, sets its text, shows it when hidden and
    // lets it paint before the caller's work starts.
    virtual void ShowText(const std::string& Text) = 0;
    // Hides the window when it exists and is visible.
    virtual void HideWindow() = 0;
};

// Installs the window (nullptr: back to doing nothing).
void SetWaitWindow(std::shared_ptr<IWaitWindow> Window);

void ShowWaitMessage(const std::string& Text);
void HideWaitMessage();

// Shows the wait window for the life of the scope and hides it however the scope
// is left.
class WaitMessageScope {
public:
    explicit WaitMessageScope(const std::string& Text) { ShowWaitMessage(Text); }
    ~WaitMessageScope() { HideWaitMessage(); }
    WaitMessageScope(const WaitMessageScope&) = delete;
    WaitMessageScope& operator=(const WaitMessageScope&) = delete;
};

} // namespace irt
