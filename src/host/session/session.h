// One run of a program: the outputs the options ask for (trace, screenshots, sound file,
// recording, the window and its sound), fed at every frame hand-over, the scripted keys typed
// in there, and the host's own keys: quit, pause, step, seek forward and back, save a frame,
// the inspector. Going back replays the program from power-on on a new machine, so a session
// outlives the machines it is attached to, one at a time.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop/audio.h"
#include "host/study/canvas.h"
#include "host/study/inspector.h"
#include "host/command_line/options.h"
#include "host/outputs/recorder.h"
#include "host/session/run_stats.h"
#include "host/session/scene_prompt.h"
#include "host/session/scene_starts.h"
#include "host/outputs/trace.h"
#include "host/outputs/wav_writer.h"
#include "host/desktop/window.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host {

class Session {
public:
    // An F8 seek that finds no new scene in this many frames (10 minutes of mode X) gives up:
    // the intro, for one, waits for a key.
    static constexpr uint64_t kSceneSeekLimit = 36'000;

    // Opens every output; throws std::runtime_error when one cannot be made.
    explicit Session(const Options& options);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Becomes the frame listener of `machine`, freshly powered on, until detach(); a replay
    // asked for on the machine before takes this one to its frame.
    void attach(pc::Machine& machine);
    // The machine scans into its own memory again: the window's stays with the session.
    void detach();
    // Whether the run that ended asked to be replayed from power-on (going back to a scene):
    // the program is then run again on a new machine, attached to this session.
    bool replay_asked() const { return replay_to_.has_value(); }
    // After the program has ended with `status`: the last samples, then every file closed and
    // checked. Returns the exit status: 128 + the signal after a stop signal, 1 after a
    // recording lost in the window (said when it happened), 1 for a file asked for and not
    // written (said here) when `status` is 0, else `status`; throws std::runtime_error with the
    // one line to show when an output failed.
    int finish(int status);
    // How the run went from its first frame at or after --start until now.
    RunStats stats() const;

private:
    using Clock = std::chrono::steady_clock;

    // Running as fast as the host can, shown, heard and paced nowhere: up to a frame (--start,
    // whose frames before it are written nowhere either, or a replay from power-on), or ahead
    // to the next scene's start (F8) or to a scene's (F5).
    struct Seek {
        std::optional<uint64_t> to_frame;  // --start, or a replay
        int to_scene = -1;                 // F5: this scene; F8: the next to begin
        uint64_t from_frame = 0;
        Clock::time_point began;
        Clock::time_point last_report;
        std::optional<Clock::time_point> last_pump;  // the window's last look at its events
        bool reported = false;  // the progress line is on standard error
    };

    void hand_over(const pc::Frame& frame);
    void take_audio();
    void write_outputs(const pc::Frame& frame);
    // A recording that fails ends a headless run (it throws); in the window, the demo plays on
    // without it, and the program's status will say it.
    void record(const pc::Frame& frame);
    void lose_recording(const std::string& why);
    // The frame as a PNG: the widened picture when the panel is wanted.
    void save_png(const std::string& path, const pc::Frame& frame, bool with_panel, PlaneView view);
    bool picture_needed(uint64_t frame_number) const;
    // Whether the options ask for any file: trace, sound, recording or screenshot.
    bool writes_files() const;

    void begin_scene_seek(const pc::Frame& frame, int to_scene);
    // F7 and F5: back to a frame already shown, by a replay from power-on; refused while a file
    // is written, which holds one run.
    void replay_to(uint64_t frame, const std::string& what);
    void go_to_scene(const pc::Frame& frame, int scene);
    // A line shown over the picture for a moment, and said on standard error.
    void notify(const std::string& text);
    // Ends the seek once `frame` is where it was going (or past the limit); true while it goes on.
    bool seek_goes_on(const pc::Frame& frame);
    void report_seek(const pc::Frame& frame, bool done);
    // Where the seek goes, for its progress: "seeking to frame 2000", "going back to ...".
    std::string seek_goal() const;

    void in_window(const pc::Frame& frame);
    // The frame's pixels, when they lie in the window's own surface, copied out before anything
    // else may happen in this hand-over (a resize makes the window a new surface and frees the
    // old one, a pause shows the frame again).
    void hold_pixels();
    void while_seeking(const pc::Frame& frame);
    // A key typed in the window: the PC's, or the scene prompt's while it is open.
    void type_into_pc(PcKey key, const pc::Frame& frame);
    // Ctrl+Q: the run ends at once, however it goes.
    void quit();
    // Handles what came in; false once the window is closed.
    bool take_input(const pc::Frame& frame);
    void on_host_key(HostKey key, const pc::Frame& frame);
    void hold_paused(const pc::Frame& frame);
    void present(const pc::Frame& frame);
    const Image* panel_for(const pc::Frame& frame);
    // A 16-bit global the program lets the host watch, by name.
    std::optional<uint16_t> watched(std::string_view name) const;

    const Options& options_;
    pc::Machine* machine_ = nullptr;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<WavWriter> wav_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<Window> window_;
    // The listener's volume, kept for the window's whole run; the speaker only where the machine
    // has a card to be heard.
    Volume volume_;
    std::unique_ptr<AudioOutput> speaker_;
    std::vector<int16_t> audio_;
    size_t next_key_ = 0;
    // The keys typed into the window, at the frames they reached the PC: a replay types them
    // again, so that it runs as the run it replays did.
    std::vector<ScriptedKey> typed_keys_;
    size_t next_typed_key_ = 0;
    SceneStarts scene_starts_;
    std::optional<uint64_t> replay_to_;
    std::optional<std::string> replay_what_;  // what the replay goes to, for its progress
    std::optional<ScenePrompt> prompt_;       // F5, while its number is typed
    std::optional<std::pair<std::string, Clock::time_point>> notice_;  // and until when it shows
    std::set<std::string> taken_;
    std::optional<std::string> failure_;
    bool recording_lost_ = false;

    bool started_ = false;  // a frame at or after --start has been handed over
    uint64_t frames_started_ = 0;
    Clock::time_point started_at_;
    double cpu_at_start_ = 0;
    std::optional<Clock::time_point> first_shown_;
    std::optional<Seek> seek_;
    bool paused_ = false;
    bool pause_on_arrival_ = false;  // Pause pressed during a seek to a frame
    bool step_ = false;  // F6: run one frame, then hold again
    bool help_ = false;
    std::optional<Clock::time_point> volume_shown_until_;  // the volume's panel is on until then
    bool inspector_ = false;
    PlaneView view_ = PlaneView::Planes;
    pc::Vga::RegisterFile previous_registers_;
    Image panel_;
    std::optional<std::pair<uint64_t, PlaneView>> panel_drawn_;  // the frame and view in panel_
    Image screen_;  // the picture with what the host draws over it
    // The frame being handed over in a window, as the window code sees it: its pixels move into
    // held_pixels_ when they must outlive the window's surface.
    pc::Frame shown_;
    std::vector<uint32_t> held_pixels_;
};

}  // namespace host
