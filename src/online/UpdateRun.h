#pragma once
// The work of the dialog "Update data": read "up.txt", fetch what is new into the
// per-user update folder, and install it (data files checked and copied, or a
// program update started only when its signature proves it is ours).

#include <chrono>
#include <string>
#include <vector>

#include "online/OnlineTask.h"
#include "online/UpdateInstall.h"
#include "online/UpdateList.h"

namespace irt {

// Caps on what one run fetches: the list, and a program update with its signature.
inline constexpr size_t MaxListBytes = size_t(1) << 20;
inline constexpr size_t MaxProgramBytes = size_t(256) << 20;
// "%s": where an unproven program update was saved (ProgramPath).
inline constexpr int32_t ProgramSavedText = 420;

class UpdateRun : public OnlineTask {
public:
    enum class TOutcome {
        None,           // nothing new, or the list could not be had
        DataInstalled,  // at least one data file installed (button: UI text 43)
        Failed,         // nothing installed (button: UI text 42)
        ProgramStarted, // the signed program update runs; the dialog closes with OK
        ProgramSaved,   // the program update waits in the update folder for the user
    };
    // Starter: how a signed program update is started (StartProgramFile).
    UpdateRun(TTaskEvents Events, TProgramStarter Starter = StartProgramFile);
    ~UpdateRun() override { Stop(); }

    // After the run.
    TOutcome Outcome() const { return outcome_; }
    // UI text 42 or 43 once finished.
    int32_t ButtonText() const { return button_; }
    const std::vector<TUpdateFile>& Files() const { return files_; }
    const TInstallReport& Report() const { return report_; }
    // Where a program update was saved, in the file system's own bytes; the
    // run leaves it to its dialog to say so (ProgramSavedText).
    const std::string& ProgramPath() const { return programPath_; }

protected:
    bool Run() override;

private:
    // Status, when given, receives the HTTP status of the answer.
    // A download cut short goes on where it stopped (ResumableDownload).
    bool fetch(const std::string& Name, Bytes& Out, size_t MaxBytes, long* Status = nullptr);
    // Waits, unless aborted; false when aborted.
    bool pause(std::chrono::milliseconds Time) const;
    void installProgram(const std::string& Folder);
    void installData();
    TProgramStarter starter_;
    std::string baseUrl_;
    TOutcome outcome_ = TOutcome::None;
    int32_t button_ = 42;
    std::vector<TUpdateFile> files_;
    TInstallReport report_;
    std::string programPath_;
};

} // namespace irt
