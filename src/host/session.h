// One run of a program on a machine: the outputs the options ask for (trace, screenshots,
// sound file, recording, the window and its sound), fed at every frame hand-over, and the
// scripted keys typed in there.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/options.h"
#include "host/recorder.h"
#include "host/trace.h"
#include "host/wav_writer.h"
#include "host/window.h"
#include "pc/machine.h"

namespace host {

class Session {
public:
    // Opens every output (throws std::runtime_error when one cannot be made) and becomes the
    // machine's frame listener.
    Session(const Options& options, pc::Machine& machine);
    // After the program has ended: the last samples, then every file closed and checked;
    // throws std::runtime_error with the one line to show when an output failed.
    void finish();

private:
    void hand_over(const pc::Frame& frame);
    void take_audio();

    const Options& options_;
    pc::Machine& machine_;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<WavWriter> wav_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<AudioOutput> speaker_;
    std::vector<int16_t> audio_;
    size_t next_key_ = 0;
    std::set<std::string> taken_;
    std::optional<std::string> failure_;
};

}  // namespace host
