// An account-check reply from outside: reading never over-reads, and an accepted
// reply written back from what was read reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "online/ShareRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    irt::Bytes reply(Data, Data + Size);
    irt::TShareAccountReply r;
    irt::TAccountReplyKind kind = irt::ReadShareAccountReply(reply, r);
    if (kind != irt::TAccountReplyKind::Accepted) return 0;
    irt::TShareAccountReply again;
    if (irt::ReadShareAccountReply(irt::WriteShareAccountReply(r), again) != kind) std::abort();
    if (again.Score != r.Score || again.UserId != r.UserId || !(again.Message == r.Message)) std::abort();
    return 0;
}
