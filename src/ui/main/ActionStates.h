#pragma once
// Enabling a command together with the reason it is unavailable: a disabled
// action's tool tip says why (a numbered UI text, so that it follows the
// language), an enabled one shows its own text again.

#include <QString>
#include <cstdint>

class QAction;
class QObject;

namespace irt {

void SetActionEnabled(QAction* Action, bool Enabled, int32_t WhyText);
// Words the tool tips of Root's disabled actions again (after a language change).
void RefreshActionToolTips(QObject* Root);
// The tool tip a disabled action shows: its text without mnemonics, then the reason.
QString DisabledToolTip(const QString& ActionText, const QString& Why);

} // namespace irt
