#include "host/session/session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "host/study/overlay.h"
#include "host/outputs/png_writer.h"
#include "host/study/scene_names.h"
#include "host/system/system.h"
#include "pc/bios.h"
#include "pc/keyboard.h"

namespace host {

namespace {

using namespace std::chrono_literals;

// A notice stays over the picture this long.
constexpr auto kNoticeShownFor = 3s;
// A seek says how it goes on standard error once it has taken this long, this often.
constexpr auto kSeekQuietFor = 1s;
constexpr auto kSeekReportEvery = 250ms;
// While seeking, the window takes its events and shows the progress this often.
constexpr auto kSeekPumpEvery = 100ms;
// The volume's panel stays this long after the last change.
constexpr auto kVolumeShownFor = 1500ms;
// While paused, the window takes its events this often.
constexpr auto kPausedPoll = 15ms;
// The monitor's picture in the 256-colour modes: what the window is most of the time.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

double seconds_since(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

}  // namespace

Session::Session(const Options& options) : options_(options), volume_(options.audio.volume) {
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
        // A machine without a card is silent: no sound device is opened for it, so none wakes the
        // host to play silence.
        if (options.machine.adlib) speaker_ = std::make_unique<AudioOutput>(options.audio.device, volume_);
    }
    inspector_ = options.inspector || options.inspector_at_start;
    started_ = options.start == 0;
    if (!started_) {
        const Clock::time_point now = Clock::now();
        seek_ = Seek{options.start, -1, 0, now, now, std::nullopt, false};
    }
}

void Session::attach(pc::Machine& machine) {
    machine_ = &machine;
    next_key_ = 0;
    next_typed_key_ = 0;
    scene_starts_ = SceneStarts();
    if (replay_to_) {
        // The keys typed after the frame gone back to belong to a run that will not be.
        std::erase_if(typed_keys_, [&](const ScriptedKey& key) { return key.frame >= *replay_to_; });
        const Clock::time_point now = Clock::now();
        seek_ = Seek{*replay_to_, -1, 0, now, now, std::nullopt, false};
        replay_to_.reset();
        // What the program prints up to there it printed in the run gone back from.
        machine.bios().set_echo(false);
    }
    previous_registers_ = machine.vga().register_file();
    machine.set_picture_wanted(picture_needed(0));
    machine.set_frame_listener([this](const pc::Frame& frame) { hand_over(frame); });
}

void Session::detach() {
    machine_->set_frame_listener(nullptr);
    machine_->vga().scan_into(nullptr, 0, 0);
    machine_ = nullptr;
    // A frame kept for the window was the machine's.
    shown_ = {};
    panel_drawn_.reset();
}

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
    close(recorder_, [this](Recorder& recorder) { recorder.finish(machine_->now()); });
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
        stats.underruns = speaker_ ? speaker_->underruns() : 0;
    }
    if (first_shown_) stats.first_frame_seconds = std::chrono::duration<double>(*first_shown_ - process_start()).count();
    return stats;
}

bool Session::picture_needed(uint64_t frame_number) const {
    // Nothing is scanned on the way to --start or to the frame a replay goes back to.
    if (seek_ && seek_->to_frame && frame_number < *seek_->to_frame) return false;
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
            machine_->keyboard().press(key.ascii, key.scan);
        }
        while (next_typed_key_ < typed_keys_.size() && typed_keys_[next_typed_key_].frame <= frame.number) {
            const PcKey key = typed_keys_[next_typed_key_++].key;
            machine_->keyboard().press(key.ascii, key.scan);
        }
        const std::optional<uint16_t> state = watched("scene_state"), timer = watched("scene_timer");
        if (state && timer) scene_starts_.note(frame.number, *state, *timer);
        if (options_.frames && frame.number + 1 >= *options_.frames) machine_->request_stop();
        if (seek_ && !seek_goes_on(frame)) {
            seek_.reset();
            if (window_) window_->untie_clock();
            if (pause_on_arrival_) paused_ = true;
            pause_on_arrival_ = false;
            replay_what_.reset();
            machine_->bios().set_echo(true);
        }
        if (window_) {
            shown_ = frame;
            in_window(shown_);
            // The next picture of the window's size is scanned out onto the window itself.
            machine_->vga().scan_into(window_->picture_memory(kPictureWidth, kPictureHeight), kPictureWidth,
                                     kPictureHeight);
        } else if (seek_) {
            report_seek(frame, false);
        }
        previous_registers_ = machine_->vga().register_file();
        machine_->set_picture_wanted(picture_needed(frame.number + 1));
        // Seen after the frame's outputs, so that they end with a whole frame.
        if (stop_signal() != 0) machine_->request_stop();
    } catch (const std::exception& error) {
        failure_ = error.what();
        machine_->request_stop();
    }
}

void Session::take_audio() {
    audio_.clear();
    machine_->take_audio(audio_);
}

void Session::write_outputs(const pc::Frame& frame) {
    if (wav_) wav_->write(audio_);
    if (trace_) trace_->write(frame, machine_->watches());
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
    const Image panel = draw_inspector(capture_hardware(*machine_, frame, previous_registers_), view);
    const Image widened = widened_picture(frame, panel);
    write_png(path, widened.width, widened.height, widened.pixels.data());
}

std::optional<uint16_t> Session::watched(std::string_view name) const {
    for (const pc::Machine::Watch& watch : machine_->watches()) {
        if (watch.name == name) return *static_cast<const uint16_t*>(watch.value);
    }
    return std::nullopt;
}

// ---- Seeking

void Session::begin_scene_seek(const pc::Frame& frame, int to_scene) {
    if (!watched("scene_state")) {
        notify("seeking by scene needs the demo's scene_state");
        return;
    }
    const Clock::time_point now = Clock::now();
    seek_ = Seek{std::nullopt, to_scene, frame.number, now, now, std::nullopt, false};
    if (speaker_) speaker_->stop();
}

void Session::replay_to(uint64_t frame, const std::string& what) {
    if (trace_ || wav_ || recorder_) {
        notify("going back needs a run that writes no --trace, --wav or --record");
        return;
    }
    replay_to_ = frame;
    replay_what_ = what;
    if (speaker_) speaker_->stop();
    machine_->request_stop();
}

void Session::go_to_scene(const pc::Frame& frame, int scene) {
    const SceneTarget target = scene_starts_.go_to(scene);
    const std::string name = "scene " + std::to_string(scene) + " (" + std::string(kSceneNames[scene]) + ")";
    if (target.replay_to) {
        replay_to(*target.replay_to, name);
    } else {
        begin_scene_seek(frame, target.forward_to);
    }
}

void Session::notify(const std::string& text) {
    std::fprintf(stderr, "zobravine: %s\n", text.c_str());
    notice_ = std::make_pair(text, Clock::now() + kNoticeShownFor);
}

bool Session::seek_goes_on(const pc::Frame& frame) {
    bool done = false;
    if (seek_->to_frame) {
        done = frame.number >= *seek_->to_frame;
    } else {
        // At the next scene's start (F8), or the next start of the scene asked for (F5).
        const std::optional<SceneStarts::Start> start = scene_starts_.latest();
        done = start && start->frame > seek_->from_frame && (seek_->to_scene < 0 || start->scene == seek_->to_scene);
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

std::string Session::seek_goal() const {
    if (seek_->to_frame) {
        if (replay_what_) return "going back to " + *replay_what_ + " at frame " + std::to_string(*seek_->to_frame);
        return "seeking to frame " + std::to_string(*seek_->to_frame);
    }
    if (seek_->to_scene >= 0) {
        return "seeking to scene " + std::to_string(seek_->to_scene) + " (" +
               std::string(kSceneNames[seek_->to_scene]) + ")";
    }
    return "seeking to the next scene";
}

void Session::report_seek(const pc::Frame& frame, bool done) {
    const Clock::time_point now = Clock::now();
    if (now - seek_->began < kSeekQuietFor) return;
    const std::string goal = seek_goal();
    if (done) {
        if (!seek_->reported) return;
        const double seconds = seconds_since(seek_->began);
        const std::string where = seek_->to_frame ? "" : " at frame " + std::to_string(frame.number);
        std::fprintf(stderr, "\rzobravine: %s: done%s, %llu frames in %.1f s (%.0f frames/s)\n", goal.c_str(),
                     where.c_str(), static_cast<unsigned long long>(frame.number - seek_->from_frame), seconds,
                     static_cast<double>(frame.number - seek_->from_frame) / seconds);
        seek_->reported = false;
        return;
    }
    if (seek_->reported && now - seek_->last_report < kSeekReportEvery) return;
    std::string progress = ": frame " + std::to_string(frame.number);
    if (seek_->to_frame) {
        progress = ": " + std::to_string(frame.number) + " (" +
                   std::to_string(frame.number * 100 / std::max<uint64_t>(*seek_->to_frame, 1)) + "%)";
    }
    std::fprintf(stderr, "\rzobravine: %s%s   ", goal.c_str(), progress.c_str());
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
    if (speaker_) {
        speaker_->play(audio_);
        tell_sound_held(speaker_->seconds_held());
    }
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
    // No time to give away, but a page draws the progress and takes its keys only in its turn.
    sleep_until(now);
    const WindowInput input = window_->pump();
    if (input.closed) {
        machine_->request_stop();
        return;
    }
    if (input.resized || !input.host_keys.empty()) hold_pixels();
    for (const PcKey key : input.pc_keys) type_into_pc(key, frame);
    for (const HostKey key : input.host_keys) {
        if (key == HostKey::Quit) quit();
    }
    // A seek to a frame runs to it, Pause pausing it there; any other host key stops a scene
    // seek where it is, Pause pausing there.
    if (input.host_keys.empty() || machine_->stop_requested()) return;
    const bool pause = std::find(input.host_keys.begin(), input.host_keys.end(), HostKey::Pause) != input.host_keys.end();
    if (seek_->to_frame) {
        if (pause) pause_on_arrival_ = !pause_on_arrival_;
        return;
    }
    if (pause) paused_ = true;
    if (seek_->reported) std::fputc('\n', stderr);
    seek_.reset();
    window_->untie_clock();
    if (paused_) hold_paused(frame);
}

void Session::type_into_pc(PcKey key, const pc::Frame& frame) {
    if (prompt_) {
        const ScenePrompt::Outcome outcome = prompt_->type(key);
        if (outcome == ScenePrompt::Outcome::Open) return;
        const int scene = prompt_->chosen();
        prompt_.reset();
        if (outcome == ScenePrompt::Outcome::Chosen) go_to_scene(frame, scene);
        return;
    }
    machine_->keyboard().press(key.ascii, key.scan);
    typed_keys_.push_back({frame.number, key});
    next_typed_key_ = typed_keys_.size();
}

void Session::quit() {
    replay_to_.reset();
    machine_->request_stop();
}

void Session::hold_pixels() {
    if (shown_.pixels == nullptr || shown_.pixels != window_->picture_memory_given()) return;
    held_pixels_.assign(shown_.pixels, shown_.pixels + static_cast<size_t>(shown_.width) * shown_.height);
    shown_.pixels = held_pixels_.data();
}

bool Session::take_input(const pc::Frame& frame) {
    const WindowInput input = window_->pump();
    if (input.closed) {
        machine_->request_stop();
        return false;
    }
    if (input.resized || !input.host_keys.empty() || paused_) hold_pixels();
    for (const PcKey key : input.pc_keys) type_into_pc(key, frame);
    for (const HostKey key : input.host_keys) on_host_key(key, frame);
    return true;
}

void Session::on_host_key(HostKey key, const pc::Frame& frame) {
    switch (key) {
    case HostKey::Help: help_ = !help_; break;
    case HostKey::Quit: quit(); break;
    case HostKey::Pause:
        paused_ = !paused_;
        if (!paused_) window_->untie_clock();
        break;
    case HostKey::Step:
        // Running, it pauses; paused, it lets one frame through.
        if (paused_) step_ = true;
        paused_ = true;
        break;
    case HostKey::GoToScene:
        if (prompt_) {
            prompt_.reset();
        } else if (watched("scene_state")) {
            prompt_ = ScenePrompt();
        } else {
            notify("going to a scene needs the demo's scene_state");
        }
        break;
    case HostKey::PreviousScene: {
        const SceneStarts::Start start = scene_starts_.before_current();
        replay_to(start.frame, start.scene < 0 ? std::string("power-on")
                                               : "scene " + std::to_string(start.scene) + " (" +
                                                     std::string(kSceneNames[start.scene]) + ")");
        break;
    }
    case HostKey::NextScene: begin_scene_seek(frame, -1); break;
    case HostKey::Inspector:
        inspector_ = !inspector_;
        window_->set_panel(inspector_);
        break;
    case HostKey::InspectorView: view_ = view_ == PlaneView::Planes ? PlaneView::Pixels : PlaneView::Planes; break;
    case HostKey::VolumeDown:
    case HostKey::VolumeUp:
    case HostKey::Mute: {
        if (key == HostKey::VolumeDown) volume_.quieter();
        if (key == HostKey::VolumeUp) volume_.louder();
        if (key == HostKey::Mute) volume_.toggle_mute();
        volume_shown_until_ = Clock::now() + kVolumeShownFor;
        break;
    }
    case HostKey::SaveFrame: {
        if (frame.pixels == nullptr) break;
        char name[32];
        std::snprintf(name, sizeof name, "zobravine-%06llu.png", static_cast<unsigned long long>(frame.number));
        const std::filesystem::path path = std::filesystem::path(options_.save_dir) / name;
        // A frame that cannot be saved is said so; the demo plays on.
        try {
            std::filesystem::create_directories(options_.save_dir);
            save_png(path.string(), frame, inspector_, view_);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "zobravine: frame %llu not saved: %s\n", static_cast<unsigned long long>(frame.number),
                         error.what());
            break;
        }
        std::printf("zobravine: saved frame %llu as %s\n", static_cast<unsigned long long>(frame.number),
                    path.string().c_str());
        std::fflush(stdout);
        hand_to_user(path);
        break;
    }
    }
}

void Session::hold_paused(const pc::Frame& frame) {
    // Virtual time stands still while the machine waits in this hand-over: the picture stays,
    // and the sound fades out and the device plays silence.
    if (speaker_) speaker_->stop();
    present(frame);
    Clock::time_point shown = Clock::now();
    while (paused_ && !step_ && !seek_ && !machine_->stop_requested() && stop_signal() == 0) {
        sleep_until(Clock::now() + kPausedPoll);
        const bool help = help_, inspector = inspector_;
        const PlaneView view = view_;
        const std::optional<std::string> typed = prompt_ ? std::optional(prompt_->typed()) : std::nullopt;
        const auto volume_shown_until = volume_shown_until_;
        if (!take_input(frame)) return;
        const bool prompt_changed = typed != (prompt_ ? std::optional(prompt_->typed()) : std::nullopt);
        // Shown again when something changed, and now and then for a resized or uncovered window
        // (and so for a notice or the volume's panel going).
        if (help != help_ || inspector != inspector_ || view != view_ || prompt_changed ||
            volume_shown_until != volume_shown_until_ || !paused_ || Clock::now() - shown > 250ms) {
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
        panel_ = draw_inspector(capture_hardware(*machine_, frame, previous_registers_), view_);
        panel_drawn_ = std::make_pair(frame.number, view_);
    }
    return &panel_;
}

void Session::present(const pc::Frame& frame) {
    if (notice_ && Clock::now() >= notice_->second) notice_.reset();
    const bool seeking_without_picture = seek_ && frame.pixels == nullptr;
    const bool volume_shown = volume_shown_until_ && Clock::now() < *volume_shown_until_;
    const bool drawn_over = help_ || paused_ || seek_ || prompt_ || notice_ || volume_shown;
    // What is drawn over goes onto the window's surface, where the frame may lie: it is kept
    // first, for F12 and for the pause to show again.
    if (drawn_over) hold_pixels();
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
        if (seek_->to_frame) {
            done = *seek_->to_frame == 0 ? 1.0 : static_cast<double>(frame.number) / static_cast<double>(*seek_->to_frame);
        }
        std::string text = seek_goal();
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        draw_progress(screen_, text, done);
    } else if (paused_) {
        draw_badge(screen_, "PAUSED  frame " + std::to_string(frame.number) + "   Pause: go on  Ctrl+Q: quit");
    }
    if (prompt_) draw_scene_prompt(screen_, prompt_->typed());
    if (notice_) draw_notice(screen_, notice_->first);
    if (volume_shown) draw_volume(screen_, volume_.percent(), volume_.muted());
    if (help_) draw_host_keys(screen_);
    window_->show(screen_.pixels.data(), screen_.width, screen_.height, panel);
    if (!first_shown_ && frame.pixels != nullptr) first_shown_ = Clock::now();
}

}  // namespace host
