/*
 * Starts the batch companion program and serves the memory image to it over a user-only local
 * socket. Start builds the image, makes a fresh random token and server, and passes both to the
 * companion through its environment. answer reads one line from each connection and replies with
 * the image only when the line equals the token. It then disconnects every connection, whether its
 * token was right or wrong.
 */
#include "ui/main/BatchRoad.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>

#include "codedata/CodeSet.h"
#include "codedata/MessageBoxes.h"
#include "codedata/UiTexts.h"
#include "platform/AppPaths.h"
#include "ui/main/CompanionStart.h"
#include "ui/main/LearnRoad.h"
#include "ui/main/MainWindow.h"
#include "ui/main/TransferRoad.h"

namespace irt {

namespace {

constexpr int TokenBytes = 32;
constexpr int MaxTokenLine = 256;
constexpr int32_t TxtNotStarted = 342;

// The same time whatever matches, so the token cannot be guessed byte by byte.
bool SameToken(const QByteArray& A, const QByteArray& B) {
    // Differing lengths return at once; only the byte comparison runs in constant time.
    if (A.size() != B.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < A.size(); ++i) diff |= static_cast<unsigned char>(A[i] ^ B[i]);
    return diff == 0;
}

} // namespace

QByteArray BatchImageReply(uint8_t Family, const QByteArray& Image) {
    QByteArray out;
    out.append(char(Family));
    const uint32_t n = uint32_t(Image.size());
    // The length goes low byte first. A 300-byte image gives the bytes 2C 01 00 00 after the
    // family byte.
    for (int i = 0; i < 4; ++i) out.append(char((n >> (8 * i)) & 0xFF));
    out.append(Image);
    return out;
}

TBatchRoad::TBatchRoad(TfrmCat& Window) : QObject(&Window), Launch(StartCompanion), w_(Window) {}

TBatchRoad::~TBatchRoad() = default;

QString TBatchRoad::CompanionPath() { return QString::fromStdString(ResolveAppPath("batchProgram.exe")); }

QString TBatchRoad::ServerName() const { return server_ ? server_->fullServerName() : QString(); }

bool TBatchRoad::Start() {
    // Nothing starts while learning is refused, while the table's edits fail to commit, or while
    // the image cannot be built.
    if (w_.LearnRoad().LearningRefused() || !w_.Table().Commit() || !w_.TransferRoad().BuildImage()) return false;
    QByteArray raw(TokenBytes, '\0');
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    // 32 random bytes become a 64-character hex token. The server name uses the hex of the first 8
    // bytes.
    token_ = raw.toHex();
    // A new Start replaces any earlier server together with its connections.
    delete server_;
    server_ = new QLocalServer(this);
    // Only this user may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString("irt-batch-%1").arg(QString::fromLatin1(QByteArray(raw.left(8)).toHex()));
    connect(server_, &QLocalServer::newConnection, this, &TBatchRoad::answer);
    if (server_->listen(name) && Launch(CompanionPath(), {"IRT_BATCH_SERVER=" + server_->fullServerName(),
                                                          "IRT_BATCH_TOKEN=" + QString::fromLatin1(token_)}))
        return true;
    // A failure to listen and a failure to launch give the same message naming the companion's
    // path.
    ShowMessageBox(GetLangText(TxtNotStarted, CompanionPath().toStdString()), "Error", TMsgButtons::Ok);
    server_->close();
    return false;
}

void TBatchRoad::answer() {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        // Each socket deletes itself once it disconnects. The QPointer lets the handler notice
        // when that has already happened.
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        QPointer<QLocalSocket> socket(s);
        auto onLine = [this, socket] {
            if (!socket || !socket->canReadLine()) {
                // Without a complete line, more than MaxTokenLine buffered bytes end the
                // connection; fewer wait for more data.
                if (socket && socket->bytesAvailable() > MaxTokenLine) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(MaxTokenLine).trimmed();
            if (SameToken(line, token_)) {
                // The image is taken from CurrCodeInfo at the moment the token arrives.
                const QByteArray image(reinterpret_cast<const char*>(CurrCodeInfo.Image.data()),
                                       qsizetype(CurrCodeInfo.Image.size()));
                socket->write(BatchImageReply(CurrCodeInfo.UsbFamily, image));
            }
            // A wrong token gets nothing at all. The reply still pending is written
            // before the socket closes, without holding up the window.
            socket->disconnectFromServer();
        };
        connect(s, &QLocalSocket::readyRead, this, onLine);
    }
}

} // namespace irt
