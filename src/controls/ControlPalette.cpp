/*
 * Converts between Qt text and code page 936 bytes by way of UTF-8, using the lenient converters.
 */
#include "controls/ControlPalette.h"

#include "platform/Cp936Text.h"

namespace irt {

QString FromCp936(std::string_view Text) { return QString::fromStdString(Cp936ToUtf8Lenient(Text)); }

std::string ToCp936(const QString& Text) { return Utf8ToCp936Lenient(Text.toStdString()); }

} // namespace irt
