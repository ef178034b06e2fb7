#include "online/UpdateRun.h"

#include <filesystem>

#include "codedata/ProgramGlobals.h"
#include "codedata/UiTexts.h"
#include "online/HttpFailure.h"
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
    Bytes have;
    std::string version;           // the site's name for the file whose start is in have
    uint64_t total = 0;            // the file's size as partial answers name it; 0: none did
    for (int resumed = 0;; ++resumed) {
        THttpRequest req = request(baseUrl_ + "/" + Name);
        req.MaxReplyBytes = MaxBytes - have.size();
        req.KeepCut = true;
        const size_t from = have.size();
        if (from > 0) {
            // The rest of the same file; a changed file comes whole.
            req.Headers = {"Range: bytes=" + std::to_string(from) + "-", "If-Range: " + version};
            if (auto progress = req.Progress)
                req.Progress = [progress, from](int64_t Now, int64_t Total) {
                    progress(int64_t(from) + Now, Total > 0 ? int64_t(from) + Total : 0);
                };
        }
        THttpReply reply = HttpRequest(req);
        if (Status) *Status = reply.Status;
        if (!reply.Ok && !reply.Cut) return false;
        if (reply.Status == 206) {
            // Only a part, as a proxy may send even of the rest asked for: it
            // must be of the same file, start where the bytes kept end, and
            // bring the bytes it names (fewer when cut short).
            const auto range = ParseContentRange(reply.Header("Content-Range"));
            if (from == 0 || !range || range->First != from || range->Total > MaxBytes ||
                (total != 0 && total != range->Total) || reply.Header("ETag") != version)
                return false;
            const uint64_t length = range->Last - range->First + 1;
            if (reply.Ok ? reply.Body.size() != length : reply.Body.size() > length) return false;
            total = range->Total;
        } else {
            have.clear();
            total = 0;
        }
        have.insert(have.end(), reply.Body.begin(), reply.Body.end());
        if (reply.Ok && (total == 0 || have.size() == total)) break;
        // Cut short, or a part short of the file's end: go on where it stopped,
        // when the site names this version of the file (a weak name may stand
        // for other bytes) and takes ranges.
        version = reply.Header("ETag");
        if (version.empty() || version.rfind("W/", 0) == 0 ||
            (reply.Status != 206 && reply.Header("Accept-Ranges") != "bytes") || resumed >= MaxResumes || Aborted())
            return false;
    }
    Out = std::move(have);
    return true;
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
