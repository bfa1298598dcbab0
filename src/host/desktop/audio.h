// The sound device: the OPL's samples into a short device queue, at 49 716 Hz where the device
// takes that rate, else through an SDL audio stream that resamples them to the device's.
#pragma once

#include <cstdint>
#include <vector>

struct _SDL_AudioStream;

namespace host {

// Keeps the sound free of clicks where the host stops it and starts it again (a pause, a frame
// step, a seek): the first samples after a stop fade in, and a stop fades from the last sample
// heard down to silence, so the speaker never jumps.
class Declicker {
public:
    static constexpr int kFadeSamples = 249;  // 5 ms

    // Samples that follow on from the last ones (or start again after a stop), faded in place.
    void pass(std::vector<int16_t>& samples);
    // The fade to silence that ends what was passed; nothing when it is silent already.
    std::vector<int16_t> stop();

private:
    bool stopped_ = true;
    int16_t last_ = 0;
};

class AudioOutput {
public:
    AudioOutput();  // without a device it stays silent, after one line on standard error
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void play(std::vector<int16_t> samples);  // mono, pc::kOplSampleRate
    // The sound stops here (a pause, a seek) without a click; the next play fades in.
    void stop();
    // The times the device ran out of sound while playing (and so played silence): more came
    // only after the queue was empty.
    uint64_t underruns() const { return underruns_; }

private:
    void give_up(const char* why);
    void queue(const std::vector<int16_t>& samples);

    bool initialised_ = false;
    uint32_t device_ = 0;
    _SDL_AudioStream* resampler_ = nullptr;
    uint32_t device_bytes_per_second_ = 0;
    std::vector<uint8_t> converted_;
    Declicker declicker_;
    bool playing_ = false;  // sound was queued since the device opened or the last stop
    uint64_t underruns_ = 0;
};

}  // namespace host
