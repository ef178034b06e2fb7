#pragma once
// Plays a WAV image made by TAUDIO_Encoder through the sound card. The dialog
// only sees this interface; tests and machines without sound get the null output.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ByteIO.h"

namespace irt {

// Why a WAV image was not played: NoOutput when no sound output could be opened
// at all; Reason in the sound system's words.
struct TPlayError {
    bool NoOutput = false;
    std::string Reason;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Called with the position in milliseconds while playing; returning false stops.
    using Progress = std::function<bool(uint32_t PositionMs)>;
    // Plays the whole image, blocking; false when it could not be played or was
    // stopped, with the reason in Error.
    virtual bool Play(const Bytes& Wav, const Progress& OnProgress, TPlayError& Error) = 0;
};

// Length of a WAV image made by TAUDIO_Encoder in milliseconds; 0 when Wav is not
// such an image.
uint32_t WavLengthMs(const Bytes& Wav);

// Keeps the last image it was given and plays nothing.
class NullAudioOutput : public AudioOutput {
public:
    bool Play(const Bytes& Wav, const Progress& OnProgress, TPlayError& Error) override;
    const Bytes& LastPlayed() const { return last_; }

private:
    Bytes last_;
};

// The default sound device (ALSA); built without sound, an output that says no
// sound output can be opened.
std::unique_ptr<AudioOutput> CreateAudioOutput();

} // namespace irt
