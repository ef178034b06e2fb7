#include "ui/main/UpdateBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "ui/QtText.h"

namespace irt {

namespace {
constexpr int32_t TxtUpdateQuestion = 27;
constexpr int32_t TxtYes = 243;
constexpr int32_t TxtNo = 244;

// "&Yes" -> "Yes", "是(&Y)" -> "是".
QString withoutMnemonic(QString Text) {
    return Text.remove(QRegularExpression(R"(\(&.\))")).remove('&');
}
} // namespace

TUpdateBar::TUpdateBar(QWidget* Parent)
    : QFrame(Parent), text_(new QLabel(this)), yes_(new QPushButton(this)), no_(new QPushButton(this)) {
    setObjectName("UpdateBar");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    text_->setObjectName("UpdateBarText");
    text_->setWordWrap(true);
    yes_->setObjectName("UpdateBarYes");
    no_->setObjectName("UpdateBarNo");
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

void TUpdateBar::Ask() {
    text_->setText(LangText(TxtUpdateQuestion));
    // Without mnemonics: a letter typed into the window must not answer.
    yes_->setText(withoutMnemonic(LangText(TxtYes)));
    no_->setText(withoutMnemonic(LangText(TxtNo)));
    show();
}

} // namespace irt
