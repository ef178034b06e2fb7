#pragma once
// The window's roads to the remote's memory over USB: read (with the model
// identification and the read-back), program (with the history entry after a
// success) and the device-information read, all through the transfer dialog.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "device/AudioOutput.h"
#include "platform/ByteIO.h"

namespace irt {

class TfrmCat;
class TfrmDownProc;
struct TReadData;

class TTransferRoad : public QObject {
    Q_OBJECT
public:
    explicit TTransferRoad(TfrmCat& Window);
    ~TTransferRoad() override;

    TfrmDownProc& Dialog() { return *dialog_; }
    // Reads the remote; AskFirst asks about edited pages before anything starts.
    // True when a read was applied.
    bool Read(bool AskFirst = true);
    // Programs the current code set; true when the remote took it.
    bool Program();
    void ReadDeviceInfo();
    // Builds the image of the current code set for programming; false after the message.
    bool BuildImage();
    // Programs an IR-family remote through its audio input (models of chip type 1).
    bool ProgramByAudio();
    // The audio dialog's sound device and WAV file question; tests set their own.
    std::function<std::unique_ptr<AudioOutput>()> AudioOutputFactory;
    std::function<QString(QWidget*)> AskWavPath;
    // Applies bytes read from the remote; false (nothing applied) for a short read.
    bool ApplyReadImage(const Bytes& Data);

signals:
    // A history save started after a successful programming has ended.
    void HistorySaved();

private:
    bool applyModelStep(const TReadData& Read);
    int runDialog(int Mode);

    TfrmCat& w_;
    std::unique_ptr<TfrmDownProc> dialog_;
};

} // namespace irt
