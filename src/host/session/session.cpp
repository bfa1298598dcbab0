#include "host/session/session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "host/study/overlay.h"
#include "host/outputs/png_writer.h"
#include "host/study/scene_names.h"
#include "host/system/system.h"
#include "pc/keyboard.h"

namespace host {

namespace {

using namespace std::chrono_literals;

// A seek says how it goes on standard error once it has taken this long, this often.
constexpr auto kSeekQuietFor = 1s;
constexpr auto kSeekReportEvery = 250ms;
// While seeking, the window takes its events and shows the progress this often.
constexpr auto kSeekPumpEvery = 100ms;
// While paused, the window takes its events this often.
constexpr auto kPausedPoll = 15ms;
// The monitor's picture in the 256-colour modes: what the window is most of the time.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

double seconds_since(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

}  // namespace

Session::Session(const Options& options, pc::Machine& machine) : options_(options), machine_(machine) {
    // The recorder first: headless, a missing ffmpeg then ends the run before any file is made.
    if (!options.record.empty()) {
        try {
            recorder_ = std::make_unique<Recorder>(options.record);
        } catch (const std::runtime_error& error) {
            if (options.headless) throw;
            lose_recording(error.what());
        }
    }
    if (!options.trace.empty()) trace_ = std::make_unique<TraceWriter>(options.trace);
    if (!options.wav.empty()) wav_ = std::make_unique<WavWriter>(options.wav, pc::kOplSampleRate);
    if (!options.headless) {
        window_ = std::make_unique<Window>(
            WindowSettings{options.scale, options.fullscreen, options.inspector || options.inspector_at_start});
        speaker_ = std::make_unique<AudioOutput>();
    }
    inspector_ = options.inspector || options.inspector_at_start;
    started_ = options.start == 0;
    if (!started_) {
        const Clock::time_point now = Clock::now();
        seek_ = Seek{options.start, 0, 0, now, now, std::nullopt, false};
    }
    previous_registers_ = machine.vga().register_file();
    machine.set_picture_wanted(picture_needed(0));
    machine.set_frame_listener([this](const pc::Frame& frame) { hand_over(frame); });
}

Session::~Session() { machine_.vga().scan_into(nullptr, 0, 0); }

int Session::finish(int status) {
    if (seek_ && seek_->reported) std::fputc('\n', stderr);
    if (!failure_) {
        try {
            take_audio();
            if (started_) {
                if (wav_) wav_->write(audio_);
                if (recorder_) recorder_->add_audio(audio_);
            }
        } catch (const std::exception& error) {
            failure_ = error.what();
        }
    }
    // Every output is closed, after a failure too, so that each file keeps what was written.
    auto close = [this](auto& output, auto&& how) {
        if (!output) return;
        try {
            how(*output);
        } catch (const std::exception& error) {
            if (!failure_) failure_ = error.what();
        }
        output.reset();
    };
    close(trace_, [](TraceWriter& trace) { trace.close(); });
    close(wav_, [](WavWriter& wav) { wav.close(); });
    close(recorder_, [this](Recorder& recorder) { recorder.finish(machine_.now()); });
    if (failure_) throw std::runtime_error(*failure_);
    // A file asked for and not written is a failure, however the program ended.
    bool unwritten = false;
    if (!started_) {
        std::fprintf(stderr, "zobravine: the program ended before frame %llu (--start); nothing was written\n",
                     static_cast<unsigned long long>(options_.start));
        unwritten = writes_files();
    }
    for (const Screenshot& shot : options_.screenshots) {
        if (started_ && !taken_.contains(shot.file)) {
            std::fprintf(stderr, "zobravine: frame %llu never came; %s not written\n",
                         static_cast<unsigned long long>(shot.frame), shot.file.c_str());
            unwritten = true;
        }
    }
    if (const int signal = stop_signal()) return 128 + signal;
    if (recording_lost_) return 1;
    // A program that failed by itself says more with its own status.
    return unwritten && status == 0 ? 1 : status;
}

bool Session::writes_files() const {
    return !options_.trace.empty() || !options_.wav.empty() || !options_.record.empty() ||
           !options_.screenshots.empty();
}

void Session::lose_recording(const std::string& why) {
    std::fprintf(stderr, "zobravine: %s\n", why.c_str());
    recording_lost_ = true;
}

RunStats Session::stats() const {
    RunStats stats;
    stats.frames = frames_started_;
    if (started_) {
        stats.wall_seconds = std::chrono::duration<double>(Clock::now() - started_at_).count();
        stats.cpu_seconds = process_cpu_seconds() - cpu_at_start_;
    }
    stats.peak_megabytes = process_peak_megabytes();
    if (window_) {
        stats.window = true;
        stats.dropped_frames = window_->dropped_frames();
        stats.underruns = speaker_->underruns();
    }
    if (first_shown_) stats.first_frame_seconds = std::chrono::duration<double>(*first_shown_ - process_start()).count();
    return stats;
}

bool Session::picture_needed(uint64_t frame_number) const {
    if (frame_number < options_.start) return false;
    if (window_ || trace_ || recorder_) return true;
    for (const Screenshot& shot : options_.screenshots) {
        if (shot.frame == frame_number) return true;
    }
    return false;
}

void Session::hand_over(const pc::Frame& frame) {
    // The machine is in the middle of the program here: nothing may throw through it.
    if (failure_) return;
    try {
        // The card renders every sample, heard or not, so that it sounds from --start on exactly
        // as in a run from power-on.
        take_audio();
        if (!started_ && frame.number >= options_.start) started_ = true;
        if (started_ && frames_started_++ == 0) {
            started_at_ = Clock::now();
            cpu_at_start_ = process_cpu_seconds();
        }
        if (started_) write_outputs(frame);
        // The recording's sound begins with the samples the next frame hands over.
        if (recorder_ && frame.number + 1 == options_.start) recorder_->set_origin(frame.time);

        while (next_key_ < options_.keys.size() && options_.keys[next_key_].frame <= frame.number) {
            const PcKey key = options_.keys[next_key_++].key;
            machine_.keyboard().press(key.ascii, key.scan);
        }
        if (options_.frames && frame.number + 1 >= *options_.frames) machine_.request_stop();
        if (seek_ && !seek_goes_on(frame)) {
            seek_.reset();
            if (window_) window_->untie_clock();
        }
        if (window_) {
            shown_ = frame;
            in_window(shown_);
            // The next picture of the window's size is scanned out onto the window itself.
            machine_.vga().scan_into(window_->picture_memory(kPictureWidth, kPictureHeight), kPictureWidth,
                                     kPictureHeight);
        } else if (seek_) {
            report_seek(frame, false);
        }
        previous_registers_ = machine_.vga().register_file();
        machine_.set_picture_wanted(picture_needed(frame.number + 1));
        // Seen after the frame's outputs, so that they end with a whole frame.
        if (stop_signal() != 0) machine_.request_stop();
    } catch (const std::exception& error) {
        failure_ = error.what();
        machine_.request_stop();
    }
}

void Session::take_audio() {
    audio_.clear();
    machine_.take_audio(audio_);
}

void Session::write_outputs(const pc::Frame& frame) {
    if (wav_) wav_->write(audio_);
    if (trace_) trace_->write(frame, machine_.watches());
    if (recorder_) record(frame);
    for (const Screenshot& shot : options_.screenshots) {
        if (shot.frame == frame.number && frame.pixels != nullptr) {
            save_png(shot.file, frame, options_.inspector, PlaneView::Planes);
            taken_.insert(shot.file);
        }
    }
}

void Session::record(const pc::Frame& frame) {
    try {
        recorder_->add_audio(audio_);
        recorder_->add_frame(frame);
    } catch (const std::runtime_error& error) {
        // The recorder has ended and kept what it had; in the window the demo plays on.
        recorder_.reset();
        if (!window_) throw;
        lose_recording(error.what());
    }
}

void Session::save_png(const std::string& path, const pc::Frame& frame, bool with_panel, PlaneView view) {
    if (!with_panel) {
        write_png(path, frame.width, frame.height, frame.pixels);
        return;
    }
    const Image panel = draw_inspector(capture_hardware(machine_, frame, previous_registers_), view);
    const Image widened = widened_picture(frame, panel);
    write_png(path, widened.width, widened.height, widened.pixels.data());
}

std::optional<uint16_t> Session::scene_state() const {
    for (const pc::Machine::Watch& watch : machine_.watches()) {
        if (watch.name == "scene_state") return *static_cast<const uint16_t*>(watch.value);
    }
    return std::nullopt;
}

// ---- Seeking

void Session::begin_scene_seek(const pc::Frame& frame) {
    const std::optional<uint16_t> state = scene_state();
    if (!state) {
        std::fputs("zobravine: F8 seeks by the demo's scene_state, which this program does not have\n", stderr);
        return;
    }
    const Clock::time_point now = Clock::now();
    seek_ = Seek{std::nullopt, *state, frame.number, now, now, std::nullopt, false};
    if (speaker_) speaker_->stop();
}

bool Session::seek_goes_on(const pc::Frame& frame) {
    bool done = false;
    if (seek_->to_frame) {
        done = frame.number >= *seek_->to_frame;
    } else {
        // A loader seldom presents a frame of its own, so the next scene begins at the first
        // frame that belongs to it, its loader's or its runner's.
        const int part = sequence_part(scene_state().value_or(0));
        done = part >= 0 && part != sequence_part(seek_->from_state);
        if (!done && frame.number - seek_->from_frame >= kSceneSeekLimit) {
            if (seek_->reported) std::fputc('\n', stderr);
            std::fprintf(stderr, "zobravine: no new scene in %llu frames; the seek stops at frame %llu\n",
                         static_cast<unsigned long long>(kSceneSeekLimit), static_cast<unsigned long long>(frame.number));
            return false;
        }
    }
    if (done) report_seek(frame, true);
    return !done;
}

std::string Session::seek_text(const pc::Frame& frame) const {
    if (seek_->to_frame) {
        return "seeking to frame " + std::to_string(*seek_->to_frame) + ": " + std::to_string(frame.number) + " (" +
               std::to_string(frame.number * 100 / *seek_->to_frame) + "%)";
    }
    return "seeking to the next scene: frame " + std::to_string(frame.number);
}

void Session::report_seek(const pc::Frame& frame, bool done) {
    const Clock::time_point now = Clock::now();
    if (now - seek_->began < kSeekQuietFor) return;
    if (done) {
        if (!seek_->reported) return;
        const double seconds = seconds_since(seek_->began);
        std::fprintf(stderr, "\rzobravine: seeking to frame %llu: done, %llu frames in %.1f s (%.0f frames/s)\n",
                     static_cast<unsigned long long>(frame.number),
                     static_cast<unsigned long long>(frame.number - seek_->from_frame), seconds,
                     static_cast<double>(frame.number - seek_->from_frame) / seconds);
        seek_->reported = false;
        return;
    }
    if (seek_->reported && now - seek_->last_report < kSeekReportEvery) return;
    std::fprintf(stderr, "\rzobravine: %s   ", seek_text(frame).c_str());
    std::fflush(stderr);
    seek_->reported = true;
    seek_->last_report = now;
}

// ---- The window

void Session::in_window(const pc::Frame& frame) {
    if (seek_) {
        while_seeking(frame);
        return;
    }
    speaker_->play(audio_);
    present(frame);
    if (!take_input(frame)) return;
    if (paused_ && !seek_) hold_paused(frame);
    if (!seek_) window_->pace(frame.time);
}

void Session::while_seeking(const pc::Frame& frame) {
    report_seek(frame, false);
    // Shown and asked for events only now and then: the seek runs as fast as the host can.
    const Clock::time_point now = Clock::now();
    if (seek_->last_pump && now - *seek_->last_pump < kSeekPumpEvery) return;
    seek_->last_pump = now;
    present(frame);
    const WindowInput input = window_->pump();
    if (input.closed) {
        machine_.request_stop();
        return;
    }
    if (input.resized || !input.host_keys.empty()) hold_pixels();
    for (const PcKey key : input.pc_keys) machine_.keyboard().press(key.ascii, key.scan);
    // Any host key stops a scene seek where it is, Pause pausing there; a --start seek runs to
    // its frame.
    if (input.host_keys.empty() || seek_->to_frame) return;
    for (const HostKey key : input.host_keys) {
        if (key == HostKey::Pause) paused_ = true;
    }
    if (seek_->reported) std::fputc('\n', stderr);
    seek_.reset();
    window_->untie_clock();
    if (paused_) hold_paused(frame);
}

void Session::hold_pixels() {
    if (shown_.pixels == nullptr || shown_.pixels != window_->picture_memory_given()) return;
    held_pixels_.assign(shown_.pixels, shown_.pixels + static_cast<size_t>(shown_.width) * shown_.height);
    shown_.pixels = held_pixels_.data();
}

bool Session::take_input(const pc::Frame& frame) {
    const WindowInput input = window_->pump();
    if (input.closed) {
        machine_.request_stop();
        return false;
    }
    if (input.resized || !input.host_keys.empty() || paused_) hold_pixels();
    for (const PcKey key : input.pc_keys) machine_.keyboard().press(key.ascii, key.scan);
    for (const HostKey key : input.host_keys) on_host_key(key, frame);
    return true;
}

void Session::on_host_key(HostKey key, const pc::Frame& frame) {
    switch (key) {
    case HostKey::Help: help_ = !help_; break;
    case HostKey::Pause:
        paused_ = !paused_;
        if (!paused_) window_->untie_clock();
        break;
    case HostKey::Step:
        // Running, it pauses; paused, it lets one frame through.
        if (paused_) step_ = true;
        paused_ = true;
        break;
    case HostKey::NextScene: begin_scene_seek(frame); break;
    case HostKey::Inspector:
        inspector_ = !inspector_;
        window_->set_panel(inspector_);
        break;
    case HostKey::InspectorView: view_ = view_ == PlaneView::Planes ? PlaneView::Pixels : PlaneView::Planes; break;
    case HostKey::SaveFrame: {
        if (frame.pixels == nullptr) break;
        char name[32];
        std::snprintf(name, sizeof name, "zobravine-%06llu.png", static_cast<unsigned long long>(frame.number));
        // A frame that cannot be saved is said so; the demo plays on.
        try {
            std::filesystem::create_directories(options_.save_dir);
            save_png((std::filesystem::path(options_.save_dir) / name).string(), frame, inspector_, view_);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "zobravine: frame %llu not saved: %s\n", static_cast<unsigned long long>(frame.number),
                         error.what());
            break;
        }
        std::printf("zobravine: saved frame %llu as %s\n", static_cast<unsigned long long>(frame.number),
                    (std::filesystem::path(options_.save_dir) / name).c_str());
        std::fflush(stdout);
        break;
    }
    }
}

void Session::hold_paused(const pc::Frame& frame) {
    // Virtual time stands still while the machine waits in this hand-over: the picture stays,
    // and the sound fades out and the device plays silence.
    speaker_->stop();
    present(frame);
    Clock::time_point shown = Clock::now();
    while (paused_ && !step_ && !seek_ && !machine_.stop_requested() && stop_signal() == 0) {
        sleep_until(Clock::now() + kPausedPoll);
        const bool help = help_, inspector = inspector_;
        const PlaneView view = view_;
        if (!take_input(frame)) return;
        // Shown again when something changed, and now and then for a resized or uncovered window.
        if (help != help_ || inspector != inspector_ || view != view_ || !paused_ || Clock::now() - shown > 250ms) {
            present(frame);
            shown = Clock::now();
        }
    }
    step_ = false;
    window_->untie_clock();
}

const Image* Session::panel_for(const pc::Frame& frame) {
    if (!inspector_) return nullptr;
    if (!panel_drawn_ || panel_drawn_->first != frame.number || panel_drawn_->second != view_) {
        panel_ = draw_inspector(capture_hardware(machine_, frame, previous_registers_), view_);
        panel_drawn_ = std::make_pair(frame.number, view_);
    }
    return &panel_;
}

void Session::present(const pc::Frame& frame) {
    const bool seeking_without_picture = seek_ && frame.pixels == nullptr;
    const bool drawn_over = help_ || paused_ || seek_;
    const Image* panel = seeking_without_picture ? nullptr : panel_for(frame);
    if (!drawn_over) {
        window_->show(frame.pixels, frame.width, frame.height, panel);
        if (!first_shown_ && frame.pixels != nullptr) first_shown_ = Clock::now();
        return;
    }
    // Drawn over a copy: the frame's own pixels are the machine's.
    const int width = frame.pixels ? frame.width : 640, height = frame.pixels ? frame.height : 480;
    if (screen_.width != width || screen_.height != height) screen_ = Image(width, height);
    if (frame.pixels != nullptr) {
        std::copy_n(frame.pixels, screen_.pixels.size(), screen_.pixels.begin());
    } else {
        std::fill(screen_.pixels.begin(), screen_.pixels.end(), ink::kBlack);
    }
    if (seek_) {
        std::optional<double> done;
        if (seek_->to_frame) done = static_cast<double>(frame.number) / static_cast<double>(*seek_->to_frame);
        const std::string text = seek_->to_frame ? "Seeking to frame " + std::to_string(*seek_->to_frame)
                                                 : "Seeking to the next scene";
        draw_progress(screen_, text, done);
    } else if (paused_) {
        draw_badge(screen_, "PAUSED  frame " + std::to_string(frame.number));
    }
    if (help_) draw_host_keys(screen_);
    window_->show(screen_.pixels.data(), screen_.width, screen_.height, panel);
    if (!first_shown_ && frame.pixels != nullptr) first_shown_ = Clock::now();
}

}  // namespace host
