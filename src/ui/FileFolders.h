#pragma once
// Where a file dialog starts: in the folder last used for that kind of file
// (device files, projects, sheets, sound files), else in the user's home, as
// desktop programs do. Remembered in the user's settings.

#include <QString>
#include <string_view>

class QWidget;

namespace irt {

// The last folder used for Kind while it still exists, else the home folder.
QString StartFolder(std::string_view Kind);
// Remembers the folder of File for Kind; an empty name changes nothing.
void RememberFolder(std::string_view Kind, const QString& File);

// The file dialogs, starting in Kind's folder and remembering the chosen one;
// an empty name when cancelled. Saving asks before overwriting and adds Suffix
// to a name without one.
QString AskOpenFile(QWidget* Parent, std::string_view Kind, const QString& Filter);
QString AskSaveFile(QWidget* Parent, std::string_view Kind, const QString& Filter, const QString& Suffix);

} // namespace irt
