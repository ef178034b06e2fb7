#pragma once
// The sending search (TfrmRushSearch): the selected candidate's codes on the key
// picture, the chosen key sent to the appliance through the device, confirmed keys
// narrowing the list, and automatic stepping to the next candidate on a timer of
// the GUI thread (nothing else reads the widgets).

#include <QElapsedTimer>
#include <QTimer>

#include "ui/search/SearchForm.h"
#include "ui/search/SearchSteps.h"
#include "ui_RushSearch.h"

namespace irt {

class TfrmRushSearch : public TIRSearchForm {
    Q_OBJECT
public:
    explicit TfrmRushSearch(QWidget* Parent = nullptr);
    ~TfrmRushSearch() override;
    Ui::TfrmRushSearch& Form() { return ui; }

    void Refilter() override;
    // The browser closes: the stepping stops, nothing is sent behind its back.
    void NotifyClosing() override;
    void RefilterAndList();
    void LoadCandidate();
    bool SendSelectedKey();
    void actChkNextExecute();
    void actChkPriorExecute();
    void actAuroRushExecute();
    void actAuroRushStopExecute();
    void CheckBox1Click();
    bool AutoRunning() const { return autoRunning_; }
    // The stepping interval; by default the spin box's seconds (tests inject one).
    void SetIntervalMs(int32_t Ms) { intervalMs_ = Ms; }
    int32_t IntervalMs() const { return intervalMs_ > 0 ? intervalMs_ : ui.SpinEdit1->value() * 1000; }
    // How many keys were sent (each a packet the device answered).
    int32_t SentCount() const { return sent_; }
    void UpdateActions();

private:
    void step(bool Forward);
    void stepTick();
    void stepNext();
    // A line chosen by the form itself, which loads the candidate on its own.
    void setRowQuietly(int Row);
    void selectKeyNamed(const std::string& Name, bool Send);
    std::string selectedKeyName() const;
    Ui::TfrmRushSearch ui;
    bool guard_ = false;
    bool autoRunning_ = false;
    std::string stepKeyName_;
    QTimer stepper_;
    QElapsedTimer sinceStep_;
    bool stepped_ = false;
    int32_t intervalMs_ = 0;
    int32_t sent_ = 0;
};

} // namespace irt
