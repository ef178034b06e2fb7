#pragma once
// Batch programming: the companion program "batchProgram.exe" is started with a
// one-time token and the name of a private local socket. It receives the
// memory image only after it has sent that token back, so no other program of
// the user can take the image by asking.
//
// Exchange on the socket: the companion writes the token and a line feed; the
// window answers one byte of the device family, the image length (32 bits,
// little-endian) and the image bytes, then closes.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;

namespace irt {

class TfrmCat;

class TBatchRoad : public QObject {
    Q_OBJECT
public:
    explicit TBatchRoad(TfrmCat& Window);
    ~TBatchRoad() override;

    // The companion's file; the menu item shows only when it exists.
    static QString CompanionPath();
    // Starts the program with the environment given; tests answer it.
    std::function<bool(const QString& Program, const QStringList& Environment)> Launch;

    // Builds the image and starts the companion; false when nothing was started.
    bool Start();
    QString ServerName() const;
    QByteArray Token() const { return token_; }

private:
    void answer();
    TfrmCat& w_;
    QLocalServer* server_ = nullptr;
    QByteArray token_;
};

// The reply the companion gets for the image of a family.
QByteArray BatchImageReply(uint8_t Family, const QByteArray& Image);

} // namespace irt
