/*
 * Identifies a learned wave against the protocol library and, when several protocols match, picks
 * one by the editor's rules. LearnEditorKey holds a DecoderSettingsKept for the whole call, so the
 * decoder's MaxRepeat and GapMode are put back however the searches leave them. chooseAmong runs
 * only for two or more results and may update the caller's LastLearned.
 */
#include "ui/editors/EditorLearning.h"

#include "codedata/SignalIdentify.h"
#include "protocol/IRDecoding.h"
#include "ui/search/SearchSteps.h"

namespace irt {

namespace {

// Puts back the decoder settings the searches change.
class DecoderSettingsKept {
public:
    // Captures both settings on construction and writes them back when the object leaves scope,
    // including on an early return; copying is deleted so only one object restores them.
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

// Preference order: the first result that also matches under the strict learning tolerances, then
// the row's own protocol, then the fixed PID, then the last ambiguous choice. Otherwise result 0
// is taken and its library index becomes the new LastLearned. Results must not be empty.
int32_t chooseAmong(const UserStrArray& Wave, int32_t Carrier, const TMyParamsListArr& Results, int32_t RowProtocol,
                    int32_t& LastLearned) {
    for (size_t i = 0; i < Results.size(); ++i) {
        TMyParamsListArr one;
        if (MatchProtocol(Wave, one, Carrier, LearnStrictSpaceTol, LearnStrictMarkTol, LearnStrictLengthTol,
                          LearnStrictCarrierTol, Results[i].LibIndex, false))
            return int32_t(i);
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
    IdentifySignal(Wave, Carrier, r.Results);
    // A single result is taken as is; no result leaves Chosen at -1.
    if (r.Results.size() == 1) r.Chosen = 0;
    else if (r.Results.size() > 1) r.Chosen = chooseAmong(Wave, Carrier, r.Results, RowProtocol, LastLearned);
    return r;
}

} // namespace irt
