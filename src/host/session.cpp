#include "host/session.h"

#include <cstdio>
#include <stdexcept>

#include "host/png_writer.h"
#include "pc/keyboard.h"

namespace host {

Session::Session(const Options& options, pc::Machine& machine) : options_(options), machine_(machine) {
    if (!options.trace.empty()) trace_ = std::make_unique<TraceWriter>(options.trace);
    if (!options.wav.empty()) wav_ = std::make_unique<WavWriter>(options.wav, pc::kOplSampleRate);
    if (!options.record.empty()) recorder_ = std::make_unique<Recorder>(options.record);
    if (!options.headless) {
        window_ = std::make_unique<Window>();
        speaker_ = std::make_unique<AudioOutput>();
    }
    machine.set_picture_wanted(window_ || trace_ || recorder_ || !options.screenshots.empty());
    machine.set_frame_listener([this](const pc::Frame& frame) { hand_over(frame); });
}

void Session::finish() {
    if (!failure_) {
        try {
            take_audio();
            if (trace_) trace_->close();
            if (wav_) wav_->close();
            if (recorder_) recorder_->finish(machine_.now());
        } catch (const std::exception& error) {
            failure_ = error.what();
        }
    }
    if (failure_) throw std::runtime_error(*failure_);
    for (const Screenshot& shot : options_.screenshots) {
        if (!taken_.contains(shot.file)) {
            std::fprintf(stderr, "zobravine: frame %llu never came; %s not written\n",
                         static_cast<unsigned long long>(shot.frame), shot.file.c_str());
        }
    }
}

void Session::hand_over(const pc::Frame& frame) {
    // The machine is in the middle of the program here: nothing may throw through it.
    if (failure_) return;
    try {
        take_audio();
        if (trace_) trace_->write(frame, machine_.watches());
        if (recorder_) recorder_->add_frame(frame);
        for (const Screenshot& shot : options_.screenshots) {
            if (shot.frame == frame.number && frame.pixels != nullptr) {
                write_png(shot.file, frame.width, frame.height, frame.pixels);
                taken_.insert(shot.file);
            }
        }
        while (next_key_ < options_.keys.size() && options_.keys[next_key_].frame <= frame.number) {
            const PcKey key = options_.keys[next_key_++].key;
            machine_.keyboard().press(key.ascii, key.scan);
        }
        if (window_) {
            window_->show(frame);
            speaker_->play(audio_);
            const bool open = window_->pump([this](PcKey key) { machine_.keyboard().press(key.ascii, key.scan); });
            if (!open) machine_.request_stop();
            window_->pace(frame.time);
        }
        if (options_.frames && frame.number + 1 >= *options_.frames) machine_.request_stop();
    } catch (const std::exception& error) {
        failure_ = error.what();
        machine_.request_stop();
    }
}

void Session::take_audio() {
    audio_.clear();
    machine_.take_audio(audio_);
    if (wav_) wav_->write(audio_);
    if (recorder_) recorder_->add_audio(audio_);
}

}  // namespace host
