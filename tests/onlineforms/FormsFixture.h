#pragma once
// The online dialogs on the offscreen platform against our server in this
// process, with scripted message boxes.

#include <QDialog>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>

#include "controls/ControlsTestApp.h"
#include "support/OnlineFixture.h"
#include "support/ScriptedBoxes.h"

namespace irt::test {

using Clock = std::chrono::steady_clock;

inline int64_t MsSince(Clock::time_point Start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count();
}

class FormsTest : public OnlineTest {
protected:
    void SetUp() override {
        TestApp();
        OnlineTest::SetUp();
        SetMessageBoxes(boxes);
    }
    void TearDown() override {
        SetMessageBoxes(nullptr);
        OnlineTest::TearDown();
    }
    // Pumps events until Done holds; false when it never did.
    static bool WaitFor(const std::function<bool()>& Done, int Ms = GenerousWaitMs) { return QTest::qWaitFor(Done, Ms); }
    static bool WaitClosed(QDialog& Dialog, int Ms = GenerousWaitMs) {
        return WaitFor([&] { return !Dialog.isVisible(); }, Ms);
    }
    // Shows the dialog against a body that stalls after its first bytes, waits for
    // those, presses Abort and destroys the dialog (joining its worker): how many
    // ms that took from the press, or -1 when it went otherwise. Within a second on
    // an idle machine; a test bounds it by PromptBound.
    template <class Dialog>
    int64_t AbortAfterFirstBytes(std::unique_ptr<Dialog> D) {
        RequestTimeoutMs = int(WaitedOut.count()); // only the cancel ends the request
        server->SetFault(server::TFault::SlowBody);
        D->show();
        if (!WaitFor([&] { return D->Form().Gauge_process->value() > 0; }) || !D->isVisible()) return -1;
        auto start = Clock::now();
        D->Form().BitBtn1->click();
        if (D->isVisible() || D->result() != QDialog::Rejected) return -1;
        D.reset();
        return MsSince(start);
    }

    std::shared_ptr<ScriptedBoxes> boxes = std::make_shared<ScriptedBoxes>();
};

} // namespace irt::test
