#pragma once
// Companion programs installed beside this one (batch programming, the edition
// restart): started detached, with an argument-free command and an environment,
// never through a shell.

#include <QString>
#include <QStringList>

namespace irt {

// Starts Program with the environment extended by "NAME=value" entries; false
// when it could not be started.
bool StartCompanion(const QString& Program, const QStringList& Environment);

} // namespace irt
