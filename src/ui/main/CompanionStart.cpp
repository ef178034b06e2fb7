/*
 * Starts companion programs detached from this one. StartCompanion copies the system environment,
 * adds each "NAME=value" entry and launches the program with no arguments. StartEditionRestart
 * first checks that RestartApp.exe exists, then writes its two options into RestartApp.ini and
 * starts it, showing an error box on either failure.
 */
#include "ui/main/CompanionStart.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"

namespace irt {

bool StartCompanion(const QString& Program, const QStringList& Environment) {
    QProcess p;
    p.setProgram(Program);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the first '=' splits the entry, so "A=b=c" sets A to "b=c"; an entry with no '='
    // becomes a name with an empty value.
    for (const QString& e : Environment) env.insert(e.section('=', 0, 0), e.section('=', 1));
    p.setProcessEnvironment(env);
    // The child outlives the local QProcess; false means the start itself failed.
    return p.startDetached();
}

namespace {
constexpr int32_t TxtRestartMissing = 346;
constexpr int32_t TxtRestartNotStarted = 347;
} // namespace

bool StartEditionRestart(bool UsbFamily) {
    const std::string program = ResolveAppPath("RestartApp.exe");
    if (!QFileInfo(QString::fromStdString(program)).isFile()) {
        ShowMessageBox(GetLangText(TxtRestartMissing, program), "Error", TMsgButtons::Ok);
        return false;
    }
    IniFile ini(ResolveAppPath("RestartApp.ini"));
    // Short-circuit order: the program is started only after both ini writes succeed, and a failed
    // write shows the same not-started message.
    if (ini.WriteInteger("option", "bVersion", 1) && ini.WriteBool("option", "USB", UsbFamily) &&
        StartCompanion(QString::fromStdString(program), {}))
        return true;
    ShowMessageBox(GetLangText(TxtRestartNotStarted, program), "Error", TMsgButtons::Ok);
    return false;
}

} // namespace irt
