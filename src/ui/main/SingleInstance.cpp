/*
 * Keeps one instance per user with a QLockFile and a QLocalServer, both in a folder only that user
 * can reach. Acquire tries the lock without waiting. A start that loses calls ActivateRunning,
 * which sends one request line and reads back "ok <family>". The winning start calls Listen; from
 * then on it answers each connection and emits ActivateRequested. The destructor closes the server
 * and removes the socket file only when this instance holds the lock. With an empty folder,
 * Acquire succeeds and Listen fails.
 */
#include "ui/main/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProgramInfo.h"

namespace irt {

namespace {

// The server waits for a whole line (canReadLine), so without the newline it would never answer.
constexpr const char* ActivateRequest = "activate\n";
// "ok", a blank and the running instance's family.
constexpr const char* ActivateReply = "ok";
// Used both as the wait for each connect and as the pause between attempts in ActivateRunning.
constexpr int RetryMs = 100;

QString LockPath(const QString& Folder) { return Folder + "/instance.lock"; }
QString SocketPath(const QString& Folder) { return Folder + "/instance.socket"; }

// mkdir's result is ignored because the folder may already exist. lstat refuses a symlink, since
// it does not report as a directory, and it also refuses a folder owned by another uid. Group and
// other bits are then stripped; if chmod fails, the folder is refused.
bool PrivateFolder(const QString& Path) {
    const QByteArray p = QFile::encodeName(Path);
    ::mkdir(p.constData(), 0700);
    struct stat st{};
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0) return false;
    return true;
}

} // namespace

QString PrivateRuntimeFolder() {
    const QString program = QString::fromUtf8(ProgramName());
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // A relative or empty XDG_RUNTIME_DIR is skipped. If that folder cannot be made private, the
    // fallback is the temporary folder plus "-uid", e.g. "<program>-1000" for uid 1000.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(runtime))) {
        QString folder = QString::fromLocal8Bit(runtime) + "/" + program;
        if (PrivateFolder(folder)) return folder;
    }
    QString folder = QDir::tempPath() + "/" + program + "-" + QString::number(::getuid());
    return PrivateFolder(folder) ? folder : QString();
}

TSingleInstance::TSingleInstance(QString Folder, QString Family, QObject* Parent)
    : QObject(Parent), folder_(std::move(Folder)), family_(std::move(Family)) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        // Takes every pending connection, since one newConnection signal may stand for several
        // clients.
        while (QLocalSocket* s = server_.nextPendingConnection()) {
            // Each socket deletes itself on disconnect, so the server keeps no state per
            // connection.
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // A partial line waits for the next readyRead. Any other line is dropped with no
                // reply, and the client then retries.
                if (!s->canReadLine()) return;
                const QByteArray line = s->readLine(64);
                if (line == ActivateRequest) {
                    // Sends e.g. "ok usb\n" and flushes it before the signal, so the second start
                    // gets its answer before the window is raised.
                    s->write(QByteArray(ActivateReply) + ' ' + family_.toLatin1() + '\n');
                    s->flush();
                    emit ActivateRequested();
                }
                s->disconnectFromServer();
            });
        }
    });
}

TSingleInstance::~TSingleInstance() {
    server_.close();
    // Only the lock holder owns the socket name, so a start that lost the lock leaves the running
    // instance's socket in place.
    if (lock_ && lock_->isLocked()) QLocalServer::removeServer(SocketPath(folder_));
}

bool TSingleInstance::Acquire() {
    if (folder_.isEmpty()) return true; // nowhere private to coordinate: run alone
    lock_ = std::make_unique<QLockFile>(LockPath(folder_));
    // With time-based staleness off, only a lock whose owning process has gone can be taken over,
    // for example after a crash.
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

bool TSingleInstance::ActivateRunning(int TimeoutMs, QString* RunningFamily) {
    QElapsedTimer timer;
    timer.start();
    // The do-while makes at least one attempt even when TimeoutMs is zero.
    do {
        QLocalSocket socket;
        socket.connectToServer(SocketPath(folder_));
        // While the running copy still loads it may not listen yet; a failed connect sleeps
        // RetryMs and tries again until the time is up.
        if (socket.waitForConnected(RetryMs)) {
            socket.write(ActivateRequest);
            socket.flush();
            // A busy running copy is waited for, not asked a second time: each
            // request brings its window forward once more.
            while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
                   timer.elapsed() < TimeoutMs)
                socket.waitForReadyRead(int(std::max<qint64>(1, TimeoutMs - timer.elapsed())));
            // No line (timed out, or the server closed) or a reply other than "ok" jumps to the
            // loop's time check and retries with a fresh socket.
            if (!socket.canReadLine()) continue;
            // "ok usb\n" trims to "ok usb" and splits into "ok" and "usb"; readLine(32) bounds the
            // read.
            const QList<QByteArray> reply = socket.readLine(32).trimmed().split(' ');
            if (reply.value(0) != ActivateReply) continue;
            // A bare "ok" with no family reads as "ir".
            if (RunningFamily) *RunningFamily = QString::fromLatin1(reply.value(1, "ir"));
            return true;
        }
        QThread::msleep(RetryMs);
    } while (timer.elapsed() < TimeoutMs);
    return false;
}

bool TSingleInstance::Listen() {
    if (folder_.isEmpty()) return false;
    // Removes a leftover socket file of this name first, which would otherwise make listen fail.
    QLocalServer::removeServer(SocketPath(folder_));
    // Restricts connections to the same user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(SocketPath(folder_));
}

} // namespace irt
