/*
 * Carries out the log-in dialogs' decisions. Each submit first checks the throttle or the try
 * count, then trims and checks what was typed. It then runs the account check under
 * RunRemoteCall's wait window and reads the result that the lambda captured. A success stores the
 * remembered account, with the name in the settings and the password in the secret store; a
 * failure shows the server's message. The user throttle is one shared global, while each
 * AdminLoginLogic keeps its own count.
 */
#include "online/LoginLogic.h"

#include "codedata/MessageBoxes.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "online/RemoteCall.h"
#include "online/SecretStore.h"
#include "online/ShareDatabase.h"
#include "online/TeleShare.h"
#include "online/TextRules.h"
#include "platform/UserRegistry.h"

namespace irt {

// Every user dialog shares this throttle, so reopening the dialog does not clear a wait.
TLoginThrottle ShareLoginThrottle;

namespace {

const char* keyPath(TLoginKind kind) { return kind == TLoginKind::User ? "SOFTWARE\\Vantor" : "SOFTWARE\\Other\\admin"; }
std::string secretAccount(TLoginKind kind) { return kind == TLoginKind::User ? "share-user" : "share-admin"; }

constexpr auto ThrottleStep = std::chrono::seconds(300);

TLoginOutcome box(int32_t text, TLoginOutcome outcome) {
    ShowMessageBox(GetLangText(text), GetLangText(10), TMsgButtons::Ok);
    return outcome;
}

// LoggedIn here only means that both fields passed; the caller goes on to the server check.
TLoginOutcome checkTyped(const std::string& user, const std::string& password) {
    if (user.empty()) return box(57, TLoginOutcome::NoUser);
    if (password.empty()) return box(58, TLoginOutcome::NoPassword);
    return TLoginOutcome::LoggedIn;
}

} // namespace

TRememberedLogin LoadRememberedLogin(TLoginKind Kind) {
    TRememberedLogin r;
    std::string remember = ReadRegString(keyPath(Kind), "VEDivezaRemb");
    // A flag that was never written reads as empty, so remembering is on by default.
    r.Remember = remember.empty() || remember == "1";
    if (!r.Remember) return r;
    r.User = ReadRegString(keyPath(Kind), "VEDivezaUser");
    if (auto store = SecretStore())
        if (auto secret = store->Lookup(secretAccount(Kind))) r.Password = *secret;
    return r;
}

void StoreRememberedLogin(TLoginKind Kind, bool Remember, const std::string& User, const std::string& Password) {
    WriteRegString(keyPath(Kind), "VEDivezaRemb", Remember ? "1" : "0");
    WriteRegString(keyPath(Kind), "VEDivezaUser", Remember ? User : std::string());
    // A password never goes to the file (an older one there is emptied).
    if (!ReadRegString(keyPath(Kind), "VEDivezaPswd").empty()) WriteRegString(keyPath(Kind), "VEDivezaPswd", "");
    auto store = SecretStore();
    if (!store) return;
    if (Remember) store->Store(secretAccount(Kind), Password);
    else store->Clear(secretAccount(Kind));
}

bool TLoginThrottle::Allow() {
    if (!started_) return true;
    Clock::time_point now = now_();
    // The first Allow after the first failure lifts the count to 2 and restarts the clock there,
    // with no wait yet. After the second failure the count is 3, so the next try must wait 3 × 300
    // = 900 s from that clock; after a third failure it is 1200 s. tick_ is not moved again until
    // a success.
    if (failures_ <= 2) {
        failures_ = 2;
        tick_ = now;
        return true;
    }
    return (now - tick_) / failures_ >= ThrottleStep;
}

void TLoginThrottle::RecordFailure() {
    if (!started_) {
        started_ = true;
        tick_ = now_();
    }
    ++failures_;
}

void TLoginThrottle::RecordSuccess() {
    started_ = false;
    failures_ = 0;
}

TLoginOutcome SubmitUserLogin(const std::string& User, const std::string& Password, bool Remember) {
    if (!ShareLoginThrottle.Allow()) return box(70, TLoginOutcome::Throttled);
    std::string user = TrimBlanks(User), password = TrimBlanks(Password);
    if (TLoginOutcome typed = checkTyped(user, password); typed != TLoginOutcome::LoggedIn) return typed;
    std::string message;
    // Stays TransportError unless the check sets it. Only Refused counts toward the throttle, so
    // network failures never delay the next try.
    TCheckResult result = TCheckResult::TransportError;
    if (RunRemoteCall(GetLangText(15), [&] { result = CheckShareUser(user, password, message); }) ==
        TRemoteCallEnd::Cancelled)
        return TLoginOutcome::Failed;
    if (result == TCheckResult::Accepted) {
        ShareLoginThrottle.RecordSuccess();
        // Stores User and Password as they were passed in, not the trimmed copies that the check
        // used.
        StoreRememberedLogin(TLoginKind::User, Remember, User, Password);
        return TLoginOutcome::LoggedIn;
    }
    if (result == TCheckResult::Refused) ShareLoginThrottle.RecordFailure();
    ShowMessageBox(message, "Error", TMsgButtons::Ok);
    return TLoginOutcome::Failed;
}

TLoginOutcome AdminLoginLogic::Submit(const std::string& User, const std::string& Password, bool Remember) {
    // Every failed check counts here, transport errors included; a cancelled call returns before
    // the count rises.
    if (tries_ >= 4) return box(70, TLoginOutcome::Throttled);
    std::string user = TrimBlanks(User), password = TrimBlanks(Password);
    if (TLoginOutcome typed = checkTyped(user, password); typed != TLoginOutcome::LoggedIn) return typed;
    std::string message;
    bool ok = false;
    if (RunRemoteCall(GetLangText(15), [&] { ok = CheckTeleUser(user, password, message); }) ==
        TRemoteCallEnd::Cancelled)
        return TLoginOutcome::Failed;
    if (ok) {
        StoreRememberedLogin(TLoginKind::Admin, Remember, User, Password);
        AdminLoggedIn = true;
        tries_ = 0;
        return TLoginOutcome::LoggedIn;
    }
    ++tries_;
    ShowMessageBox(message, "Error", TMsgButtons::Ok);
    return TLoginOutcome::Failed;
}

std::string RegisterPageUrl() { return WebServerURL + "/reg.aspx"; }

} // namespace irt
