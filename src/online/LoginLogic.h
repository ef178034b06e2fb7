#pragma once
// The decisions of the two log-in dialogs: the remembered account, the throttle of
// user log-ins, the checks of what was typed, and the account check itself. The
// forms only show what these return; message boxes go through the core's
// injected boxes.

#include <chrono>
#include <functional>
#include <string>

namespace irt {

enum class TLoginKind { User, Admin };

// The remembered account: the user name in the per-user settings file (0600), the
// password in the secret store (not remembered where none runs).
struct TRememberedLogin {
    bool Remember = true;
    std::string User;
    std::string Password;
};
TRememberedLogin LoadRememberedLogin(TLoginKind Kind);
// After a successful log-in: remembers the account as typed, or forgets it.
void StoreRememberedLogin(TLoginKind Kind, bool Remember, const std::string& User, const std::string& Password);

// Refuses user log-ins that come too quickly after failed ones: from the third
// failure on, a try must wait 300 s for each failure since the try that followed
// the first. Only refused checks count, on a monotonic clock; a success resets it.
class TLoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    explicit TLoginThrottle(std::function<Clock::time_point()> Now = Clock::now) : now_(std::move(Now)) {}
    // Whether a try may go to the server now.
    bool Allow();
    void RecordFailure();
    void RecordSuccess();

private:
    std::function<Clock::time_point()> now_;
    int32_t failures_ = 0;
    bool started_ = false;
    Clock::time_point tick_{};
};
extern TLoginThrottle ShareLoginThrottle;

enum class TLoginOutcome { LoggedIn, Throttled, NoUser, NoPassword, Failed };

// OK of the user dialog: throttle, checks, the account check (wait window shown),
// and on success the remembered account. Anything but LoggedIn has shown its box.
TLoginOutcome SubmitUserLogin(const std::string& User, const std::string& Password, bool Remember);

// The administrator dialog: four failed tries per dialog, then it must be reopened.
class AdminLoginLogic {
public:
    TLoginOutcome Submit(const std::string& User, const std::string& Password, bool Remember);
    int32_t Tries() const { return tries_; }

private:
    int32_t tries_ = 0;
};

// The registration page, opened in the user's browser.
std::string RegisterPageUrl();

} // namespace irt
