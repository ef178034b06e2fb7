/*
 * Keeps a disabled QAction's tool tip saying why it is unavailable. SetActionEnabled stores the
 * numbered reason in a dynamic property, and ShowWhy words the tip from it. RefreshActionToolTips
 * rewrites the tips of every action that carries the property, so that they follow a language
 * change.
 */
#include "ui/main/ActionStates.h"

#include <QAction>
#include <QRegularExpression>

#include "ui/QtText.h"

namespace irt {

namespace {
constexpr const char* WhyProperty = "whyText";

void ShowWhy(QAction* Action) {
    const int32_t why = Action->property(WhyProperty).toInt();
    // An enabled action, or one with no reason number above 0, gets an empty tool tip.
    Action->setToolTip(Action->isEnabled() || why <= 0 ? QString() : DisabledToolTip(Action->text(), LangText(why)));
}
} // namespace

QString DisabledToolTip(const QString& ActionText, const QString& Why) {
    QString text = ActionText;
    // Only an '&' followed by another character is removed. "&Open" becomes "Open", and "Save &&
    // Exit" becomes "Save & Exit".
    text.remove(QRegularExpression("&(?=[^&])"));
    return Why.isEmpty() ? text : text + "\n" + Why;
}

void SetActionEnabled(QAction* Action, bool Enabled, int32_t WhyText) {
    Action->setEnabled(Enabled);
    Action->setProperty(WhyProperty, WhyText);
    ShowWhy(Action);
}

void RefreshActionToolTips(QObject* Root) {
    // Actions never passed through SetActionEnabled have no property and keep their tool tips.
    for (QAction* a : Root->findChildren<QAction*>())
        if (a->property(WhyProperty).isValid()) ShowWhy(a);
}

} // namespace irt
