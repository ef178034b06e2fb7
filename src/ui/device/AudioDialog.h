#pragma once
// Tudown_wav: programming an IR-family remote through its audio input. The
// signal is encoded once; Play sends it to the sound card on a worker (Cancel
// stops it within a second), Save WAV writes it to a file to be played elsewhere.

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "device/AudioOutput.h"
#include "device/WavEncoder.h"
#include "ui_AudioDialog.h"

namespace irt {

class Tudown_wav : public QDialog {
    Q_OBJECT
public:
    // Output makes the sound device when Play is pressed; SavePath asks for a file name.
    using OutputFactory = std::function<std::unique_ptr<AudioOutput>()>;
    using SavePathAsk = std::function<QString(QWidget*)>;
    explicit Tudown_wav(QWidget* Parent = nullptr, OutputFactory Output = {}, SavePathAsk SavePath = {});
    ~Tudown_wav() override;

    // Encodes the signal's bits and shows its length; the caller then shows the dialog.
    void Encode(const TAudioLogc& Bits);
    const Bytes& Wav() const { return wav_; }
    void Play();
    bool SaveWav();
    bool Playing() const { return worker_.joinable() && !ended_; }
    Ui::Tudown_wav& Form() { return ui; }

public slots:
    void reject() override;

private:
    void stopPlaying();
    void played(bool Ok, const TPlayError& Error);

    Ui::Tudown_wav ui;
    OutputFactory output_;
    SavePathAsk savePath_;
    Bytes wav_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
};

} // namespace irt
