#pragma once
// The server program's command line, parsed strictly: a number that is not
// wholly a number in its range is an error, never a quiet default.

#include <optional>
#include <string>
#include <vector>

#include "server/ServerLimits.h"

namespace irt::server {

struct TCommandLine {
    std::string Host = "127.0.0.1";
    int Port = 8080;
    std::string Data = "irshare-data";
    std::string Update;             // empty: the data folder's "update"
    std::string Fault;
    std::string LogFile;            // empty: standard error
    std::string AddUser, AddAdmin;  // account commands (password from stdin)
    int GuestType = 0;
    std::optional<std::pair<int, bool>> BrowseAll;
    std::string KeygenFile;
    std::vector<std::string> Sign;  // FILE SECRET-KEY-FILE VERSION
    bool InitUpdate = false;
    bool BehindProxy = false;
    TConnectionLimits Limits;
};

// Digits only, within [Low, High].
std::optional<long long> StrictNumber(const std::string& Text, long long Low, long long High);

// nullopt with Error set when the line is not understood.
std::optional<TCommandLine> ParseCommandLine(const std::vector<std::string>& Args, std::string& Error);

// The starter update folder: an example "up.txt" that offers nothing yet.
bool InitUpdateFolder(const std::string& Folder, std::string& Error);
// The example's text.
const char* ExampleUpdateList();

} // namespace irt::server
