#pragma once
// The question whether to update, asked in a bar above the code table rather than
// a modal box: it takes no focus, so typing meant for the window never answers it.

#include <QFrame>

class QLabel;
class QPushButton;

namespace irt {

class TUpdateBar : public QFrame {
    Q_OBJECT
public:
    explicit TUpdateBar(QWidget* Parent = nullptr);
    // Shows the question (again) in the user's language.
    void Ask();
    QPushButton* YesButton() const { return yes_; }
    QPushButton* NoButton() const { return no_; }

signals:
    // Yes was clicked; the bar has closed.
    void Accepted();

private:
    QLabel* text_;
    QPushButton* yes_;
    QPushButton* no_;
};

} // namespace irt
