// An update list from outside: whatever it lists, only plain file names are
// planned for download.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/UpdateList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string text(reinterpret_cast<const char*>(Data), Size);
    auto recorded = [](const std::string& name) { return name.size() % 2 ? std::string("d") : std::string(); };
    irt::TUpdatePlan plan = irt::PlanUpdate(text, recorded);
    for (const irt::TUpdateFile& f : plan.Files)
        if (!irt::IsPlainFileName(f.Name) || f.Date.size() > 64) std::abort();
    const irt::TUpdateOffer offer = irt::CheckUpdateOffer(text, recorded);
    if (offer.ProgramUpdate && !offer.Available) std::abort();
    return 0;
}
