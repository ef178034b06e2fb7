#pragma once
// Icons of the tool bar, menus and status bar: the desktop theme's icon of the
// freedesktop name, else a small one of our own drawn to the same meaning.

#include <QIcon>

namespace irt {

QIcon ToolIcon(const QString& ThemeName);

} // namespace irt
