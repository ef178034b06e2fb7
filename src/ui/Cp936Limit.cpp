/*
 * Limits a line edit to a number of code page 936 bytes: a validator measures each proposed text
 * by its encoded size, and its fixup cuts the encoding to a prefix of that many bytes before
 * decoding it back.
 */
#include "ui/Cp936Limit.h"

#include <QLineEdit>
#include <QValidator>

#include "controls/ControlPalette.h"
#include "codedata/UiTexts.h"
#include "platform/Cp936Text.h"
#include "ui/QtText.h"

namespace irt {

namespace {

constexpr int32_t TxtHoldsBytes = 372;

class TCp936BytesValidator : public QValidator {
public:
    TCp936BytesValidator(size_t MaxBytes, QObject* Parent) : QValidator(Parent), max_(MaxBytes) {}
    State validate(QString& Input, int&) const override {
        // Invalid rather than Intermediate, so an edit that would overflow is refused outright and
        // the previous text stays.
        return ToCp936(Input).size() <= max_ ? Acceptable : Invalid;
    }
    void fixup(QString& Input) const override { Input = FromCp936(Cp936Prefix(ToCp936(Input), max_)); }

private:
    size_t max_;
};

} // namespace

void LimitCp936Bytes(QLineEdit* Edit, size_t MaxBytes) {
    if (!Edit) return;
    Edit->setValidator(new TCp936BytesValidator(MaxBytes, Edit));
    // Typing that stops is no mystery: the tip says how much the field holds.
    Edit->setToolTip(LangText(TxtHoldsBytes, std::to_string(MaxBytes)));
}

} // namespace irt
