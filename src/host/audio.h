// The sound device: the OPL's samples through an SDL audio stream, which resamples 49 716 Hz
// to the device's rate, into a short device queue.
#pragma once

#include <cstdint>
#include <vector>

struct _SDL_AudioStream;

namespace host {

class AudioOutput {
public:
    AudioOutput();  // without a device it stays silent, after one line on standard error
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void play(const std::vector<int16_t>& samples);  // mono, pc::kOplSampleRate

private:
    void give_up(const char* why);

    bool initialised_ = false;
    uint32_t device_ = 0;
    _SDL_AudioStream* resampler_ = nullptr;
    uint32_t device_bytes_per_second_ = 0;
    std::vector<uint8_t> converted_;
};

}  // namespace host
