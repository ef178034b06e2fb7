/*
 * Drives the audio programming dialog. Encode turns the signal bits into stereo WAV bytes and
 * enables Play and Save. Play runs the sound output on a worker thread, which sends its progress
 * and its end back to the GUI thread through queued calls. stopPlaying sets the stop flag and
 * joins the worker. Empty constructor arguments fall back to the system audio output and a
 * save-file prompt.
 */
#include "ui/device/AudioDialog.h"

#include <QPointer>

#include "device/WavEncoder.h"
#include "platform/AtomicFile.h"
#include "platform/AppPaths.h"
#include "ui/FileFolders.h"
#include "ui/FormTranslator.h"
#include "ui/QtText.h"

namespace irt {

namespace {

constexpr int32_t TxtConnectAudio = 345;
constexpr int32_t TxtNoSoundOutput = 344;
constexpr int32_t TxtHoldNearSpeaker = 200;
constexpr int32_t TxtCannotPlay = 297;
constexpr int32_t TxtWavNotWritten = 298;
constexpr uint16_t StereoChannels = 2;

QString AskWavPath(QWidget* Parent) {
    return AskSaveFile(Parent, "Sound", "WAV audio (*.wav)", "wav");
}

} // namespace

Tudown_wav::Tudown_wav(QWidget* Parent, OutputFactory Output, SavePathAsk SavePath)
    : QDialog(Parent), output_(Output ? std::move(Output) : OutputFactory(CreateAudioOutput)),
      savePath_(SavePath ? std::move(SavePath) : SavePathAsk(AskWavPath)) {
    ui.setupUi(this);
    ApplyLanguage(this);
    ui.lbl1->setText(LangText(TxtConnectAudio));
    ui.lbl2->setText(LangText(TxtHoldNearSpeaker));
    const QString picture = QString::fromStdString(ResolveAppPath("help\\images\\downImg1.bmp"));
    QPixmap image(picture);
    // A missing picture hides the image label instead of showing an empty frame.
    ui.img1->setVisible(!image.isNull());
    if (!image.isNull()) ui.img1->setPixmap(image);
    ui.act1->setEnabled(false);
    ui.btnSave->setEnabled(false);
    connect(ui.act1, &QPushButton::clicked, this, &Tudown_wav::Play);
    connect(ui.btnSave, &QPushButton::clicked, this, &Tudown_wav::SaveWav);
    connect(ui.btn1, &QPushButton::clicked, this, &Tudown_wav::reject);
}

Tudown_wav::~Tudown_wav() { stopPlaying(); }

void Tudown_wav::Encode(const TAudioLogc& Bits) {
    wav_.clear();
    TAUDIO_Encoder::Encode(Bits, wav_, StereoChannels);
    const uint32_t ms = WavLengthMs(wav_);
    // The maximum is the length in milliseconds but at least 1, so an empty WAV still gives a
    // valid range.
    ui.ProgressBar1->setMaximum(int(std::max<uint32_t>(ms, 1)));
    ui.ProgressBar1->setValue(0);
    ui.EndPosLabel->setText(QString::number(ms / 1000.0, 'f', 2) + " s");
    ui.act1->setEnabled(!wav_.empty());
    ui.btnSave->setEnabled(!wav_.empty());
}

void Tudown_wav::Play() {
    if (wav_.empty() || Playing()) return;
    // Joins an already ended worker before a new one is assigned, since assigning to a joinable
    // std::thread terminates the program.
    stopPlaying();
    stop_ = false;
    ended_ = false;
    ui.act1->setEnabled(false);
    ui.lblError->clear();
    QPointer<Tudown_wav> self(this);
    std::shared_ptr<AudioOutput> out(output_());
    // The worker gets its own copy of the WAV and shares ownership of the output, so neither
    // depends on the dialog's members while it plays.
    worker_ = std::thread([this, self, out, wav = wav_] {
        TPlayError error;
        auto progress = [this, self](uint32_t Ms) {
            QMetaObject::invokeMethod(self.data(), [self, Ms] {
                if (self) self->ui.ProgressBar1->setValue(int(Ms));
            }, Qt::QueuedConnection);
            // The progress callback returns the negation of stop_, so it turns false once
            // stopPlaying has run.
            return !stop_.load();
        };
        const bool ok = out && out->Play(wav, progress, error);
        ended_ = true;
        // self is checked inside the queued call, so a dialog destroyed meanwhile is not touched.
        QMetaObject::invokeMethod(self.data(), [self, ok, error] {
            if (self) self->played(ok, error);
        }, Qt::QueuedConnection);
    });
}

void Tudown_wav::played(bool Ok, const TPlayError& Error) {
    if (worker_.joinable()) worker_.join();
    ui.act1->setEnabled(true);
    if (Ok) {
        ui.ProgressBar1->setValue(ui.ProgressBar1->maximum());
        return;
    }
    // A failure after Cancel shows no error, since stop_ is still set.
    if (stop_) return;
    // The sound system's own words come after ours, never alone.
    const QString reason = QString::fromStdString(Error.Reason);
    ui.lblError->setText(LangText(Error.NoOutput ? TxtNoSoundOutput : TxtCannotPlay) +
                         (reason.isEmpty() ? QString() : " " + reason));
}

bool Tudown_wav::SaveWav() {
    const QString path = savePath_(this);
    // Nothing is written when no path was given or nothing was encoded.
    if (path.isEmpty() || wav_.empty()) return false;
    const bool ok = WriteFileAtomic(path.toLocal8Bit().toStdString(), wav_);
    ui.lblError->setText(ok ? QString() : LangText(TxtWavNotWritten) + " " + path);
    return ok;
}

void Tudown_wav::stopPlaying() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void Tudown_wav::reject() {
    stopPlaying();
    QDialog::reject();
}

} // namespace irt
