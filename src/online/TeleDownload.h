#pragma once
// The work of the owner-database download: the whole database of share service B,
// stored as the owner database file once it has been checked.

#include "online/OnlineTask.h"

namespace irt {

// The header message that lets every item of the owner database be listed.
inline constexpr const char* BrowseAllMessage = "1707101";

class TeleDownload : public OnlineTask {
public:
    explicit TeleDownload(TTaskEvents Events);
    ~TeleDownload() override { Stop(); }

protected:
    bool Run() override;

private:
    std::string baseUrl_;
};

} // namespace irt
