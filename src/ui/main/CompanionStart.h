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

// The edition switch: "RestartApp.ini" beside the program gets [option]
// "bVersion" 1 and "USB" (the family), then "RestartApp.exe" is started. A
// companion that is missing or does not start is said, and nothing is written
// for a missing one. True when it started (the window then closes).
bool StartEditionRestart(bool UsbFamily);

} // namespace irt
