/*
 * Gathers the About box's values: program version and build date, the code data date, and the
 * number of code sets in the factory database.
 */
#include "ui/dialogs/AboutValues.h"

#include <chrono>
#include <filesystem>
#include <cstdio>

#include "codedata/ConfigIni.h"
#include "codedata/FactoryDatabase.h"
#include "codedata/ProgramGlobals.h"
#include "codedata/SharedRoutines.h"
#include "platform/AppPaths.h"
#include "platform/ProgramInfo.h"
#include "protocol/DurationText.h"

namespace irt {

std::string FileDateText(const std::string& Path) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(Path, ec);
    // A missing or unreadable file gives an empty date.
    if (ec) return {};
    const std::chrono::year_month_day day(
        std::chrono::floor<std::chrono::days>(std::chrono::file_clock::to_sys(written)));
    char text[16];
    // Writes a zero-padded year-month-day joined by dashes, the form LoadAboutValues passes to
    // DashDateToSlashDate.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(day.year()), unsigned(day.month()), unsigned(day.day()));
    return text;
}

TAboutValues LoadAboutValues() {
    TAboutValues v;
    v.Version = ProgramVersionText();
    v.BuildDate = DashDateToSlashDate(ProgramBuildDate());
    // An installed update records its date; until then the shipped file's own counts.
    std::string date = TrimBlanks(ConfigIni().Load().ReadString(CfgKeysDataDate.Section, CfgKeysDataDate.Key, ""));
    if (date.empty()) date = FileDateText(ResolveUserReadPath("data\\keysData.rif"));
    // When both sources are empty, DataDate stays empty instead of an empty string being
    // converted.
    v.DataDate = date.empty() ? std::string() : DashDateToSlashDate(date);
    v.CodeSets = int32_t(FactoryDb.RemoteIds().size());
    return v;
}

} // namespace irt
