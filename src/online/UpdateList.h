#pragma once
// The update site's list file "up.txt" (name=value lines, names matched without
// regard to letter case), and what it means against the dates of the installed
// files in config.ini [updateinfo].

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irt {

// A software id from this one on means a program update.
inline constexpr int32_t ProgramUpdateSoftId = 75;
// The program update's file on the update site.
inline constexpr const char* SetupFileName = "setup.exe";
// Its detached signature beside it.
inline constexpr const char* SetupSignatureName = "setup.exe.sig";

class UpdateListFile {
public:
    explicit UpdateListFile(std::string_view Text);
    // The value of the first line of that name; nullopt when there is none.
    std::optional<std::string> Value(std::string_view Name) const;
    std::string ValueOr(std::string_view Name) const { return Value(Name).value_or(""); }
    // "softid" as an integer, 0 when it is none.
    int32_t SoftId() const;

private:
    std::vector<std::pair<std::string, std::string>> lines_;
};

// A name an update may write: letters, digits, ".", "-" and "_" only, not "." or
// "..", so that it can only name a file in the update and data folders.
bool IsPlainFileName(std::string_view Name);

// The data files the program ships and an update may replace, as the program
// spells them; every other name (the user's own files above all) is refused.
inline constexpr const char* ShippedDataNames[] = {"sys02.lib",   "keysData.rif", "remote.db",   "model.RMF",
                                                   "keyname.ini", "Language.ini", "Language.sil"};
// The shipped name Name stands for (letter case ignored); empty when none.
std::string ShippedDataName(std::string_view Name);
// At most this many files, of at most this many bytes together, per update.
inline constexpr size_t MaxUpdateFiles = std::size(ShippedDataNames);
inline constexpr size_t MaxUpdateBytes = size_t(64) << 20;

struct TUpdateFile {
    std::string Name; // at most 254 characters
    std::string Date; // at most 64 characters
    bool Downloaded = false;
};

// What the update dialog makes of a list file.
struct TUpdatePlan {
    bool NoUpdateInfo = false;  // "remoteCount" blank or missing
    bool ProgramUpdate = false; // softid 75 or more
    bool BadFileCount = false;  // "filecount" is no integer
    std::vector<TUpdateFile> Files;
    std::vector<std::string> Rejected; // listed names that are not shipped data files, or repeated
};
// RecordedDate gives config.ini [updateinfo] of a name (empty when missing).
using TRecordedDate = std::function<std::string(const std::string& Name)>;
TUpdatePlan PlanUpdate(std::string_view ListText, const TRecordedDate& RecordedDate);

// The background check: whether anything is new, whether that is a new program
// rather than data files, and the list's message (what is offered).
struct TUpdateOffer {
    bool Available = false;
    bool ProgramUpdate = false;
    std::string Msg;
};
TUpdateOffer CheckUpdateOffer(std::string_view ListText, const TRecordedDate& RecordedDate);

// The date config.ini records for a file.
std::string RecordedUpdateDate(const std::string& Name);

} // namespace irt
