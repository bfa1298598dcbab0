#include "host/host.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "host/png_writer.h"
#include "host/recorder.h"
#include "host/trace.h"
#include "host/wav_writer.h"
#include "host/window.h"
#include "pc/keyboard.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// One run: the outputs the options ask for, fed at every frame hand-over.
class Session {
public:
    Session(const Options& options, pc::Machine& machine) : options_(options), machine_(machine) {
        if (!options.trace.empty()) trace_ = std::make_unique<TraceWriter>(options.trace);
        if (!options.wav.empty()) wav_ = std::make_unique<WavWriter>(options.wav, pc::kOplSampleRate);
        if (!options.record.empty()) recorder_ = std::make_unique<Recorder>(options.record);
        if (!options.headless) window_ = std::make_unique<Window>();
        machine.set_picture_wanted(window_ || trace_ || recorder_ || !options.screenshots.empty());
        machine.set_frame_listener([this](const pc::Frame& frame) { hand_over(frame); });
    }

    // After the program has ended: the last samples, then every file closed and checked.
    void finish() {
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

private:
    void hand_over(const pc::Frame& frame) {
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
                window_->play(audio_);
                const bool open =
                    window_->pump([this](PcKey key) { machine_.keyboard().press(key.ascii, key.scan); });
                if (!open) machine_.request_stop();
                window_->pace(frame.time);
            }
            if (options_.frames && frame.number + 1 >= *options_.frames) machine_.request_stop();
        } catch (const std::exception& error) {
            failure_ = error.what();
            machine_.request_stop();
        }
    }

    void take_audio() {
        audio_.clear();
        machine_.take_audio(audio_);
        if (wav_) wav_->write(audio_);
        if (recorder_) recorder_->add_audio(audio_);
    }

    const Options& options_;
    pc::Machine& machine_;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<WavWriter> wav_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<Window> window_;
    std::vector<int16_t> audio_;
    size_t next_key_ = 0;
    std::set<std::string> taken_;
    std::optional<std::string> failure_;
};

fs::path executable_directory() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

}  // namespace

int run(const Options& options, const Program& program) {
    pc::Machine machine(options.machine);
    Session session(options, machine);
    std::vector<std::string> arguments{"zobravine"};
    if (options.scene) arguments.push_back(*options.scene);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status = machine.run([&] { return program(static_cast<int>(arguments.size()), argv.data()); });
    session.finish();
    return status;
}

void enter_data_directory(Options& options) {
    auto absolute = [](std::string& path) {
        if (!path.empty()) path = fs::absolute(path).string();
    };
    absolute(options.trace);
    absolute(options.wav);
    absolute(options.record);
    for (Screenshot& shot : options.screenshots) absolute(shot.file);

    std::error_code error;
    if (!options.data_dir.empty()) {
        fs::current_path(options.data_dir, error);
        if (error) throw std::runtime_error("cannot use data directory " + options.data_dir + ": " + error.message());
        return;
    }
    if (fs::is_directory("maps", error)) return;
    const fs::path beside = executable_directory() / "data";
    if (fs::is_directory(beside / "maps", error)) fs::current_path(beside, error);
}

int main(int argc, char** argv, const Program& program) {
    try {
        Options options = parse_options(argc, argv);
        if (options.help) {
            std::fputs(usage(), stdout);
            return 0;
        }
        enter_data_directory(options);
        return run(options, program);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "zobravine: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zobravine: %s\n", error.what());
        return 1;
    } catch (...) {
        std::fputs("zobravine: stopped by an unexpected failure\n", stderr);
        return 1;
    }
}

}  // namespace host
