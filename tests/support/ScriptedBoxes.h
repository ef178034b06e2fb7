/*
 * Stands in for IMessageBoxes in tests. Each Show call appends its text, caption and button set to
 * three parallel vectors, so index i of each describes the same box, and then pops and returns the
 * next scripted answer.
 */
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
    std::vector<TMsgButtons> Buttons;
    TMsgAnswer Show(const std::string& Text, const std::string& Caption, TMsgButtons Set) override {
        Shown.push_back(Text);
        Captions.push_back(Caption);
        Buttons.push_back(Set);
        if (!Answers.empty()) {
            TMsgAnswer a = Answers.front();
            Answers.pop_front();
            return a;
        }
        // Once the script is used up, an Ok-only box answers Ok and any other button set answers
        // Cancel.
        return Set == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::Cancel;
    }
};

} // namespace irt::test
