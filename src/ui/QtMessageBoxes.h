#pragma once
// The core's message boxes as Qt message boxes. Texts come from files an update
// replaces, so they are shown as plain text.

#include "codedata/MessageBoxes.h"

namespace irt {

class QtMessageBoxes : public IMessageBoxes {
public:
    TMsgAnswer Show(const std::string& Text, const std::string& Caption, TMsgButtons Buttons) override;
};

} // namespace irt
