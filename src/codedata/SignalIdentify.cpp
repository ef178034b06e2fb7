#include "codedata/SignalIdentify.h"

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"

namespace irt {

void IdentifySignalWith(const TIdentifySearch& Search, const UserStrArray& Wave, int32_t Carrier,
                        TMyParamsListArr& Results) {
    Results.clear();
    TIRDecoding& decoder = GlobalDecoder();
    decoder.GapMode = true;
    try {
        for (const TIdentifyTry& t : IdentifyTries) {
            decoder.MaxRepeat = t.MaxRepeat;
            Search(Wave, Carrier, t, Results);
            if (!Results.empty()) break;
        }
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
        SearchProtocolsIn(Library, wave, results, carrier, t.SpaceTol, t.MarkTol, t.LengthTol, t.CarrierTol, false);
    };
    IdentifySignalWith(search, Wave, Carrier, Results);
}

void IdentifySignal(const UserStrArray& Wave, int32_t Carrier, TMyParamsListArr& Results) {
    IdentifySignalIn(ProtocolLibrary, Wave, Carrier, Results);
}

} // namespace irt
