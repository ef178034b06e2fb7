#pragma once
// Message boxes of the core, shown through whatever the user interface installs.
// Without one installed nothing is shown and every box answers with its first
// button (No for YesNoDefaultNo). Used on the GUI thread only.

#include <memory>
#include <string>

namespace irt {

// DiscardCancel asks before edits are lost: its buttons carry the verbs.
// YesNoDefaultNo is a question whose Yes loses data: Enter or a stray key keeps them.
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel, DiscardCancel, YesNoDefaultNo };
enum class TMsgAnswer { Ok, Cancel, Yes, No, Discard };

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // A modal box without owner window; returns the button the user chose.
    virtual TMsgAnswer Show(const std::string& Text, const std::string& Caption, TMsgButtons Buttons) = 0;
};

// Installs the boxes (nullptr: back to showing nothing).
void SetMessageBoxes(std::shared_ptr<IMessageBoxes> Boxes);

TMsgAnswer ShowMessageBox(const std::string& Text, const std::string& Caption, TMsgButtons Buttons);

} // namespace irt
