#pragma once
// The work of the dialog "Downloading share database": the share list of service
// A, or one shared file after the web service has cleared its download.

#include <string>

#include "online/OnlineTask.h"
#include "platform/ByteIO.h"

namespace irt {

class ShareDownload : public OnlineTask {
public:
    enum class Mode { ShareList = 0, OneFile = 1 };
    // ShareId: the decimal share id for OneFile.
    ShareDownload(Mode M, std::string ShareId, TTaskEvents Events);
    ~ShareDownload() override { Stop(); }

    // After a successful run: the whole list reply (also stored as the share index
    // cache), or the code file alone.
    const Bytes& Result() const { return result_; }

protected:
    bool Run() override;

private:
    bool clear();
    Mode mode_;
    std::string shareId_;
    std::string baseUrl_;
    Bytes result_;
};

} // namespace irt
