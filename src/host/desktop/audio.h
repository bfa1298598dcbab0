// The sound device: the card's samples, at the listener's volume, converted into whatever format
// the device opened in and handed to it in whole sample frames, from a short store that SDL's
// audio thread pulls from as the device plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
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

// The listener's volume: a level from 0 to 100% in steps of 10, and a mute that keeps the level
// for when it is lifted. It is the listener's, not the card's: the WAV and the recording keep the
// card's full level.
class Volume {
public:
    static constexpr int kStep = 10;
    static constexpr int kUnity = 1 << 16;  // gain() at 100%

    explicit Volume(int percent = 100);
    void louder();   // lifts a mute first
    void quieter();  // likewise
    void toggle_mute() { muted_ = !muted_; }
    int percent() const { return percent_; }
    bool muted() const { return muted_; }
    // What a sample is multiplied by, in 1/65536: the level's cube, the curve of a desktop's own
    // volume control (50% is about -18 dB), so that every step sounds about as large.
    int32_t gain() const;

private:
    int percent_;
    bool muted_ = false;
};

// How the device plays: its rate, its channels and its sample format (an SDL_AudioFormat), as
// SDL opened it. Everything handed to it is a whole number of its frames.
struct DeviceFormat {
    int rate = 0;
    int channels = 0;
    uint16_t format = 0;
    uint8_t silence = 0;  // the byte of a silent sample: 0x80 for unsigned 8-bit, else 0
    int frame_bytes() const;
    friend bool operator==(const DeviceFormat&, const DeviceFormat&) = default;
};

// Plays the card's samples a hair faster or slower where the device's clock and the wall clock
// drift apart (a sound card's crystal is some hundred parts per million off the system's, and
// the store would run dry or fill up over minutes): by linear interpolation, at `ratio` input
// samples to one output. At a ratio of exactly 1 the samples pass as they are.
class RateTrim {
public:
    void pass(const std::vector<int16_t>& in, double ratio, std::vector<int16_t>& out);

private:
    int16_t previous_ = 0;  // the last sample of the call before: position -1 of this one
    double position_ = 0;   // of the next output sample among this call's samples
};

// The sound between the session, which adds each frame's samples (mono, pc::kOplSampleRate),
// and the device's thread, which takes what it plays: converted into the device's format and
// held as whole frames of it, so that a device never gets part of a frame, whatever its format.
// The device is given nothing until enough is held to ride over a late frame; it may then take
// what it asks for at any moment. A device that asks for more than is held while sound flows
// has run dry (an underrun: a gap in the sound). The level it keeps is held near its target by
// trimming the rate (RateTrim, at most 0.5%) once it strays more than 20 ms from it, so that a
// device whose clock drifts is neither starved nor flooded; one that falls behind by a quarter
// of a second at once, or for good beyond what the trim makes up, has the oldest sound dropped,
// so that the sound stays close behind the picture.
class DeviceFeed {
public:
    // `period_frames`: what the device asks for at once.
    DeviceFeed(const DeviceFormat& device, int period_frames);
    ~DeviceFeed();
    DeviceFeed(const DeviceFeed&) = delete;
    DeviceFeed& operator=(const DeviceFeed&) = delete;

    // The session's side.
    void add(const std::vector<int16_t>& samples);
    // The sound runs out on purpose after what was added (a pause): the device plays it to the
    // end, the resampler's last samples included, and then silence, which is no underrun.
    void drain();

    // The device's side: `bytes` of sound into `out`, silence where there is none.
    void fill(uint8_t* out, int bytes);

    uint64_t underruns() const;
    // The times the oldest sound was dropped (a skip in the sound).
    uint64_t drops() const;
    size_t frames_held() const;
    // What is held, in seconds of the device's sound.
    double seconds_held() const;
    // Held before the device is given any: a period, a frame of the picture and a margin.
    size_t start_frames() const { return start_frames_; }
    // Past this the oldest is dropped at once, back to start_frames(); past start_frames() and a
    // slack of 60 ms all through a second of the device's sound, likewise.
    size_t most_frames() const { return most_frames_; }
    size_t slack_frames() const { return slack_frames_; }

private:
    void hold(const uint8_t* bytes, size_t count);
    void drop_to_start();
    // The trim for the next samples, from the level the store has kept of late.
    double trim_ratio() const;
    size_t held_frames() const { return (held_.size() - read_) / frame_bytes_; }

    const DeviceFormat device_;
    const size_t frame_bytes_;
    const size_t start_frames_;
    const size_t slack_frames_;
    const size_t most_frames_;
    _SDL_AudioStream* resampler_ = nullptr;
    std::vector<uint8_t> converted_;
    RateTrim trim_;
    std::vector<int16_t> trimmed_;
    double level_ = -1;  // the frames held after each add, averaged over about half a second

    mutable std::mutex mutex_;
    std::vector<uint8_t> held_;  // from read_ on; a partial frame at its end waits for the rest
    size_t read_ = 0;
    bool flowing_ = false;   // the device is being given sound
    bool draining_ = false;  // running dry is what was asked for
    size_t lowest_held_ = SIZE_MAX;  // the least held when the device asked, since the last look
    size_t taken_since_look_ = 0;
    uint64_t underruns_ = 0;
    uint64_t drops_ = 0;
};

// The listener's choices: the device to play on (empty: the system's default) and the volume.
struct AudioSettings {
    std::string device;
    int volume = 100;
};

class AudioOutput {
public:
    // Plays at `volume`, which the listener changes as it plays. Without a device (none, no
    // sound server, no such name) it stays silent after one line on standard error; the sound
    // libraries' own messages are kept off it.
    AudioOutput(const std::string& device, const Volume& volume);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void play(std::vector<int16_t> samples);  // mono, pc::kOplSampleRate
    // The sound stops here (a pause, a seek) without a click; the next play fades in.
    void stop();
    // The gaps in the sound: the times the device asked for sound while none was there.
    uint64_t underruns() const;
    // The sound waiting for the device, in seconds (0 without one).
    double seconds_held() const;

private:
    static void device_wants(void* self, uint8_t* out, int bytes);
    // Opens the device by its name (empty: the default); what went wrong, or nothing.
    std::string open_device(const std::string& name);
    // The device has gone (its sound server ended, it was unplugged): one line, then silence.
    bool device_lost();
    void apply_volume(std::vector<int16_t>& samples);
    void close_device();

    bool initialised_ = false;
    uint32_t device_ = 0;
    std::optional<DeviceFeed> feed_;
    uint64_t underruns_before_ = 0;  // of a device lost on the way
    Declicker declicker_;
    const Volume& volume_;
    int32_t gain_ = Volume::kUnity;  // what the last sample was played at
};

// The names --audio-device takes, as the sound system gives them; nothing (and `why` says why)
// when there is no sound system or device.
std::vector<std::string> audio_device_names(std::string& why);

}  // namespace host
