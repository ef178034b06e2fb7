/*
 * Reads the header of a WAV image made by TWavOutFile to get its channel count, sample rate,
 * sample size and data length, and plays the samples through ALSA when built with it; otherwise it
 * uses an output that always refuses. readFormat is shared by WavLengthMs and the ALSA player, so
 * both accept the same images. NullAudioOutput keeps every image it is given and reports that
 * image's length once through the progress callback.
 */
#include "device/AudioOutput.h"

#include <algorithm>

#include "device/WavEncoder.h"

#ifdef IRT_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace irt {

namespace {

struct WavFormat {
    uint16_t Channels = 0;
    uint32_t Rate = 0;
    uint16_t Bits = 0;
    uint32_t DataBytes = 0;
};

// Reads fields at fixed offsets instead of walking the chunks, so only images with TWavOutFile's
// header layout pass. The final size check keeps later reads inside the image, and it cannot
// underflow because the size was checked against HeaderSize first.
bool readFormat(const Bytes& Wav, WavFormat& f) {
    if (Wav.size() < TWavOutFile::HeaderSize) return false;
    ByteReader r(Wav);
    uint8_t riff[4], wave[8], data[4];
    uint32_t skip32;
    uint16_t pcm;
    r.bytes(riff, 4);
    r.u32(skip32);
    r.bytes(wave, 8);
    r.u32(skip32);
    r.u16(pcm);
    r.u16(f.Channels);
    r.u32(f.Rate);
    r.u32(skip32);
    r.u16(pcm);
    r.u16(f.Bits);
    // The data tag is read at offset 50, so a header with any other chunk order fails the "data"
    // comparison.
    r.seek(50);
    r.bytes(data, 4);
    r.u32(f.DataBytes);
    if (r.failed() || std::string_view(reinterpret_cast<char*>(riff), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<char*>(data), 4) != "data")
        return false;
    // Only 16-bit samples are accepted, which matches the S16_LE format that the ALSA device is
    // opened with.
    return f.Channels > 0 && f.Rate > 0 && f.Bits == 16 &&
           f.DataBytes <= Wav.size() - TWavOutFile::HeaderSize;
}

} // namespace

uint32_t WavLengthMs(const Bytes& Wav) {
    WavFormat f;
    if (!readFormat(Wav, f)) return 0;
    // Frames are the data bytes divided by 2 bytes times the channel count. For example, 88200
    // bytes of mono at 44100 Hz gives 44100 frames, which is 1000 ms. The 64-bit value keeps
    // frames * 1000 from overflowing.
    uint64_t frames = f.DataBytes / (2u * f.Channels);
    return static_cast<uint32_t>(frames * 1000 / f.Rate);
}

bool NullAudioOutput::Play(const Bytes& Wav, const Progress& OnProgress, TPlayError& Error) {
    // The image is stored before any check, so LastPlayed also shows images that were refused.
    last_ = Wav;
    if (WavLengthMs(Wav) == 0 && Wav.size() <= TWavOutFile::HeaderSize) {
        Error.Reason = "not a WAV image";
        return false;
    }
    if (OnProgress) OnProgress(WavLengthMs(Wav));
    return true;
}

#ifdef IRT_HAVE_ALSA

namespace {

class AlsaAudioOutput : public AudioOutput {
public:
    bool Play(const Bytes& Wav, const Progress& OnProgress, TPlayError& Error) override {
        WavFormat f;
        if (!readFormat(Wav, f)) {
            Error.Reason = "not a WAV image";
            return false;
        }
        snd_pcm_t* pcm = nullptr;
        int rc = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
        if (rc < 0) {
            Error = {true, snd_strerror(rc)};
            return false;
        }
        // Interleaved 16-bit little-endian samples, with channels and rate taken from the header.
        // The 0 turns off software resampling, and the latency is 100000 µs (100 ms).
        rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, f.Channels, f.Rate, 0,
                                100000);
        // The samples are written only if the parameters were accepted. A parameter error then
        // replaces Error. Drain lets queued samples finish on success, while drop discards them
        // after a failure or a stop.
        bool ok = rc >= 0 && writeAll(pcm, Wav, f, OnProgress, Error);
        if (rc < 0) Error = {true, snd_strerror(rc)};
        if (ok) snd_pcm_drain(pcm);
        else snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
        return ok;
    }

private:
    static bool writeAll(snd_pcm_t* pcm, const Bytes& Wav, const WavFormat& f, const Progress& OnProgress,
                         TPlayError& Error) {
        const size_t frameBytes = 2u * f.Channels;
        const uint8_t* p = Wav.data() + TWavOutFile::HeaderSize;
        size_t frames = f.DataBytes / frameBytes, done = 0;
        // Rate / 20 frames is 50 ms of sound, for example 2205 frames at 44100 Hz. The max with 1
        // keeps rates below 20 Hz from making an empty chunk.
        const size_t chunk = std::max<size_t>(1, f.Rate / 20); // 50 ms, so Stop answers quickly
        while (done < frames) {
            size_t n = std::min(chunk, frames - done);
            snd_pcm_sframes_t w = snd_pcm_writei(pcm, p + done * frameBytes, n);
            // snd_pcm_recover quietly tries to restart the stream after an underrun or suspend. If
            // it returns 0, w becomes 0 and the same frames are written again on the next pass.
            if (w < 0) w = snd_pcm_recover(pcm, static_cast<int>(w), 1);
            if (w < 0) {
                Error.Reason = snd_strerror(static_cast<int>(w));
                return false;
            }
            done += static_cast<size_t>(w);
            // The position comes from the frames written so far. For example, 22050 frames at
            // 44100 Hz reports 500 ms.
            if (OnProgress && !OnProgress(static_cast<uint32_t>(done * 1000 / f.Rate))) {
                Error.Reason = "stopped";
                return false;
            }
        }
        return true;
    }
};

} // namespace

std::unique_ptr<AudioOutput> CreateAudioOutput() { return std::make_unique<AlsaAudioOutput>(); }

#else

namespace {
class NoSoundOutput : public AudioOutput {
public:
    bool Play(const Bytes&, const Progress&, TPlayError& Error) override {
        Error = {true, "built without sound"};
        return false;
    }
};
} // namespace

std::unique_ptr<AudioOutput> CreateAudioOutput() { return std::make_unique<NoSoundOutput>(); }

#endif

} // namespace irt
