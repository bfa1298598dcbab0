#include "host/recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace host {

namespace {

// Runs `arguments` (looked up on PATH) with its standard input from `input` (or /dev/null when
// negative) and its standard output thrown away; its errors go to our standard error. Our own
// descriptors are close-on-exec, so the child holds no end of the frame pipe but its input.
pid_t spawn(const std::vector<std::string>& arguments, int input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, input);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot run " + arguments[0] + ": " + std::strerror(error));
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Recorder::Recorder(const std::string& path) : path_(path), current_(kWidth, kHeight) {
    // The file is only written by the mux at the very end: find out now that it can be.
    if (!std::ofstream(path, std::ios::binary)) {
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "zobravine-record-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot record " + path + ": no temporary directory: " + std::strerror(errno));
    }
    work_dir_ = pattern;
    sound_ = std::make_unique<WavWriter>((work_dir_ / "sound.wav").string(), pc::kOplSampleRate);

    // A dead encoder must show up as a failed write, not kill the program.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot record " + path + ": " + std::strerror(errno));
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    try {
        encoder_ = spawn({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                          "bgr0", "-video_size", size, "-framerate", std::to_string(kFramesPerSecond), "-i",
                          "pipe:0", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt",
                          "yuv420p", (work_dir_ / "picture.mkv").string()},
                         ends[0]);
    } catch (...) {
        close(ends[0]);
        close(ends[1]);
        throw;
    }
    close(ends[0]);
    pipe_ = ends[1];
}

Recorder::~Recorder() {
    if (encoder_ > 0) end_encoder();
    sound_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(work_dir_, ignored);
}

void Recorder::write_to_encoder(const void* bytes, size_t size) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(pipe_, at, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("cannot record " + path_ + ": ffmpeg stopped taking frames");
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
}

void Recorder::emit_until(pc::Nanos time) {
    // Grid frame k is shown at k / 60 s; it is due once a later picture arrives.
    while (static_cast<__int128>(emitted_) * pc::kSecond < static_cast<__int128>(time - origin_) * kFramesPerSecond) {
        write_to_encoder(current_.pixels.data(), current_.pixels.size() * sizeof(uint32_t));
        ++emitted_;
    }
}

void Recorder::add_frame(const pc::Frame& frame) {
    emit_until(frame.time);
    if (frame.pixels == nullptr) return;
    // Text mode's 720 x 400 fills the same 4:3 screen as 640 x 480.
    blit_scaled(current_, 0, 0, kWidth, kHeight, frame.pixels, frame.width, frame.height);
}

int Recorder::end_encoder() {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
    const int status = wait_for(encoder_);
    encoder_ = -1;
    return status;
}

void Recorder::finish(pc::Nanos end) {
    emit_until(std::max(end, origin_));
    if (emitted_ == 0) {
        write_to_encoder(current_.pixels.data(), current_.pixels.size() * sizeof(uint32_t));
        ++emitted_;
    }
    // The last picture runs up to 1/60 s past the end: the sound is made as long with silence,
    // which also keeps a run that ended before its first frame from an empty sound track (that
    // ffmpeg would leave out of the file).
    const uint64_t picture_samples = emitted_ * pc::kOplSampleRate / kFramesPerSecond;
    if (sound_->samples_written() < picture_samples) {
        sound_->write(std::vector<int16_t>(picture_samples - sound_->samples_written(), 0));
    }
    sound_->close();
    if (end_encoder() != 0) throw std::runtime_error("cannot record " + path_ + ": the H.264 encoding failed");
    const pid_t mux = spawn({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i",
                             (work_dir_ / "picture.mkv").string(), "-i", (work_dir_ / "sound.wav").string(),
                             "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k",
                             "-ar", "48000", "-movflags", "+faststart", path_},
                            -1);
    if (wait_for(mux) != 0) throw std::runtime_error("cannot record " + path_ + ": muxing failed");
}

}  // namespace host
