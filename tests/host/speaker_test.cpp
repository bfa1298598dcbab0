// What a listener hears: the program in a real window under a private X server, its sound into
// a private PulseAudio whose null sink runs at the rate and channels under test, the sink's
// monitor recorded; what the sink played must be the run's --wav, resampled and aligned, with
// no underrun on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstdio>
#include <fstream>
#include <functional>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

using namespace host_test;
using namespace std::chrono_literals;

constexpr int kOplRate = 49716;
// Five seconds of music from the first scene on (the READ ME pages passed at 400 and 800).
constexpr const char* kKeys = "400:space,800:space";
constexpr int kFirstFrame = 1674;
constexpr int kFrames = 300;
// As in the other window tests: the X and sound client libraries' deliberate leaks stay unchecked.
constexpr const char* kWindowLeaksUnchecked = "ASAN_OPTIONS=detect_leaks=0";

struct SinkFormat {
    int rate;
    int channels;
};

std::string format_name(const ::testing::TestParamInfo<SinkFormat>& info) {
    return std::to_string(info.param.rate) + "Hz_" + (info.param.channels == 1 ? "mono" : "stereo");
}

// The interleaved 16-bit frames a recording of `channels` holds, as one channel (their mean).
std::vector<double> mono_of(const std::string& bytes, int channels) {
    const size_t frames = bytes.size() / (2 * static_cast<size_t>(channels));
    std::vector<double> mono(frames);
    for (size_t i = 0; i < frames; ++i) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
            int16_t sample;
            std::memcpy(&sample, bytes.data() + 2 * (i * channels + c), 2);
            sum += sample;
        }
        mono[i] = sum / channels;
    }
    return mono;
}

// `samples` at `from` Hz, at `to` Hz: a windowed sinc (16 taps a side, cut off below both
// Nyquist rates), as a sound server's resampler does it, so that the comparison is not spoilt by
// the test's own interpolation.
std::vector<double> resampled(const std::vector<int16_t>& samples, int from, int to) {
    if (from == to) return {samples.begin(), samples.end()};
    constexpr int kTaps = 16;
    const double cutoff = 0.45 * std::min(from, to) / from;  // of the source rate
    const size_t count = static_cast<size_t>(static_cast<double>(samples.size()) * to / from);
    std::vector<double> out(count);
    for (size_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(n) * from / to;
        const long centre = static_cast<long>(t);
        double sum = 0, weights = 0;
        for (long k = centre - kTaps + 1; k <= centre + kTaps; ++k) {
            if (k < 0 || k >= static_cast<long>(samples.size())) continue;
            const double x = t - static_cast<double>(k);
            const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * 2 * cutoff * x) / (std::numbers::pi * 2 * cutoff * x);
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / kTaps);
            sum += samples[static_cast<size_t>(k)] * sinc * window;
            weights += sinc * window;
        }
        out[n] = weights != 0 ? sum / weights : 0;
    }
    return out;
}

double correlation(const double* a, const double* b, size_t count) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < count; ++i) {
        sa += a[i];
        sb += b[i];
        saa += a[i] * a[i];
        sbb += b[i] * b[i];
        sab += a[i] * b[i];
    }
    const double n = static_cast<double>(count);
    const double var_a = saa - sa * sa / n, var_b = sbb - sb * sb / n;
    if (var_a <= 0 || var_b <= 0) return 0;
    return (sab - sa * sb / n) / std::sqrt(var_a * var_b);
}

double rms(const std::vector<double>& x) {
    double energy = 0;
    for (double v : x) energy += v * v;
    return x.empty() ? 0 : std::sqrt(energy / static_cast<double>(x.size()));
}

std::optional<size_t> onset(const std::vector<double>& x) {
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::abs(x[i]) > 100) return i;
    }
    return std::nullopt;
}

struct Comparison {
    double correlation = 0;
    double sink_rms = 0, wav_rms = 0;  // over the samples compared
    double sink_peak = 0, wav_peak = 0;
    long lag = 0;
    size_t compared = 0;
};

// The sink's recording against the WAV at the sink's rate: aligned first by where each starts
// to sound, then to the sample by the best correlation near there.
Comparison compare(const std::vector<double>& sink, const std::vector<double>& wav, int rate) {
    Comparison result;
    for (double v : sink) result.sink_peak = std::max(result.sink_peak, std::abs(v));
    for (double v : wav) result.wav_peak = std::max(result.wav_peak, std::abs(v));
    const std::optional<size_t> sink_start = onset(sink), wav_start = onset(wav);
    if (!sink_start || !wav_start) return result;
    // The first 60 ms are left out: the window fades its sound in there, the WAV does not.
    const size_t skip = static_cast<size_t>(rate) * 60 / 1000;
    const size_t window = static_cast<size_t>(rate) / 2;
    const long search = rate / 100;
    long best_lag = 0;
    double best = -2;
    for (long lag = -search; lag <= search; ++lag) {
        const long s = static_cast<long>(*sink_start + skip) + lag;
        const size_t w = *wav_start + skip;
        if (s < 0 || static_cast<size_t>(s) + window > sink.size() || w + window > wav.size()) continue;
        const double c = correlation(&sink[static_cast<size_t>(s)], &wav[w], window);
        if (c > best) {
            best = c;
            best_lag = lag;
        }
    }
    const size_t s = static_cast<size_t>(static_cast<long>(*sink_start + skip) + best_lag);
    const size_t w = *wav_start + skip;
    if (s >= sink.size() || w >= wav.size()) return result;
    result.compared = std::min(sink.size() - s, wav.size() - w);
    result.correlation = correlation(&sink[s], &wav[w], result.compared);
    result.sink_rms = rms(std::vector<double>(sink.begin() + static_cast<ptrdiff_t>(s),
                                              sink.begin() + static_cast<ptrdiff_t>(s + result.compared)));
    result.wav_rms = rms(std::vector<double>(wav.begin() + static_cast<ptrdiff_t>(w),
                                             wav.begin() + static_cast<ptrdiff_t>(w + result.compared)));
    result.lag = static_cast<long>(s) - static_cast<long>(w);
    return result;
}

// The count in --stats' "N audio underruns".
std::optional<long> underruns_in(const std::string& err) {
    const size_t words = err.find(" audio underruns;");
    if (words == std::string::npos) return std::nullopt;
    const size_t digits = err.find_last_not_of("0123456789", words - 1);
    if (digits == std::string::npos || digits + 1 == words) return std::nullopt;
    return std::stol(err.substr(digits + 1, words - digits - 1));
}

// A private sound server with its sink at `rate` and `channels`; nothing (and `why` says why) where
// none can start here.
std::optional<SoundServer> start_sound_server(int rate, int channels, std::string& why) {
    try {
        return std::optional<SoundServer>(std::in_place, rate, channels);
    } catch (const std::exception& error) {
        why = error.what();
        return std::nullopt;
    }
}

// A private sound server with its sink's monitor recorded, and an X server: what a program in a
// window plays, as the sink played it.
class Listener {
public:
    Listener(const SoundServer& server, int rate, int channels)
        : server_(server),
          channels_(channels),
          // Recorded in small parts, so that the last of the sound is in the file when parec ends.
          recorder_({"parec", "--latency-msec=20", "-d", "sink.monitor", "--raw", "--format=s16le",
                     "--channels=" + std::to_string(channels), "--rate=" + std::to_string(rate), recording_},
                    "", server.environment()) {
        // Connected, parec takes a while before it records: the sink's silence reaching the file
        // says it does.
        started_ = wait_until([&] {
            std::error_code error;
            return fs::file_size(recording_, error) > 0 && !error;
        });
    }
    bool started() const { return started_; }
    // What a program needs to play in a window here.
    std::vector<std::string> environment() const {
        std::vector<std::string> environment = server_.environment();
        environment.push_back("DISPLAY=" + display_.display());
        environment.push_back(kWindowLeaksUnchecked);
        environment.push_back("SDL_AUDIODRIVER=pulseaudio");
        return environment;
    }
    const std::string& display() const { return display_.display(); }
    // Once the program has ended: what the sink played, as one channel.
    std::vector<double> heard() {
        // What the sink still had to play when the program ended.
        std::this_thread::sleep_for(300ms);
        recorder_.signal(SIGINT);
        recorder_.wait();
        return mono_of(read_file(recording_), channels_);
    }

private:
    const SoundServer& server_;
    const int channels_;
    TestFolder folder_;
    Xvfb display_;
    const std::string recording_ = folder_ / "sink.raw";
    Process recorder_;
    bool started_ = false;
};

class SpeakerTest : public ::testing::TestWithParam<SinkFormat> {};

TEST_P(SpeakerTest, TheSinkPlaysWhatTheWavHoldsWithoutAnUnderrun) {
    const SinkFormat format = GetParam();
    TestFolder folder;
    std::string why;
    std::optional<SoundServer> server = start_sound_server(format.rate, format.channels, why);
    if (!server) GTEST_SKIP() << "no private sound server here: " << why;
    Listener listener(*server, format.rate, format.channels);
    ASSERT_TRUE(listener.started()) << "parec recorded nothing of the sink's monitor";
    const std::string wav = folder / "run.wav";
    Process program({ZOBRAVINE_BINARY, "--keys", kKeys, "--start", std::to_string(kFirstFrame), "--frames",
                     std::to_string(kFirstFrame + kFrames), "--wav", wav, "--stats"},
                    "", listener.environment());
    const ProcessResult ran = program.wait_at_most(60s);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::vector<double> sink = listener.heard();
    const std::vector<double> reference = resampled(read_wav(wav).samples, kOplRate, format.rate);
    const Comparison found = compare(sink, reference, format.rate);
    std::printf("sink %d Hz, %d channel(s): correlation %.4f over %zu samples, lag %ld; RMS sink %.0f, WAV %.0f; "
                "peak sink %.0f, WAV %.0f\n",
                format.rate, format.channels, found.correlation, found.compared, found.lag, found.sink_rms,
                found.wav_rms, found.sink_peak, found.wav_peak);
    EXPECT_GE(found.compared, static_cast<size_t>(format.rate) * 4) << "the sink played less than the run's sound";
    EXPECT_GE(found.correlation, 0.99);
    // The same level (full volume), and nothing louder than the music: no full-scale garbage.
    EXPECT_NEAR(found.sink_rms, found.wav_rms, 0.1 * found.wav_rms);
    EXPECT_LE(found.sink_peak, 1.1 * found.wav_peak + 100);
    const std::optional<long> underruns = underruns_in(ran.err);
    ASSERT_TRUE(underruns) << ran.err;
    EXPECT_EQ(*underruns, 0) << ran.err;
}

TEST(SpeakerVolumeTest, TheVolumeKeysChangeWhatTheListenerHearsAndNothingElse) {
    std::string why;
    std::optional<SoundServer> server = start_sound_server(kOplRate, 1, why);
    if (!server) GTEST_SKIP() << "no private sound server here: " << why;
    Listener listener(*server, kOplRate, 1);
    ASSERT_TRUE(listener.started()) << "parec recorded nothing of the sink's monitor";
    TestFolder folder;
    const std::string wav = folder / "window.wav", trace = folder / "window.jsonl";
    constexpr int kLast = kFirstFrame + 600;
    const std::vector<std::string> run{"--keys", kKeys, "--start", std::to_string(kFirstFrame), "--frames",
                                       std::to_string(kLast)};
    std::vector<std::string> window{ZOBRAVINE_BINARY, "--wav", wav, "--trace", trace};
    window.insert(window.end(), run.begin(), run.end());
    Process program(window, "", listener.environment());
    // About two seconds at full volume, a second muted, then five steps down: 50%.
    ASSERT_TRUE(wait_until([&] { return whole_lines(trace) >= 120; }));
    press_key(listener.display(), "F4");
    ASSERT_TRUE(wait_until([&] { return whole_lines(trace) >= 180; }));
    press_key(listener.display(), "F4");
    for (int step = 0; step < 5; ++step) press_key(listener.display(), "F2");
    const ProcessResult ran = program.wait_at_most(60s);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::vector<double> sink = listener.heard();
    const Sound recorded = read_wav(wav);
    const std::vector<double> reference(recorded.samples.begin(), recorded.samples.end());
    const Comparison found = compare(sink, reference, kOplRate);
    ASSERT_GT(found.compared, 0u) << "the sink played nothing of the run";

    // The level the listener heard against the card's, a quarter of a second at a time.
    const size_t block = kOplRate / 4;
    std::vector<double> ratios;
    for (size_t w = block; w + block <= reference.size(); w += block) {
        const long s = static_cast<long>(w) + found.lag;
        if (s < 0 || static_cast<size_t>(s) + block > sink.size()) break;
        const std::vector<double> heard(sink.begin() + s, sink.begin() + s + static_cast<long>(block));
        const std::vector<double> card(reference.begin() + static_cast<long>(w),
                                       reference.begin() + static_cast<long>(w + block));
        ratios.push_back(rms(card) > 0 ? rms(heard) / rms(card) : 1);
    }
    ASSERT_GE(ratios.size(), 30u);
    EXPECT_NEAR(ratios.front(), 1.0, 0.05) << "full volume at first";
    EXPECT_LT(*std::min_element(ratios.begin(), ratios.end()), 0.01) << "muted for a while";
    // 50% is the cube of a half: an eighth, -18 dB.
    EXPECT_NEAR(ratios.back(), 0.125, 0.02) << "five steps down at the end";

    // The card's sound and the picture are the machine's: a headless run gives them the same.
    const std::string headless_wav = folder / "headless.wav", headless_trace = folder / "headless.jsonl";
    std::vector<std::string> headless{ZOBRAVINE_BINARY, "--headless", "--wav", headless_wav, "--trace", headless_trace};
    headless.insert(headless.end(), run.begin(), run.end());
    ASSERT_EQ(run_process(headless).status, 0);
    EXPECT_TRUE(read_file(wav) == read_file(headless_wav));
    EXPECT_TRUE(read_file(trace) == read_file(headless_trace));
}

// What a run in the window leaves: its status, its standard error and its trace's frames.
struct WindowRun {
    ProcessResult result;
    size_t frames = 0;
};

WindowRun run_in_window(const std::vector<std::string>& options, const std::vector<std::string>& environment,
                        const std::function<void(const std::string& trace)>& meanwhile = {}) {
    TestFolder folder;
    const std::string trace = folder / "run.jsonl";
    std::vector<std::string> arguments{ZOBRAVINE_BINARY, "--trace", trace};
    arguments.insert(arguments.end(), options.begin(), options.end());
    Process program(arguments, "", environment);
    if (meanwhile) meanwhile(trace);
    WindowRun run{program.wait_at_most(60s)};
    run.frames = whole_lines(trace);
    return run;
}

struct NoDeviceCase {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> options;
};

class NoSoundTest : public ::testing::TestWithParam<NoDeviceCase> {};

TEST_P(NoSoundTest, OneLineSaysSoAndTheDemoPlaysOnInSilence) {
    const NoDeviceCase c = GetParam();
    Xvfb display;
    TestFolder folder;
    // An ALSA with nothing configured, whatever cards the machine has: its own messages about
    // that come first, as on a machine without a sound card.
    const std::string empty_config = folder / "asound.conf";
    std::ofstream(empty_config).close();
    std::vector<std::string> environment{"DISPLAY=" + display.display(), kWindowLeaksUnchecked,
                                         "ALSA_CONFIG_PATH=" + empty_config,
                                         "XDG_RUNTIME_DIR=" + folder.path().string(), "HOME=" + folder.path().string()};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    std::vector<std::string> options{"--frames", "120"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const WindowRun run = run_in_window(options, environment);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const std::vector<std::string> said = lines_of(run.result.err);
    ASSERT_EQ(said.size(), 1u) << run.result.err;
    EXPECT_EQ(said[0].rfind("zobravine: no sound: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("the demo plays on in silence"), std::string::npos) << said[0];
    EXPECT_GE(run.frames, 120u) << "every frame shown";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, NoSoundTest,
    ::testing::Values(NoDeviceCase{"NoSoundServer", {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:/nonexistent/native"}, {}},
                      NoDeviceCase{"NoAlsaDevice", {"SDL_AUDIODRIVER=alsa"}, {}},
                      NoDeviceCase{"NoDeviceByThatName", {"SDL_AUDIODRIVER=dummy"}, {"--audio-device", "Nowhere"}},
                      NoDeviceCase{"NothingAtAll", {"PULSE_SERVER=unix:/nonexistent/native"}, {}}),
    [](const ::testing::TestParamInfo<NoDeviceCase>& info) { return std::string(info.param.name); });

TEST(SoundDeviceTest, TheDevicesAreListedAndOneIsChosenByItsName) {
    std::string why;
    std::optional<SoundServer> server = start_sound_server(kOplRate, 1, why);
    if (!server) GTEST_SKIP() << "no private sound server here: " << why;
    std::vector<std::string> environment = server->environment();
    environment.push_back("SDL_AUDIODRIVER=pulseaudio");
    environment.push_back(kWindowLeaksUnchecked);
    const ProcessResult listed = run_process({ZOBRAVINE_BINARY, "--list-audio-devices"}, "", environment);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    const std::vector<std::string> names = lines_of(listed.out);
    ASSERT_EQ(names.size(), 1u) << listed.out << "(the server's one sink)";

    Listener listener(*server, kOplRate, 1);
    ASSERT_TRUE(listener.started());
    const WindowRun run = run_in_window(
        {"--keys", kKeys, "--start", std::to_string(kFirstFrame), "--frames", std::to_string(kFirstFrame + 120),
         "--audio-device", names[0]},
        listener.environment());
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "");
    EXPECT_GT(rms(listener.heard()), 100.0) << "the music reached the sink by its name";

    // Without a sound system, nothing to list, and one line that says so.
    const ProcessResult none = run_process({ZOBRAVINE_BINARY, "--list-audio-devices"}, "",
                                           {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:/nonexistent/native",
                                            kWindowLeaksUnchecked});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(lines_of(none.err).size(), 1u) << none.err;
    EXPECT_EQ(none.err.rfind("zobravine: no audio devices: ", 0), 0u) << none.err;
}

TEST(SoundDeviceTest, TheServerEndingMidRunIsOneLineAndThePictureGoesOnAtItsPace) {
    std::string why;
    std::optional<SoundServer> server = start_sound_server(kOplRate, 1, why);
    if (!server) GTEST_SKIP() << "no private sound server here: " << why;
    Xvfb display;
    std::vector<std::string> environment = server->environment();
    environment.push_back("DISPLAY=" + display.display());
    environment.push_back(kWindowLeaksUnchecked);
    environment.push_back("SDL_AUDIODRIVER=pulseaudio");
    constexpr int kRunFrames = 360;  // six seconds
    const auto began = std::chrono::steady_clock::now();
    const WindowRun run = run_in_window(
        {"--keys", kKeys, "--start", std::to_string(kFirstFrame), "--frames", std::to_string(kFirstFrame + kRunFrames)},
        environment, [&](const std::string& trace) {
            wait_until([&] { return whole_lines(trace) >= 60; });
            server->kill_now();
        });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const std::vector<std::string> said = lines_of(run.result.err);
    ASSERT_EQ(said.size(), 1u) << run.result.err;
    EXPECT_EQ(said[0], "zobravine: the sound device is gone (its sound server ended?); the demo plays on in silence");
    EXPECT_EQ(run.frames, static_cast<size_t>(kRunFrames));
    // Six seconds of frames at the display's pace after the seek to the start: neither stuck
    // nor racing.
    EXPECT_GT(seconds, 5.5);
    EXPECT_LT(seconds, 15.0);
}

INSTANTIATE_TEST_SUITE_P(Sinks, SpeakerTest,
                         ::testing::Values(SinkFormat{49716, 1}, SinkFormat{48000, 2}, SinkFormat{44100, 2}),
                         format_name);

}  // namespace
