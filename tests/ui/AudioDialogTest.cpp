// Programming through the audio input: the window builds the image into the
// signal, the dialog plays it on a worker and saves it as a WAV file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "device/AudioOutput.h"
#include "ui/DeviceWindowFixture.h"
#include "ui/device/AudioDialog.h"
#include "ui/main/TransferRoad.h"

namespace irt::test {
namespace {

// Shared by the test and every RecordingOutput the factory makes. It records the last WAV played
// and the number of plays, and sets whether to behave as if there were no sound output.
struct Played {
    Bytes Wav;
    int Calls = 0;
    bool NoOutput = false;
};

class RecordingOutput : public AudioOutput {
public:
    explicit RecordingOutput(std::shared_ptr<Played> Log) : log_(std::move(Log)) {}
    // Records the WAV. With output, it reports the full WAV length through OnProgress and returns
    // that callback's result. Otherwise it fills Error and returns false without any progress.
    bool Play(const Bytes& Wav, const Progress& OnProgress, TPlayError& Error) override {
        log_->Wav = Wav;
        ++log_->Calls;
        if (!log_->NoOutput) return OnProgress(WavLengthMs(Wav));
        Error = {true, "No such file or directory"};
        return false;
    }

private:
    std::shared_ptr<Played> log_;
};

TEST_F(DeviceWindowTest, AudioProgrammingPlaysAndSavesTheSignal) {
    UsbMode = false;
    ASSERT_TRUE(window->SelectModelById(sim::kIrModel, false));
    ASSERT_EQ(CurrCodeInfo.ChipType, 1);
    EXPECT_TRUE(window->Form().actAudioProgram->isEnabled());
    const int32_t nec = FindProtocolIndex("PID0051");
    CurrCodeInfo.KeySlots[0][0].ProtocolIndex = nec;
    // Slot 0 gets PID0051 with a first parameter of 4, so the built image holds a signal to play.
    CurrCodeInfo.KeySlots[0][0].Params[0] = 4;
    CurrCodeInfo.Source[0] = 2;
    window->ShowCodeSet();

    auto played = std::make_shared<Played>();
    const QString wavFile = QString::fromStdString(folder.root() + "signal.wav");
    // Playback is recorded, and the save path is answered with a file in the test folder, so no
    // file dialog opens.
    window->TransferRoad().AudioOutputFactory = [played] { return std::make_unique<RecordingOutput>(played); };
    window->TransferRoad().AskWavPath = [wavFile](QWidget*) { return wavFile; };
    Bytes shown;
    TfrmCat* w = window.get();
    // The dialog appears during ProgramByAudio below, so its steps are scripted for when it is
    // shown: play, wait until playing ends and play is enabled again, save, then press btn1.
    WhenShown<Tudown_wav>(w, [w] { return w->findChild<Tudown_wav*>("udown_wav"); }, [&](Tudown_wav* d) {
        shown = d->Wav();
        SaveScreenshot(*d, "audio-dialog");
        d->Form().act1->click();
        EXPECT_TRUE(QTest::qWaitFor([d] { return !d->Playing() && d->Form().act1->isEnabled(); }, GenerousWaitMs));
        d->Form().btnSave->click();
        d->Form().btn1->click();
    });
    EXPECT_TRUE(window->TransferRoad().ProgramByAudio());
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(WavLengthMs(shown), 0u);
    // Exactly one play, of the same bytes the dialog held, which must also match the saved file.
    EXPECT_EQ(played->Calls, 1);
    EXPECT_EQ(played->Wav, shown);
    std::ifstream in(wavFile.toStdString(), std::ios::binary);
    Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, shown);
}

// No sound output: the dialog says so in its own words, and its first line is
// about sound, not the USB connection.
TEST_F(DeviceWindowTest, AudioPlayWithoutSoundOutputSaysSo) {
    auto played = std::make_shared<Played>();
    played->NoOutput = true;
    // The dialog is built directly, with a factory whose output always fails.
    Tudown_wav d(window.get(), [played] { return std::make_unique<RecordingOutput>(played); });
    d.Encode({1, 0, 1, 1});
    d.show();
    EXPECT_EQ(d.Form().lbl1->text(), LangText(345));
    EXPECT_NE(d.Form().lbl1->text(), LangText(5));
    d.Form().act1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.Form().lblError->text().isEmpty(); }, GenerousWaitMs));
    // The error line is LangText(344) followed by the output's own message.
    EXPECT_EQ(d.Form().lblError->text(), LangText(344) + " No such file or directory");
    EXPECT_TRUE(d.Form().act1->isEnabled());
    SaveScreenshot(d, "audio-dialog-no-sound-output");
}

} // namespace
} // namespace irt::test
