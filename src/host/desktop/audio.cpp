#include "host/desktop/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/desktop/sdl_subsystem.h"
#include "host/system/system.h"
#include "pc/machine.h"

namespace host {

namespace {

// What the device asks for at once. SDL's PulseAudio driver makes it the stream's whole target
// length, and the server asks for its next part every few milliseconds: at 512 frames (10 ms)
// its thread woke some 600 times a second, at 768 (15 ms) about 450 times, for 5 ms more delay.
constexpr int kPeriodFrames = 768;
// Held beyond a period before the device is given any: one frame of the picture (the session
// adds a frame's sound at each hand-over) and a margin. The device's requests and the
// hand-overs beat against each other, and with 12 ms the device found the store a few frames
// short of a period about once a minute although no hand-over was late.
constexpr int kFrameMs = 17;
constexpr int kMarginMs = 20;
// A device that stalls for a moment (its server's thread held up on a busy machine) catches up
// after: the store rides that out up to kStallMs. Only a device that keeps more than kSlackMs
// beyond the start level for a whole second has fallen behind for good, beyond what the trim
// below makes up (which it does up to some 50 ms beyond the start), and then the oldest is
// dropped.
constexpr int kStallMs = 250;
constexpr int kSlackMs = 60;

// The trim: none while the store keeps within kTrimDeadMs of its target, then in proportion to
// how far beyond that it is, up to kMostTrim at kTrimDeadMs further. A sound card drifts by tens
// to hundreds of parts per million; 0.5% is nine cents of pitch, and the trim stays far below.
// The dead band is wide enough for how a device starts: PulseAudio fills its own buffer before
// it plays, and the store keeps some 12 ms more than its target for the first seconds.
constexpr int kTrimDeadMs = 20;
constexpr double kMostTrim = 0.005;

size_t frames_in(int milliseconds, int rate) { return static_cast<size_t>(rate) * milliseconds / 1000; }

}  // namespace

// ---- Declicker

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

// ---- Volume

Volume::Volume(int percent) : percent_(std::clamp(percent, 0, 100)) {}

void Volume::louder() {
    if (muted_) {
        muted_ = false;
        return;
    }
    percent_ = std::min(100, percent_ + kStep);
}

void Volume::quieter() {
    if (muted_) {
        muted_ = false;
        return;
    }
    percent_ = std::max(0, percent_ - kStep);
}

int32_t Volume::gain() const {
    if (muted_) return 0;
    const int64_t cube = int64_t{percent_} * percent_ * percent_;
    return static_cast<int32_t>(cube * kUnity / 1'000'000);
}

// ---- RateTrim

void RateTrim::pass(const std::vector<int16_t>& in, double ratio, std::vector<int16_t>& out) {
    out.clear();
    if (in.empty()) return;
    // Untrimmed, the samples fall on whole positions and pass as they are.
    if (ratio == 1.0) position_ = std::round(position_);
    const long last = static_cast<long>(in.size()) - 1;
    const auto sample = [&](long i) { return static_cast<double>(i < 0 ? previous_ : in[static_cast<size_t>(i)]); };
    while (position_ <= static_cast<double>(last)) {
        const long at = static_cast<long>(std::floor(position_));
        const double part = position_ - static_cast<double>(at);
        // Between this call's last sample and the next call's first: the next call makes it.
        if (part > 0 && at == last) break;
        const double from = sample(at);
        out.push_back(static_cast<int16_t>(std::lround(part > 0 ? from + (sample(at + 1) - from) * part : from)));
        position_ += ratio;
    }
    position_ -= static_cast<double>(in.size());
    previous_ = in.back();
}

// ---- DeviceFeed

int DeviceFormat::frame_bytes() const { return channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8); }

DeviceFeed::DeviceFeed(const DeviceFormat& device, int period_frames)
    : device_(device),
      frame_bytes_(static_cast<size_t>(device.frame_bytes())),
      start_frames_(static_cast<size_t>(period_frames) + frames_in(kFrameMs + kMarginMs, device.rate)),
      slack_frames_(frames_in(kSlackMs, device.rate)),
      most_frames_(start_frames_ + frames_in(kStallMs, device.rate)) {
    const DeviceFormat card{pc::kOplSampleRate, 1, AUDIO_S16SYS, 0};
    if (!(device == card)) {
        resampler_ = SDL_NewAudioStream(AUDIO_S16SYS, 1, pc::kOplSampleRate, device.format,
                                        static_cast<Uint8>(device.channels), device.rate);
        if (resampler_ == nullptr) throw std::runtime_error(std::string("cannot convert the sound: ") + SDL_GetError());
    }
}

DeviceFeed::~DeviceFeed() {
    if (resampler_ != nullptr) SDL_FreeAudioStream(resampler_);
}

double DeviceFeed::trim_ratio() const {
    if (level_ < 0) return 1.0;
    // Right after an add the store holds what it started with, give or take half a frame's
    // sound: the device's requests and the hand-overs fall at all phases of each other.
    const double target = static_cast<double>(start_frames_ + frames_in(kFrameMs, device_.rate) / 2);
    const double dead = static_cast<double>(frames_in(kTrimDeadMs, device_.rate));
    const double beyond = std::abs(level_ - target) - dead;
    if (beyond <= 0) return 1.0;
    const double trim = kMostTrim * std::min(1.0, beyond / dead);
    // Too much held: play faster, taking more of the card's samples for each one given.
    return level_ > target ? 1.0 + trim : 1.0 - trim;
}

void DeviceFeed::add(const std::vector<int16_t>& samples) {
    double ratio;
    {
        std::lock_guard lock(mutex_);
        ratio = trim_ratio();
    }
    trim_.pass(samples, ratio, trimmed_);
    const auto* bytes = reinterpret_cast<const uint8_t*>(trimmed_.data());
    size_t count = trimmed_.size() * sizeof(int16_t);
    if (resampler_ != nullptr) {
        if (count > 0) SDL_AudioStreamPut(resampler_, bytes, static_cast<int>(count));
        const int available = SDL_AudioStreamAvailable(resampler_);
        converted_.resize(static_cast<size_t>(std::max(available, 0)));
        const int got = available > 0 ? SDL_AudioStreamGet(resampler_, converted_.data(), available) : 0;
        bytes = converted_.data();
        count = static_cast<size_t>(std::max(got, 0));
    }
    std::lock_guard lock(mutex_);
    draining_ = false;
    hold(bytes, count);
    if (flowing_) {
        // What the store keeps right after an add, averaged over some thirty adds.
        const double held = static_cast<double>(held_frames());
        level_ = level_ < 0 ? held : level_ + (held - level_) / 32;
    }
}

void DeviceFeed::drain() {
    if (resampler_ != nullptr) {
        // What the resampler still holds comes out now, so that a fade is heard to its end.
        SDL_AudioStreamFlush(resampler_);
        const int available = SDL_AudioStreamAvailable(resampler_);
        converted_.resize(static_cast<size_t>(std::max(available, 0)));
        const int got = available > 0 ? SDL_AudioStreamGet(resampler_, converted_.data(), available) : 0;
        std::lock_guard lock(mutex_);
        hold(converted_.data(), static_cast<size_t>(std::max(got, 0)));
    }
    std::lock_guard lock(mutex_);
    draining_ = true;
}

void DeviceFeed::hold(const uint8_t* bytes, size_t count) {
    if (read_ > 0 && read_ >= held_.size() / 2) {
        held_.erase(held_.begin(), held_.begin() + static_cast<ptrdiff_t>(read_));
        read_ = 0;
    }
    held_.insert(held_.end(), bytes, bytes + count);
    if (held_frames() > most_frames_) drop_to_start();
}

void DeviceFeed::drop_to_start() {
    // The oldest goes, rather than the sound lagging the picture.
    read_ += (held_frames() - start_frames_) * frame_bytes_;
    ++drops_;
    level_ = -1;
    lowest_held_ = SIZE_MAX;
    taken_since_look_ = 0;
}

void DeviceFeed::fill(uint8_t* out, int bytes) {
    const size_t wanted = static_cast<size_t>(std::max(bytes, 0)) / frame_bytes_;
    size_t given = 0;
    {
        std::lock_guard lock(mutex_);
        const size_t held = held_frames();
        if (!flowing_) flowing_ = held >= start_frames_ || (draining_ && held > 0);
        if (flowing_) {
            // The device has kept more than the slack for a second: it lags for good.
            lowest_held_ = std::min(lowest_held_, held);
            if (taken_since_look_ >= static_cast<size_t>(device_.rate)) {
                if (lowest_held_ > start_frames_ + slack_frames_) drop_to_start();
                lowest_held_ = SIZE_MAX;
                taken_since_look_ = 0;
            }
            given = std::min(held_frames(), wanted);
            taken_since_look_ += given;
            std::memcpy(out, held_.data() + read_, given * frame_bytes_);
            read_ += given * frame_bytes_;
            if (given < wanted) {
                if (!draining_) ++underruns_;
                // Sound flows again once there is enough of it.
                flowing_ = false;
                level_ = -1;
            }
        }
    }
    std::memset(out + given * frame_bytes_, device_.silence, static_cast<size_t>(bytes) - given * frame_bytes_);
}

uint64_t DeviceFeed::underruns() const {
    std::lock_guard lock(mutex_);
    return underruns_;
}

uint64_t DeviceFeed::drops() const {
    std::lock_guard lock(mutex_);
    return drops_;
}

size_t DeviceFeed::frames_held() const {
    std::lock_guard lock(mutex_);
    return held_frames();
}

double DeviceFeed::seconds_held() const { return static_cast<double>(frames_held()) / device_.rate; }

// ---- AudioOutput

AudioOutput::AudioOutput(const std::string& device, const Volume& volume) : volume_(volume) {
    gain_ = volume_.gain();
    std::string why;
    {
        QuietStandardError quiet;
        why = open_device(device);
    }
    if (!why.empty()) std::fprintf(stderr, "zobravine: no sound: %s; the demo plays on in silence\n", why.c_str());
}

std::string AudioOutput::open_device(const std::string& name) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    initialised_ = true;
    if (!name.empty()) {
        bool found = false;
        for (int i = 0; i < SDL_GetNumAudioDevices(0); ++i) {
            const char* candidate = SDL_GetAudioDeviceName(i, 0);
            if (candidate != nullptr && name == candidate) found = true;
        }
        if (!found) return "no audio device '" + name + "' (--list-audio-devices lists them)";
    }
    // The OPL's own rate where the device takes it: then the samples go out as they are, and
    // whatever resampling the sound system does is its own (a sound server's, in its process).
    // Where it takes another format, the feed converts into that one.
    SDL_AudioSpec wanted{};
    wanted.freq = pc::kOplSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kPeriodFrames;
    wanted.callback = &AudioOutput::device_wants;
    wanted.userdata = this;
    SDL_AudioSpec got{};
    // Any rate, format and channels; but the period stays ours: SDL 2.26 lets a driver that
    // rounds it (the dummy driver makes 768 frames 1024) ask for the rounded size into a buffer
    // made for the asked-for one.
    constexpr int kChanges = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
    device_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &wanted, &got, kChanges);
    if (device_ == 0) return SDL_GetError();
    try {
        feed_.emplace(DeviceFormat{got.freq, got.channels, got.format, got.silence}, got.samples);
    } catch (const std::exception& error) {
        close_device();
        return error.what();
    }
    SDL_PauseAudioDevice(device_, 0);
    return {};
}

AudioOutput::~AudioOutput() {
    QuietStandardError quiet;
    close_device();
    if (initialised_) release_sdl_subsystem(SDL_INIT_AUDIO);
}

void AudioOutput::close_device() {
    // SDL's audio thread has ended when this returns: nothing takes from the feed after it.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (feed_) underruns_before_ += feed_->underruns();
    feed_.reset();
}

void AudioOutput::device_wants(void* self, uint8_t* out, int bytes) {
    static_cast<AudioOutput*>(self)->feed_->fill(out, bytes);
}

bool AudioOutput::device_lost() {
    if (device_ == 0) return true;
    if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) return false;
    {
        QuietStandardError quiet;
        close_device();
    }
    std::fputs("zobravine: the sound device is gone (its sound server ended?); the demo plays on in silence\n", stderr);
    return true;
}

uint64_t AudioOutput::underruns() const { return underruns_before_ + (feed_ ? feed_->underruns() : 0); }

double AudioOutput::seconds_held() const { return feed_ ? feed_->seconds_held() : 0; }

void AudioOutput::apply_volume(std::vector<int16_t>& samples) {
    // A change of level glides over 5 ms, so that it does not click.
    const int32_t target = volume_.gain();
    const int32_t step = std::max<int32_t>(1, Volume::kUnity / Declicker::kFadeSamples);
    for (int16_t& sample : samples) {
        if (gain_ < target) gain_ = std::min(target, gain_ + step);
        if (gain_ > target) gain_ = std::max(target, gain_ - step);
        if (gain_ != Volume::kUnity) sample = static_cast<int16_t>((int32_t{sample} * gain_) >> 16);
    }
}

void AudioOutput::play(std::vector<int16_t> samples) {
    if (device_lost()) return;
    declicker_.pass(samples);
    apply_volume(samples);
    feed_->add(samples);
}

void AudioOutput::stop() {
    if (device_lost()) return;
    std::vector<int16_t> fade = declicker_.stop();
    apply_volume(fade);
    feed_->add(fade);
    feed_->drain();
}

std::vector<std::string> audio_device_names(std::string& why) {
    std::vector<std::string> names;
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return names;
    }
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
    }
    if (names.empty()) why = count < 0 ? SDL_GetError() : "the sound system has no output device";
    release_sdl_subsystem(SDL_INIT_AUDIO);
    return names;
}

}  // namespace host
