#pragma once
// The program's own pictures: the splash with its name and version, and the
// picture the About box shows. Drawn like the remotes' pictures, offscreen.

#include <QImage>
#include <QString>

namespace irt {

// A small remote in front of a signal's waves: the program's picture.
QImage RenderProgramPicture(int Size);
// The splash: the program's picture, its name and version.
QImage RenderSplash(const QString& Name, const QString& Version);

} // namespace irt
