// What the host's tests share: running a program as a process, reading
// back PNG and WAV files, a private X server and a private sound server.
#pragma once

#include <png.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/system/system.h"
#include "support/test_folder.h"

namespace host_test {

namespace fs = std::filesystem;

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct ProcessResult {
    int status = -1;  // exit status; -1 when killed by a signal
    std::string out;
    std::string err;
    // The kernel's accounting of the process at its end.
    double wall_seconds = 0;
    double cpu_seconds = 0;      // user and system, every thread
    double peak_megabytes = 0;   // the most it was resident at once
};

// `arguments` running with `cwd` as its directory and `extra_environment` ("NAME=value") added,
// its standard input empty, its output collected; a program without a folder in its name is
// looked for on PATH.
class Process {
public:
    Process(const std::vector<std::string>& arguments, const std::string& cwd = "",
            const std::vector<std::string>& extra_environment = {})
        : process_(setup(arguments, cwd, extra_environment)) {}

    long pid() const { return process_.id(); }
    std::string out_so_far() const { return process_.captured_output(); }
    std::string err_so_far() const { return process_.captured_error(); }
    bool ended() { return process_.try_wait().has_value(); }
    void signal(int number) { process_.signal(number); }
    // Waits for the end; the exit status is -1 when a signal killed it.
    ProcessResult wait() { return ended(process_.wait()); }
    // As wait(), but a process still running after `limit` is killed (status -1, and its
    // standard error says so).
    ProcessResult wait_at_most(std::chrono::milliseconds limit) {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        while (!process_.try_wait()) {
            if (std::chrono::steady_clock::now() > give_up) {
                process_.kill();
                ProcessResult result = ended(process_.wait());
                result.err += "(still running after the time limit)\n";
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ended(process_.wait());
    }

private:
    static host::ProcessSetup setup(const std::vector<std::string>& arguments, const std::string& cwd,
                                    const std::vector<std::string>& extra_environment) {
        host::ProcessSetup setup;
        setup.arguments = arguments;
        setup.directory = cwd;
        setup.environment = extra_environment;
        setup.output = host::Stream::Capture;
        setup.error = host::Stream::Capture;
        return setup;
    }
    ProcessResult ended(const host::ProcessEnd& end) const {
        ProcessResult result{end.exit_status.value_or(-1), process_.captured_output(), process_.captured_error()};
        result.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        result.cpu_seconds = end.cpu_seconds;
        result.peak_megabytes = end.peak_megabytes;
        return result;
    }

    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    host::Process process_;
};

// Runs `arguments` to its end (see Process).
inline ProcessResult run_process(const std::vector<std::string>& arguments, const std::string& cwd = "",
                                 const std::vector<std::string>& extra_environment = {}) {
    Process process(arguments, cwd, extra_environment);
    return process.wait();
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Picture read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("not a PNG: " + path);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) throw std::runtime_error("bad PNG: " + path);
    Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    }
    return picture;
}

// The samples of a 16-bit mono PCM WAV file with the 44-byte header the host writes.
struct Sound {
    int rate = 0;
    std::vector<int16_t> samples;
};

inline Sound read_wav(const std::string& path) {
    const std::string bytes = read_file(path);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0) {
        throw std::runtime_error("not a WAV file: " + path);
    }
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    Sound sound;
    sound.rate = static_cast<int>(u32(24));
    const uint32_t data_bytes = u32(40);
    if (u32(4) != bytes.size() - 8 || data_bytes != bytes.size() - 44) {
        throw std::runtime_error("WAV sizes do not match the file: " + path);
    }
    sound.samples.resize(data_bytes / 2);
    if (data_bytes > 0) std::memcpy(sound.samples.data(), bytes.data() + 44, data_bytes);
    return sound;
}

// What ffprobe finds in an MP4, having decoded all of it.
struct Probed {
    std::vector<std::string> streams;  // codec,type
    double seconds = 0;                // the file's duration
    double video_seconds = 0, audio_seconds = 0;
    long video_frames = 0;
};

inline Probed probe_mp4(const std::string& path) {
    const ProcessResult probed = run_process(
        {"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "format=duration:stream=codec_name,codec_type,duration,nb_read_frames", "-of", "compact=p=0", path});
    if (probed.status != 0 || !probed.err.empty()) {
        throw std::runtime_error("ffprobe could not read all of " + path + ": " + probed.err);
    }
    Probed found;
    for (const std::string& line : lines_of(probed.out)) {
        std::map<std::string, std::string> fields;
        std::string field;
        for (std::istringstream in(line); std::getline(in, field, '|');) {
            fields[field.substr(0, field.find('='))] = field.substr(field.find('=') + 1);
        }
        const double seconds = std::atof(fields["duration"].c_str());
        if (!fields.contains("codec_type")) {
            found.seconds = seconds;
        } else {
            found.streams.push_back(fields["codec_name"] + "," + fields["codec_type"]);
            if (fields["codec_type"] == "video") {
                found.video_seconds = seconds;
                found.video_frames = std::atol(fields["nb_read_frames"].c_str());
            } else {
                found.audio_seconds = seconds;
            }
        }
    }
    return found;
}

// Lines written whole so far (a line still being written is not counted).
inline size_t whole_lines(const std::string& path) {
    const std::string text = read_file(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Asks `done` every 10 ms until it holds or `limit` has passed; whether it held.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Types `key` (an X key name: "Pause", "F6", ...) into the program's window on `display`, as
// the keyboard would: the window gets the focus, then XTEST presses and releases the key.
inline void press_key(const std::string& display, const std::string& key) {
    const ProcessResult pressed = run_process(
        {"/usr/bin/xdotool", "search", "--sync", "--name", "^Zobravine$", "windowfocus", "--sync", "key", key}, "",
        {"DISPLAY=" + display});
    if (pressed.status != 0) throw std::runtime_error("xdotool could not press " + key + ": " + pressed.err);
}

#ifdef _WIN32
// The X server of the window tests. A Windows program under Wine can start a Linux one but never
// end it, so on Windows they share the private server scripts/windows starts (DISPLAY), one
// test at a time (ctest's lock on it).
class Xvfb {
public:
    Xvfb() {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') throw std::runtime_error("no DISPLAY for the window tests");
        display_ = display;
    }
    const std::string& display() const { return display_; }

private:
    std::string display_;
};
#else
// A private X server for the window tests, with one screen of `screen` ("WIDTHxHEIGHTxDEPTH");
// DISPLAY names it.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen = "1280x1024x24") : server_(setup(screen)) {
        const bool ready = wait_until(
            [&] { return server_.captured_output().find('\n') != std::string::npos || server_.try_wait(); },
            std::chrono::seconds(60));
        const std::string said = server_.captured_output();
        if (!ready || said.find('\n') == std::string::npos) throw std::runtime_error("Xvfb did not start");
        const std::string number = said.substr(0, said.find('\n'));
        display_ = ":" + number;
    }
    ~Xvfb() {
        server_.signal(SIGTERM);
        server_.wait();
    }
    const std::string& display() const { return display_; }

private:
    // The server says which display it took on its standard output once it takes clients.
    static host::ProcessSetup setup(const std::string& screen) {
        host::ProcessSetup setup;
        setup.arguments = {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
        setup.output = host::Stream::Capture;
        return setup;
    }

    host::Process server_;
    std::string display_;
};

// A window manager on a private X server, as a desktop has one: it frames, places and sizes
// the windows (openbox, with its own default settings).
class WindowManager {
public:
    explicit WindowManager(const std::string& display) : manager_(setup(display)) {
        // It manages the screen once it names itself on the root window.
        const bool ready = wait_until([&] {
            return run_process({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, "", {"DISPLAY=" + display})
                       .out.find("window id") != std::string::npos;
        });
        if (!ready) throw std::runtime_error("the window manager did not start");
    }
    ~WindowManager() {
        manager_.signal(SIGTERM);
        manager_.wait();
    }

private:
    static host::ProcessSetup setup(const std::string& display) {
        host::ProcessSetup setup;
        setup.arguments = {"/usr/bin/openbox", "--config-file", "/dev/null"};
        setup.environment = {"DISPLAY=" + display};
        return setup;
    }

    host::Process manager_;
};

// A private sound server (PulseAudio, no system daemon, a runtime folder of its own) whose only
// sink plays into nothing at the wall clock's pace, as a sound card would, at the sample rate and
// channels given; PULSE_SERVER=address() sends a program's sound there. Its monitor source
// ("sink.monitor") hears what the sink plays.
class SoundServer {
public:
    SoundServer(int rate = 48000, int channels = 2) {
        // A folder of its own with a short name: the server's socket lies in it, and a socket's
        // path has room for about a hundred characters.
        folder_ = host::make_temporary_folder("zobravine-pulse");
        fs::create_directories(folder_ / "home");
        socket_ = folder_ / "native";
        const std::vector<std::string> arguments{
            "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--log-level=error",
            "--log-target=file:" + (folder_ / "log").string(),
            "-L", "module-null-sink sink_name=sink format=s16le rate=" + std::to_string(rate) +
                      " channels=" + std::to_string(channels),
            "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string()};
        server_ = std::make_unique<Process>(arguments, "", environment());
        if (!wait_until([&] { return fs::exists(socket_); }, std::chrono::seconds(10))) {
            const std::string log = read_file((folder_ / "log").string());
            throw std::runtime_error("the sound server did not start: " + log + server_->err_so_far());
        }
        // The null sink renders in blocks as long as its clients allow, two seconds while it has
        // none, and a stream that comes while it sleeps through such a block waits out the rest
        // of it. A silent stream that asks for 10 ms keeps it running as a sound card does.
        awake_ = std::make_unique<Process>(
            std::vector<std::string>{"pacat", "--latency-msec=10", "--raw", "--format=s16le",
                                     "--rate=" + std::to_string(rate), "--channels=" + std::to_string(channels),
                                     "/dev/zero"},
            "", environment());
        const bool running = wait_until([&] {
            return run_process({"pactl", "list", "short", "sinks"}, "", environment()).out.find("RUNNING") !=
                   std::string::npos;
        }, std::chrono::seconds(10));
        if (!running) throw std::runtime_error("the sound server's sink did not start to play: " + awake_->err_so_far());
    }
    ~SoundServer() {
        awake_.reset();
        server_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;
    std::string address() const { return "unix:" + socket_.string(); }
    // What a client of this server needs in its environment.
    std::vector<std::string> environment() const {
        return {"HOME=" + (folder_ / "home").string(), "XDG_RUNTIME_DIR=" + folder_.string(),
                "PULSE_SERVER=" + address()};
    }
    // Ends the server at once, as a crash would.
    void kill_now() {
        awake_.reset();
        server_->signal(SIGKILL);
        server_->wait();
    }

private:
    fs::path folder_;
    fs::path socket_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> awake_;
};
#endif

}  // namespace host_test
