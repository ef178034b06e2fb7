#include "online/UpdateRun.h"

#include <filesystem>
#include <thread>

#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "online/HttpFailure.h"
#include "online/ResumableDownload.h"
#include "platform/AtomicFile.h"
#include "platform/ProgramInfo.h"

namespace irt {

namespace {
constexpr const char* UpdateListName = "up.txt";
constexpr int32_t TxtNoUpdateList = 265;
constexpr int32_t TxtProgramBadSignatureText = 421;
// "%s": the offered version; then the running one on a line of its own.
constexpr int32_t TxtProgramNotNewerText = 422;
constexpr int32_t TxtRunningVersionText = 423;
// "%s": the names of the update's files that were not installed.
constexpr int32_t TxtNotInstalledText = 426;
// A data file arrived whole but failed its check.
constexpr int32_t TxtFailedCheckText = 427;
// The names that were not installed, as a line to add to a status.
std::string notInstalled(const std::vector<std::string>& Names) {
    std::string list;
    for (const std::string& name : Names) list += (list.empty() ? "" : ", ") + name;
    return list.empty() ? "" : "\n" + GetLangText(TxtNotInstalledText, list);
}
} // namespace

UpdateRun::UpdateRun(TTaskEvents Events, TProgramStarter Starter)
    : OnlineTask(std::move(Events)), starter_(std::move(Starter)), baseUrl_(UpdateBaseURL) {}

bool UpdateRun::fetch(const std::string& Name, Bytes& Out, size_t MaxBytes, long* Status) {
    status(GetLangText(28));
    ResumableDownload file(MaxBytes);
    for (;;) {
        THttpRequest req = request(baseUrl_ + "/" + Name);
        const size_t from = file.Have();
        // The whole cap: a site whose file changed answers all of the new one.
        req.MaxReplyBytes = MaxBytes;
        req.KeepCut = true;
        req.Headers = file.NextHeaders();
        if (auto progress = req.Progress; progress && from > 0)
            req.Progress = [progress, from](int64_t Now, int64_t Total) {
                progress(int64_t(from) + Now, Total > 0 ? int64_t(from) + Total : 0);
            };
        THttpReply reply = HttpRequest(req);
        if (Status) *Status = reply.Status;
        switch (file.Step(reply)) {
        case ResumableDownload::TStep::Done: Out = file.Take(); return true;
        case ResumableDownload::TStep::Failed: return false;
        case ResumableDownload::TStep::Wait:
            if (!pause(file.WaitTime())) return false;
            break;
        case ResumableDownload::TStep::Again: break;
        }
        if (Aborted()) return false;
    }
}

bool UpdateRun::pause(std::chrono::milliseconds Time) const {
    const auto until = std::chrono::steady_clock::now() + Time;
    while (!Aborted() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !Aborted();
}

bool UpdateRun::Run() {
    outcome_ = TOutcome::None;
    button_ = 42;
    Bytes list;
    long listStatus = 0;
    bool listed = fetch(UpdateListName, list, MaxListBytes, &listStatus);
    if (Aborted()) return false;
    TUpdatePlan plan = listed ? PlanUpdate(std::string(list.begin(), list.end()), RecordedUpdateDate) : TUpdatePlan{};
    if (plan.BadFileCount) status(GetLangText(31));
    files_ = plan.Files;
    report_ = TInstallReport{};
    report_.Failed = plan.Rejected;
    if (files_.empty()) {
        // Refused names are said even when nothing else was new.
        // A site that answers without the list is reached: it has no update list.
        const int32_t text = !listed && HttpStatusFailure(listStatus) == THttpFailure::NotFound
                                 ? TxtNoUpdateList
                                 : !listed || plan.NoUpdateInfo ? 48 : 29;
        status(GetLangText(text) + notInstalled(report_.Failed));
        return listed && !plan.NoUpdateInfo;
    }
    std::string folder = UpdateFolder();
    // One budget for the whole update; a file past it is not fetched.
    size_t budget = plan.ProgramUpdate ? MaxProgramBytes : MaxUpdateBytes;
    for (TUpdateFile& f : files_) {
        Bytes data;
        if (Aborted()) return false;
        std::string saveAs = plan.ProgramUpdate ? f.Name : ShippedDataName(f.Name);
        if (budget == 0 || folder.empty() || saveAs.empty() || !fetch(f.Name, data, budget)) continue;
        budget -= std::min(budget, data.size());
        f.Downloaded = WriteFileAtomic(folder + saveAs, data);
    }
    if (Aborted()) return false;
    if (plan.ProgramUpdate) installProgram(folder);
    else installData();
    return outcome_ != TOutcome::Failed;
}

void UpdateRun::installProgram(const std::string& Folder) {
    if (files_.empty() || !files_.front().Downloaded) {
        outcome_ = TOutcome::Failed;
        status(GetLangText(31));
        return;
    }
    programPath_ = Folder + SetupFileName;
    Bytes program, signature;
    std::optional<Bytes> offered;
    if (fetch(SetupSignatureName, signature, 1024)) offered = std::move(signature);
    std::string version;
    TSetupCheck check = ReadWholeFile(programPath_, program, MaxProgramBytes)
                            ? CheckSignedSetup(program, offered, UpdatePublicKey(), version)
                            : TSetupCheck::BadSignature;
    if (check == TSetupCheck::Good && starter_ && starter_(programPath_)) {
        outcome_ = TOutcome::ProgramStarted;
        return;
    }
    if (check == TSetupCheck::BadSignature || check == TSetupCheck::NotNewer) {
        // Neither is left where the user could take it for the new version.
        std::error_code ec;
        std::filesystem::remove(programPath_, ec);
        outcome_ = TOutcome::Failed;
        status(check == TSetupCheck::BadSignature ? GetLangText(TxtProgramBadSignatureText)
                                                  : GetLangText(TxtProgramNotNewerText, version) + "\n" +
                                                        GetLangText(TxtRunningVersionText, ProgramVersionText()));
        return;
    }
    // Unproven code is never run: the user decides. The dialog says where it
    // was saved: the path is the file system's UTF-8, which the code page 936
    // status texts cannot carry whole.
    outcome_ = TOutcome::ProgramSaved;
}

void UpdateRun::installData() {
    status(GetLangText(15));
    TInstallReport installed = InstallUpdateFiles(files_);
    report_.Installed = installed.Installed;
    report_.FailedCheck = installed.FailedCheck;
    bool fetchFailed = false;
    for (const TUpdateFile& f : files_)
        if (!f.Downloaded) {
            report_.Failed.push_back(f.Name);
            fetchFailed = true;
        }
    report_.Failed.insert(report_.Failed.end(), installed.Failed.begin(), installed.Failed.end());
    const bool done = !report_.Installed.empty();
    outcome_ = done ? TOutcome::DataInstalled : TOutcome::Failed;
    button_ = done ? 43 : 42;
    // A file that came whole and failed its check is no fault of the answer.
    const bool failedCheck = !report_.FailedCheck.empty();
    std::string text = done ? GetLangText(32) : fetchFailed || !failedCheck ? GetLangText(31) : "";
    if (failedCheck) text += (text.empty() ? "" : "\n") + GetLangText(TxtFailedCheckText);
    status(text + notInstalled(report_.Failed));
}

} // namespace irt
