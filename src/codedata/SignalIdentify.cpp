#include "codedata/SignalIdentify.h"

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "protocol/PulseShape.h"

namespace irt {

void IdentifySignalWith(const TIdentifySearch& Search, const UserStrArray& Wave, int32_t Carrier,
                        TMyParamsListArr& Results) {
    Results.clear();
    TIRDecoding& decoder = GlobalDecoder();
    decoder.GapMode = true;
    // The one setting that only identification uses goes back off, whatever happens.
    struct LeadFramesOff {
        TIRDecoding& d;
        ~LeadFramesOff() { d.LeadFramesOnly = false; }
    } leadFramesOff{decoder};
    const int32_t skew = EstimateReceiverSkew(Wave);
    UserStrArray deskewed;
    if (skew >= LeastReceiverSkew && skew <= MostReceiverSkew) RemoveReceiverSkew(Wave, skew, deskewed);
    auto run = [&](const TIdentifyTry& t) {
        if (t.Deskewed && deskewed.empty()) return false;
        decoder.MaxRepeat = t.MaxRepeat;
        decoder.LeadFramesOnly = t.LeadFramesOnly;
        Search(t.Deskewed ? deskewed : Wave, Carrier, t, Results);
        return !Results.empty();
    };
    try {
        bool found = false;
        for (const TIdentifyTry& t : IdentifyTries)
            if ((found = run(t))) break;
        for (size_t i = 0; !found && i < IdentifyFallbackTries.size(); ++i) found = run(IdentifyFallbackTries[i]);
    } catch (...) {
        // What an interrupted search found is not a valid answer.
        Results.clear();
        ShowMessageBox(GetLangText(IdentifyErrorText), "Error", TMsgButtons::Ok);
        return;
    }
    ResolvePid0043Family(Wave, Results);
}

void IdentifySignalIn(TMyClientGsList& Library, const UserStrArray& Wave, int32_t Carrier,
                      TMyParamsListArr& Results) {
    auto search = [&Library](const UserStrArray& wave, int32_t carrier, const TIdentifyTry& t,
                             TMyParamsListArr& results) {
        SearchProtocolsIn(Library, wave, results, carrier, t.SpaceTol, t.MarkTol, t.LengthTol, t.CarrierTol, false,
                          t.Compare);
    };
    IdentifySignalWith(search, Wave, Carrier, Results);
}

void IdentifySignal(const UserStrArray& Wave, int32_t Carrier, TMyParamsListArr& Results) {
    IdentifySignalIn(ProtocolLibrary, Wave, Carrier, Results);
}

} // namespace irt
