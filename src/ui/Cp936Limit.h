#pragma once
// Line edits whose text goes into a stored field of so many code page 936 bytes:
// what the field cannot hold is not taken, so that what is stored is what shows.

#include <cstddef>

class QLineEdit;

namespace irt {

// Typing or pasting that would pass MaxBytes once encoded is refused; the tool
// tip says how many bytes the field holds.
void LimitCp936Bytes(QLineEdit* Edit, size_t MaxBytes);

} // namespace irt
