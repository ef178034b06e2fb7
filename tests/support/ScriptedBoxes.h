#pragma once
// Message boxes that answer from a script and remember what they showed.

#include <deque>
#include <string>
#include <vector>

#include "codedata/MessageBoxes.h"

namespace irt::test {

class ScriptedBoxes : public IMessageBoxes {
public:
    std::deque<TMsgAnswer> Answers;
    std::vector<std::string> Shown;
    std::vector<std::string> Captions;
    TMsgAnswer Show(const std::string& Text, const std::string& Caption, TMsgButtons Buttons) override {
        Shown.push_back(Text);
        Captions.push_back(Caption);
        if (!Answers.empty()) {
            TMsgAnswer a = Answers.front();
            Answers.pop_front();
            return a;
        }
        return Buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::Cancel;
    }
};

} // namespace irt::test
