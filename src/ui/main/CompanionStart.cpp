#include "ui/main/CompanionStart.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace irt {

bool StartCompanion(const QString& Program, const QStringList& Environment) {
    QProcess p;
    p.setProgram(Program);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& e : Environment) env.insert(e.section('=', 0, 0), e.section('=', 1));
    p.setProcessEnvironment(env);
    return p.startDetached();
}

} // namespace irt
