#include "host/desktop/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "host/desktop/sdl_subsystem.h"
#include "pc/machine.h"

namespace host {

namespace {

// The device queue is held between these two: enough to ride over a late frame, short enough
// that a key press is heard at once.
constexpr uint32_t kPrimeMs = 40;
constexpr uint32_t kMaxQueueMs = 150;

}  // namespace

AudioOutput::AudioOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        give_up(SDL_GetError());
        return;
    }
    initialised_ = true;
    // The OPL's own rate where the device takes it: then the samples go out as they are, and
    // whatever resampling the sound system does is its own (a sound server's, in its process).
    SDL_AudioSpec wanted{};
    wanted.freq = pc::kOplSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    SDL_AudioSpec got{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        give_up(SDL_GetError());
        return;
    }
    if (got.freq != pc::kOplSampleRate || got.format != AUDIO_S16SYS || got.channels != 1) {
        resampler_ = SDL_NewAudioStream(AUDIO_S16SYS, 1, pc::kOplSampleRate, got.format, got.channels, got.freq);
        if (resampler_ == nullptr) {
            give_up(SDL_GetError());
            return;
        }
    }
    device_bytes_per_second_ = static_cast<uint32_t>(got.freq) * got.channels * (SDL_AUDIO_BITSIZE(got.format) / 8);
    SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (resampler_ != nullptr) SDL_FreeAudioStream(resampler_);
    if (initialised_) release_sdl_subsystem(SDL_INIT_AUDIO);
}

void AudioOutput::give_up(const char* why) {
    std::fprintf(stderr, "zobravine: no sound: %s\n", why);
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void Declicker::pass(std::vector<int16_t>& samples) {
    if (samples.empty()) return;
    if (stopped_) {
        const size_t fade = std::min<size_t>(samples.size(), kFadeSamples);
        for (size_t i = 0; i < fade; ++i) {
            samples[i] = static_cast<int16_t>(samples[i] * static_cast<int>(i) / kFadeSamples);
        }
        stopped_ = false;
    }
    last_ = samples.back();
}

std::vector<int16_t> Declicker::stop() {
    if (stopped_) return {};
    stopped_ = true;
    std::vector<int16_t> fade(kFadeSamples);
    for (int i = 0; i < kFadeSamples; ++i) fade[i] = static_cast<int16_t>(last_ * (kFadeSamples - 1 - i) / kFadeSamples);
    last_ = 0;
    return fade;
}

void AudioOutput::play(std::vector<int16_t> samples) {
    declicker_.pass(samples);
    queue(samples);
}

void AudioOutput::stop() {
    queue(declicker_.stop());
    // What the resampler still holds comes out now, so the fade is heard to its end.
    if (resampler_ != nullptr) {
        SDL_AudioStreamFlush(resampler_);
        queue({});
    }
    // The queue runs out on purpose from here.
    playing_ = false;
}

void AudioOutput::queue(const std::vector<int16_t>& samples) {
    if (device_ == 0) return;
    const void* bytes = samples.data();
    int size = static_cast<int>(samples.size() * sizeof(int16_t));
    if (resampler_ != nullptr) {
        if (size > 0) SDL_AudioStreamPut(resampler_, bytes, size);
        const int available = SDL_AudioStreamAvailable(resampler_);
        if (available <= 0) return;
        converted_.resize(static_cast<size_t>(available));
        size = SDL_AudioStreamGet(resampler_, converted_.data(), available);
        bytes = converted_.data();
    }
    if (size <= 0) return;

    const uint32_t queued = SDL_GetQueuedAudioSize(device_);
    // The device played everything it had before more came: it played silence in between.
    if (queued == 0 && playing_) ++underruns_;
    if (queued > device_bytes_per_second_ * kMaxQueueMs / 1000) {
        // The device fell behind the wall clock (or we ran ahead after a rebase): drop the
        // backlog rather than let the sound lag the picture.
        SDL_ClearQueuedAudio(device_);
    }
    if (SDL_GetQueuedAudioSize(device_) == 0) {
        // Ran dry: lead with a little silence so that the next frame's samples arrive in time.
        const std::vector<uint8_t> silence(device_bytes_per_second_ * kPrimeMs / 1000, 0);
        SDL_QueueAudio(device_, silence.data(), static_cast<uint32_t>(silence.size()));
    }
    SDL_QueueAudio(device_, bytes, static_cast<uint32_t>(size));
    playing_ = true;
}

}  // namespace host
