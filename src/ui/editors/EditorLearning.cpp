#include "ui/editors/EditorLearning.h"

#include <exception>

#include "protocol/IRDecoding.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

namespace {

// Puts back the decoder settings the searches change.
class DecoderSettingsKept {
public:
    DecoderSettingsKept() : maxRepeat_(GlobalDecoder().MaxRepeat), gapMode_(GlobalDecoder().GapMode) {}
    ~DecoderSettingsKept() {
        GlobalDecoder().MaxRepeat = maxRepeat_;
        GlobalDecoder().GapMode = gapMode_;
    }
    DecoderSettingsKept(const DecoderSettingsKept&) = delete;
    DecoderSettingsKept& operator=(const DecoderSettingsKept&) = delete;

private:
    int32_t maxRepeat_;
    bool gapMode_;
};

struct TTry {
    int32_t MaxRepeat;
    double Space, Mark, Length, Carrier;
};
constexpr TTry Tries[] = {{2, 0.15, 0.15, 0.8, 0.8}, {2, 0.23, 0.23, 0.9, 0.8}, {1, 0.2, 0.2, 0.9, 0.8}};

int32_t chooseAmong(const UserStrArray& Wave, int32_t Carrier, const TMyParamsListArr& Results, int32_t RowProtocol,
                    int32_t& LastLearned) {
    for (size_t i = 0; i < Results.size(); ++i) {
        TMyParamsListArr one;
        if (MatchProtocol(Wave, one, Carrier, 0.15, 0.1, 0.3, 0.2, Results[i].LibIndex, false)) return int32_t(i);
    }
    for (size_t i = 0; i < Results.size(); ++i)
        if (Results[i].LibIndex == RowProtocol) return int32_t(i);
    for (size_t i = 0; i < Results.size(); ++i)
        if (Results[i].PID.view() == "PID0045") return int32_t(i);
    if (LastLearned >= 0)
        for (size_t i = 0; i < Results.size(); ++i)
            if (Results[i].LibIndex == LastLearned) return int32_t(i);
    LastLearned = Results[0].LibIndex;
    return 0;
}

} // namespace

TEditorLearned LearnEditorKey(const UserStrArray& Wave, int32_t Carrier, int32_t RowProtocol, int32_t& LastLearned) {
    DecoderSettingsKept kept;
    TEditorLearned r;
    for (size_t t = 0; t < std::size(Tries) && r.Results.empty(); ++t) {
        GlobalDecoder().MaxRepeat = Tries[t].MaxRepeat;
        try {
            SearchProtocols(Wave, r.Results, Carrier, Tries[t].Space, Tries[t].Mark, Tries[t].Length, Tries[t].Carrier,
                            false);
        } catch (const std::exception&) {
            r.Results.clear();
            if (t == 0) {
                r.Error = true;
                return r;
            }
        }
    }
    ResolvePid0043Family(Wave, r.Results);
    if (r.Results.size() == 1) r.Chosen = 0;
    else if (r.Results.size() > 1) r.Chosen = chooseAmong(Wave, Carrier, r.Results, RowProtocol, LastLearned);
    return r;
}

} // namespace irt
