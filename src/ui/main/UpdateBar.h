#pragma once
// A question about an offered update (of the program, its data or the owner code
// database), asked in a bar above the code table rather than a modal box: it
// takes no focus, so typing meant for the window never answers it.

#include <QFrame>
#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QPushButton;

namespace irt {

// The update list's message line as the bar may show it: control characters as
// blanks, trimmed, at most 160 bytes cut between characters.
std::string OfferedUpdateLine(std::string_view Msg);

class TUpdateBar : public QFrame {
    Q_OBJECT
public:
    // Name: the bar's object name; its text and buttons are Name + "Text", "Yes", "No".
    explicit TUpdateBar(const QString& Name, QWidget* Parent = nullptr);
    // Shows the question (again); Question gives it in the user's language.
    void Ask(std::function<QString()> Question);
    // The question and buttons again in the current language.
    void Retranslate();
    QPushButton* YesButton() const { return yes_; }
    QPushButton* NoButton() const { return no_; }

signals:
    // Yes was clicked; the bar has closed.
    void Accepted();

private:
    QLabel* text_;
    QPushButton* yes_;
    QPushButton* no_;
    std::function<QString()> question_;
};

} // namespace irt
