/*
 * Keeps the installed box implementation in one function-local shared pointer and sends every box
 * through it. When none is installed, a fixed answer for each button set is returned instead.
 */
#include "codedata/MessageBoxes.h"

namespace irt {

namespace {
std::shared_ptr<IMessageBoxes>& boxesSlot() {
    static std::shared_ptr<IMessageBoxes> boxes;
    return boxes;
}

TMsgAnswer firstButton(TMsgButtons Buttons) {
    switch (Buttons) {
    case TMsgButtons::YesNo:
    case TMsgButtons::YesNoCancel: return TMsgAnswer::Yes;
    case TMsgButtons::DiscardCancel: return TMsgAnswer::Discard;
    // YesNoDefaultNo answers No, so an unattended box never gives the data-losing Yes.
    case TMsgButtons::YesNoDefaultNo: return TMsgAnswer::No;
    case TMsgButtons::Ok:
    case TMsgButtons::OkCancel: break;
    }
    return TMsgAnswer::Ok;
}
} // namespace

void SetMessageBoxes(std::shared_ptr<IMessageBoxes> Boxes) { boxesSlot() = std::move(Boxes); }

TMsgAnswer ShowMessageBox(const std::string& Text, const std::string& Caption, TMsgButtons Buttons) {
    if (auto boxes = boxesSlot()) return boxes->Show(Text, Caption, Buttons);
    return firstButton(Buttons);
}

} // namespace irt
