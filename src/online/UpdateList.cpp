/*
 * Reads the update site's list of key=value lines and turns it into a plan of what to fetch.
 * PlanUpdate decides in a fixed order. A missing remoteCount means no update information. A softid
 * at or above ProgramUpdateSoftId means only the setup file. An unreadable filecount is an error.
 * Otherwise each listed file whose date differs from the recorded one is planned or rejected.
 * CheckUpdateOffer reuses that plan.
 */
#include "online/UpdateList.h"

#include <algorithm>

#include "codedata/ConfigIni.h"
#include "online/TextRules.h"
#include "platform/AsciiCase.h"
#include "platform/IntText.h"

namespace irt {

namespace {

constexpr int32_t MaxListedFiles = 10000;

int32_t intOr(const std::optional<std::string>& text, int32_t fallback) {
    int32_t v = 0;
    if (text && TryStrToInt(TrimBlanks(*text), v)) return v;
    return fallback;
}

} // namespace

UpdateListFile::UpdateListFile(std::string_view Text) {
    // Lines split at LF, and one trailing CR is dropped. A line without '=' is skipped, and only
    // the first '=' splits, so values may contain more.
    while (!Text.empty()) {
        size_t end = Text.find('\n');
        std::string_view line = Text.substr(0, end);
        Text = end == std::string_view::npos ? std::string_view() : Text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        lines_.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
}

std::optional<std::string> UpdateListFile::Value(std::string_view Name) const {
    for (const auto& [name, value] : lines_)
        if (EqualsNoCaseAscii(name, Name)) return value;
    return std::nullopt;
}

// 0 when softid is missing or not an integer after trimming.
int32_t UpdateListFile::SoftId() const { return intOr(Value("softid"), 0); }

bool IsPlainFileName(std::string_view Name) {
    // Allows only ASCII letters, digits, '.', '-' and '_', up to 254 characters.
    if (Name.empty() || Name == "." || Name == ".." || Name.size() > 254) return false;
    for (char c : Name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string ShippedDataName(std::string_view Name) {
    // Returns the shipped spelling, or empty for any other name.
    for (const char* shipped : ShippedDataNames)
        if (EqualsNoCaseAscii(Name, shipped)) return shipped;
    return {};
}

namespace {

// The files of a list whose date differs from the recorded one, in list order:
// shipped data names once each, everything else refused.
void collectNewFiles(const UpdateListFile& list, int32_t count, const TRecordedDate& RecordedDate, TUpdatePlan& plan) {
    // Entries are numbered from 0, and count is capped at MaxListedFiles.
    for (int32_t n = 0; n < std::min(count, MaxListedFiles); ++n) {
        std::string name = list.ValueOr("filename" + std::to_string(n));
        std::string date = list.ValueOr("filedate" + std::to_string(n));
        // A blank name is compared with an empty recorded date, so a blank entry without a date is
        // skipped.
        std::string recorded = TrimBlanks(name).empty() ? std::string() : RecordedDate(name);
        if (date == recorded) continue;
        std::string shipped = ShippedDataName(name);
        bool repeated = std::any_of(plan.Files.begin(), plan.Files.end(),
                                    [&](const TUpdateFile& f) { return EqualsNoCaseAscii(f.Name, shipped); });
        // Other names, a second entry for the same shipped name, and entries beyond MaxUpdateFiles
        // all go to Rejected under the listed name.
        if (shipped.empty() || repeated || plan.Files.size() >= MaxUpdateFiles) {
            plan.Rejected.push_back(name);
            continue;
        }
        // Dates longer than 64 characters are cut to 64.
        if (date.size() > 64) date.resize(64);
        plan.Files.push_back({name, date, false});
    }
}

} // namespace

TUpdatePlan PlanUpdate(std::string_view ListText, const TRecordedDate& RecordedDate) {
    TUpdatePlan plan;
    UpdateListFile list(ListText);
    if (TrimBlanks(list.ValueOr("remoteCount")).empty()) {
        plan.NoUpdateInfo = true;
        return plan;
    }
    if (list.SoftId() >= ProgramUpdateSoftId) {
        plan.ProgramUpdate = true;
        // Data files in the same list are not looked at.
        plan.Files.push_back({SetupFileName, "", false});
        return plan;
    }
    int32_t count = 0;
    if (!TryStrToInt(TrimBlanks(list.ValueOr("filecount")), count)) {
        plan.BadFileCount = true;
        return plan;
    }
    collectNewFiles(list, count, RecordedDate, plan);
    return plan;
}

TUpdateOffer CheckUpdateOffer(std::string_view ListText, const TRecordedDate& RecordedDate) {
    TUpdateOffer offer;
    if (TrimBlanks(ListText).empty()) return offer;
    UpdateListFile list(ListText);
    // Returned as constructed when the text is blank or has no softid.
    if (TrimBlanks(list.ValueOr("softid")).empty()) return offer;
    offer.Msg = list.ValueOr("msg");
    // Only what the dialog would fetch and install, or the question would come
    // back at every start.
    TUpdatePlan plan = PlanUpdate(ListText, RecordedDate);
    offer.ProgramUpdate = plan.ProgramUpdate;
    // Rejected files never make an update available.
    offer.Available = plan.ProgramUpdate || !plan.Files.empty();
    return offer;
}

// Reads the dates that InstallUpdateFiles records under the same section, empty when none is
// recorded.
std::string RecordedUpdateDate(const std::string& Name) {
    return ConfigIni().ReadString(UpdateInfoSection, Name, "");
}

} // namespace irt
