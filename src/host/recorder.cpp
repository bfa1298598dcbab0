#include "host/recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "host/write_all.h"

extern char** environ;

namespace host {

namespace {

constexpr int kSoundInput = 3;  // the encoder's descriptor for the samples ("pipe:3")

std::vector<std::string> encoder_arguments(const std::string& path) {
    const std::string size = std::to_string(Recorder::kWidth) + "x" + std::to_string(Recorder::kHeight);
    const char* samples = std::endian::native == std::endian::little ? "s16le" : "s16be";
    // Both inputs are described in full, so that ffmpeg reads nothing ahead in one to find out
    // what it holds: that would wait for data we send only after the other's.
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostats", "-y",
            "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size", size,
            "-framerate", std::to_string(Recorder::kFramesPerSecond), "-i", "pipe:0",
            "-probesize", "32", "-analyzeduration", "0", "-f", samples, "-ar", std::to_string(pc::kOplSampleRate),
            "-ac", "1", "-i", "pipe:" + std::to_string(kSoundInput),
            "-map", "0:v", "-map", "1:a",
            "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
            "-c:a", "aac", "-b:a", "192k", "-ar", "48000",
            // Fragments of half a second, each written out whole as soon as it is complete.
            "-movflags", "+empty_moov+default_base_moof", "-frag_duration", "500000", "-flush_packets", "1",
            "-f", "mp4", path};
}

// Runs the encoder with the pictures on its standard input, the samples on kSoundInput and its
// errors into `log`; our own descriptors are close-on-exec, so it holds no other end of the pipes.
// Returns 0 or the error number.
int spawn_encoder(const std::vector<std::string>& arguments, int picture, int sound, int log, pid_t& pid) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // kSoundInput last: any of the three may be that descriptor in our process.
    posix_spawn_file_actions_adddup2(&actions, picture, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sound, kSoundInput);
    // A process group of its own: Ctrl+C in the terminal reaches only us, and we end the encoder
    // in order after the last frame.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) pid = -1;
    return error;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

uint64_t big_endian(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | at[i];
    return value;
}

}  // namespace

Recorder::Recorder(const std::string& path) : path_(path), current_(kWidth, kHeight) {
    // ffmpeg opens the file itself; find out now that it can be written, and whether it is ours
    // to remove should the encoder not start.
    int probe = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool created = probe >= 0;
    if (!created && errno == EEXIST) probe = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    close(probe);

    // A dead encoder must show up as a failed write, not kill the program.
    std::signal(SIGPIPE, SIG_IGN);
    int picture[2] = {-1, -1}, sound[2] = {-1, -1};
    log_ = memfd_create("ffmpeg-errors", MFD_CLOEXEC);
    int error = log_ >= 0 && pipe2(picture, O_CLOEXEC) == 0 && pipe2(sound, O_CLOEXEC) == 0 ? 0 : errno;
    if (error == 0) error = spawn_encoder(encoder_arguments(path), picture[0], sound[0], log_, encoder_);
    for (int end : {picture[0], sound[0]}) {
        if (end >= 0) close(end);
    }
    picture_pipe_ = picture[1];
    sound_pipe_ = sound[1];
    if (error != 0) {
        for (int descriptor : {picture_pipe_, sound_pipe_, log_}) {
            if (descriptor >= 0) close(descriptor);
        }
        if (created) unlink(path.c_str());
        if (error == ENOENT) throw std::runtime_error("cannot record " + path + ": there is no ffmpeg program on PATH");
        throw std::runtime_error("cannot record " + path + ": cannot run ffmpeg: " + std::strerror(error));
    }
}

Recorder::~Recorder() {
    if (encoder_ > 0) {
        // Nothing to keep when no picture ever came.
        if (emitted_ == 0) kill(encoder_, SIGKILL);
        if (encoder_failure(close_encoder())) keep_whole_fragments(path_);
    }
    if (log_ >= 0) close(log_);
}

int Recorder::close_encoder() {
    for (int* pipe : {&picture_pipe_, &sound_pipe_}) {
        if (*pipe >= 0) close(*pipe);
        *pipe = -1;
    }
    const int status = wait_for(encoder_);
    encoder_ = -1;
    return status;
}

std::optional<std::string> Recorder::encoder_failure(int status) const {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    if (WIFSIGNALED(status)) {
        return "ffmpeg was killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    }
    // Its first line is the cause; the ones after it follow from it.
    char text[512] = {};
    const ssize_t got = pread(log_, text, sizeof text - 1, 0);
    std::string line(text, got > 0 ? static_cast<size_t>(got) : 0);
    line = line.substr(0, line.find('\n'));
    if (!line.empty()) return "ffmpeg: " + line;
    return "ffmpeg ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

void Recorder::send(int pipe, const void* bytes, size_t size) {
    if (encoder_ < 0 || write_all(pipe, bytes, size)) return;
    // The encoder is gone: what it wrote is kept, to its last whole fragment.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(emitted_) / kFramesPerSecond);
    const std::string why = encoder_failure(close_encoder()).value_or("ffmpeg stopped taking frames");
    keep_whole_fragments(path_);
    throw std::runtime_error("the recording " + path_ + " stopped at " + seconds + " s: " + why);
}

void Recorder::emit_until(pc::Nanos time) {
    // Grid frame k is shown at k / 60 s; it is due once a later picture arrives.
    while (static_cast<__int128>(emitted_) * pc::kSecond < static_cast<__int128>(time - origin_) * kFramesPerSecond) {
        send(picture_pipe_, current_.pixels.data(), current_.pixels.size() * sizeof(uint32_t));
        ++emitted_;
    }
}

void Recorder::add_frame(const pc::Frame& frame) {
    emit_until(frame.time);
    if (frame.pixels == nullptr) return;
    // Text mode's 720 x 400 fills the same 4:3 screen as 640 x 480.
    blit_scaled(current_, 0, 0, kWidth, kHeight, frame.pixels, frame.width, frame.height);
}

void Recorder::add_audio(const std::vector<int16_t>& samples) {
    send(sound_pipe_, samples.data(), samples.size() * sizeof(int16_t));
    samples_sent_ += samples.size();
}

void Recorder::finish(pc::Nanos end) {
    if (encoder_ < 0) return;
    emit_until(std::max(end, origin_));
    if (emitted_ == 0) {
        send(picture_pipe_, current_.pixels.data(), current_.pixels.size() * sizeof(uint32_t));
        ++emitted_;
    }
    // The last picture runs up to 1/60 s past the end: the sound is made as long with silence,
    // which also keeps a run that ended before its first frame from an empty sound track (that
    // ffmpeg would leave out of the file).
    const uint64_t picture_samples = emitted_ * pc::kOplSampleRate / kFramesPerSecond;
    if (samples_sent_ < picture_samples) add_audio(std::vector<int16_t>(picture_samples - samples_sent_, 0));
    if (const std::optional<std::string> why = encoder_failure(close_encoder())) {
        keep_whole_fragments(path_);
        throw std::runtime_error("the recording " + path_ + " was not finished: " + *why);
    }
}

void keep_whole_fragments(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;
    const int file = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0) return;
    struct stat status {};
    fstat(file, &status);
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    // Top-level boxes: ftyp, moov (the header), then a moof and its mdat for each fragment.
    uint64_t at = 0, whole = 0;
    bool header = false;
    while (at + 8 <= size) {
        uint8_t head[16] = {};
        if (pread(file, head, sizeof head, static_cast<off_t>(at)) < 8) break;
        uint64_t box = big_endian(head, 4);
        if (box == 1) {
            if (at + 16 > size) break;
            box = big_endian(head + 8, 8);
        } else if (box == 0) {
            box = size - at;  // runs to the end of the file
        }
        if (box < 8 || box > size - at) break;
        at += box;
        if (std::memcmp(head + 4, "moov", 4) == 0) header = true;
        if (std::memcmp(head + 4, "moof", 4) != 0) whole = at;
    }
    if (!header) {
        close(file);
        unlink(path.c_str());
        return;
    }
    if (whole < size && ftruncate(file, static_cast<off_t>(whole)) != 0) {
        std::fprintf(stderr, "zobravine: cannot cut %s back to its whole fragments: %s\n", path.c_str(), std::strerror(errno));
    }
    close(file);
}

}  // namespace host
