// A share-list reply (the share index cache) from outside: the records of a reply
// that adds up come back equal when written into a new reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "online/ShareDatabase.h"
#include "online/ShareRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    irt::Bytes reply(Data, Data + Size);
    irt::TShareDataItems items;
    irt::LoadShareIndex(reply, items);
    irt::Bytes inflated;
    std::string error;
    irt::CheckShareReply(reply, inflated, error);
    if (items.empty()) return 0;
    irt::Bytes again;
    irt::ByteWriter w(again);
    irt::TShareReplyHeader h;
    h.Success = 1;
    h.CountOrScore = int32_t(items.size());
    h.TotalLength = int32_t(irt::TShareReplyHeader::Size + irt::TShareDataItem::Size * items.size());
    irt::WriteShareReplyHeader(w, h);
    for (const irt::TShareDataItem& i : items) irt::WriteShareDataItem(w, i);
    irt::TShareDataItems back;
    irt::LoadShareIndex(again, back);
    if (back.size() != items.size()) std::abort();
    for (size_t i = 0; i < items.size(); ++i)
        if (!(back[i].Brand == items[i].Brand) || back[i].ShareId != items[i].ShareId) std::abort();
    return 0;
}
