#include "ui/main/UpdateBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "platform/Cp936Text.h"
#include "protocol/DurationText.h"
#include "ui/QtText.h"

namespace irt {

namespace {
constexpr int32_t TxtYes = 243;
constexpr int32_t TxtNo = 244;

// "&Yes" -> "Yes", "是(&Y)" -> "是".
QString withoutMnemonic(QString Text) {
    return Text.remove(QRegularExpression(R"(\(&.\))")).remove('&');
}
constexpr size_t MaxOfferedLine = 160;
} // namespace

std::string OfferedUpdateLine(std::string_view Msg) {
    std::string line(Msg);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return std::string(Cp936Prefix(TrimBlanks(line), MaxOfferedLine));
}

TUpdateBar::TUpdateBar(const QString& Name, QWidget* Parent)
    : QFrame(Parent), text_(new QLabel(this)), yes_(new QPushButton(this)), no_(new QPushButton(this)) {
    setObjectName(Name);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    text_->setObjectName(Name + "Text");
    text_->setWordWrap(true);
    // The question may carry a server's message line: never markup or links.
    text_->setTextFormat(Qt::PlainText);
    yes_->setObjectName(Name + "Yes");
    no_->setObjectName(Name + "No");
    // Reached by the mouse or by Tab, never by a key pressed elsewhere.
    for (QPushButton* b : {yes_, no_}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(text_, 1);
    row->addWidget(yes_);
    row->addWidget(no_);
    connect(yes_, &QPushButton::clicked, this, [this] {
        hide();
        emit Accepted();
    });
    connect(no_, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void TUpdateBar::Ask(std::function<QString()> Question) {
    question_ = std::move(Question);
    Retranslate();
    show();
}

void TUpdateBar::Retranslate() {
    if (question_) text_->setText(question_());
    // Without mnemonics: a letter typed into the window must not answer.
    yes_->setText(withoutMnemonic(LangText(TxtYes)));
    no_->setText(withoutMnemonic(LangText(TxtNo)));
}

} // namespace irt
