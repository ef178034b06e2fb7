#pragma once
// The learning search (TfrmLearSearch): a key of the user's old remote is learned
// through the device, recognised against the protocol library and stored as the
// selected search key's confirmed code, which narrows the candidates.

#include <functional>

#include "protocol/IrTypes.h"
#include "ui/search/SearchForm.h"
#include "ui_LearnSearch.h"

namespace irt {

class TfrmLearSearch : public TIRSearchForm {
    Q_OBJECT
public:
    explicit TfrmLearSearch(QWidget* Parent = nullptr);
    ~TfrmLearSearch() override;
    Ui::TfrmLearSearch& Form() { return ui; }

    void Refilter() override;
    void NotifyShown() override;
    void NotifyClosing() override;
    // The device manager's OnData: a learned signal (GUI thread).
    void LearnedSignal(const UserStrArray& Durations, int32_t Carrier);
    void ApplyLearnedCode(const TBtnCodeRec& Code);
    void DeviceChanged(bool Connected);
    void ShowGuide(bool Connected);
    // Near (1) or far (3) learning switched on or off.
    void SetLearning(int Mode, bool On);
    void actCancelKeyExecute();
    void UpdateActions();

private:
    // The sentence under the guide about the last signal (0: none).
    void showNote(int32_t Text);
    Ui::TfrmLearSearch ui;
    bool guard_ = false;
    bool hooked_ = false;
    std::function<void(bool)> keptOnChange_;
};

} // namespace irt
