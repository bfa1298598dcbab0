// The host's system layer on Linux: POSIX processes, signals and descriptors, with Linux's own
// memory files (for what a program writes), /proc/self/exe and DRM device nodes. Its files and
// temporary folders are files_posix.cpp's, which the browser build shares.
#include "host/system/descriptors.h"
#include "host/system/system.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "host/system/write_fully.h"

extern char** environ;

namespace host {

using descriptors::fail;
using descriptors::write_failure;

namespace {

double seconds(timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }
double megabytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }  // ru_maxrss is in kB on Linux

volatile std::sig_atomic_t received = 0;

void note(int signal) {
    if (received == 0) received = signal;
}

std::string whole_memory_file(int descriptor) {
    std::string text;
    if (descriptor < 0) return text;
    char block[4096];
    for (;;) {
        const ssize_t got = pread(descriptor, block, sizeof block, static_cast<off_t>(text.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(block, static_cast<size_t>(got));
    }
}

}  // namespace

// ---- Starting

// A POSIX process's streams and terminal are as the program wants them.
void prepare_process() {}

// ---- Stopping

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    // The handler is good for one signal: the next one takes its default course, and kills.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int stop_signal() { return received; }

// ---- What this process costs

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double process_peak_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return megabytes(usage.ru_maxrss);
}

// ---- Waiting

QuietStandardError::QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
}

QuietStandardError::~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

void sleep_until(std::chrono::steady_clock::time_point due) { std::this_thread::sleep_until(due); }

// ---- Other programs

struct Process::Handles {
    pid_t pid = -1;   // kept after its end, which `end` holds
    int input = -1;   // our end of its standard input
    int output = -1;  // memory files it writes its standard output and error into
    int error = -1;
    std::optional<ProcessEnd> end;

    ~Handles() {
        for (int descriptor : {input, output, error}) {
            if (descriptor >= 0) ::close(descriptor);
        }
    }
    // Its end, from its wait status; with none (the wait itself failed), an end that says
    // neither how nor why.
    ProcessEnd ended(std::optional<int> wait_status, const rusage& usage) {
        ProcessEnd result;
        const int status = wait_status.value_or(0);
        if (wait_status && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
        if (wait_status && WIFSIGNALED(status)) {
            result.killed_by = "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
        }
        result.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        result.peak_megabytes = megabytes(usage.ru_maxrss);
        end = result;
        return result;
    }
};

Process::Process(const ProcessSetup& setup) : handles_(std::make_unique<Handles>()) {
    Handles& handles = *handles_;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    struct Undo {
        posix_spawn_file_actions_t& actions;
        int child_input = -1;
        ~Undo() {
            posix_spawn_file_actions_destroy(&actions);
            if (child_input >= 0) ::close(child_input);
        }
    } undo{actions};

    // Our own descriptors are all close-on-exec: the program holds only the ends given to it.
    if (setup.input == Stream::Pipe) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) fail(errno, "cannot make a pipe");
        undo.child_input = ends[0];
        handles.input = ends[1];
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        // A program that has gone must show up as a failed write, not kill us.
        std::signal(SIGPIPE, SIG_IGN);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    auto give = [&](Stream stream, int target, int& kept, const char* name) {
        if (stream == Stream::Capture) {
            kept = memfd_create(name, MFD_CLOEXEC);
            if (kept < 0) fail(errno, "cannot keep what a program writes");
            posix_spawn_file_actions_adddup2(&actions, kept, target);
        } else {
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
        }
    };
    give(setup.output, STDOUT_FILENO, handles.output, "output");
    give(setup.error, STDERR_FILENO, handles.error, "errors");
    if (!setup.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.directory.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (setup.own_group) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }

    std::vector<std::string> environment = setup.environment;
    auto overridden = [&](const char* entry) {
        const std::string_view setting(entry);
        const std::string_view name = setting.substr(0, setting.find('=') + 1);
        for (const std::string& extra : setup.environment) {
            if (extra.starts_with(name)) return true;
        }
        return false;
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!overridden(*entry)) environment.emplace_back(*entry);
    }
    std::vector<char*> argv, envp;
    for (const std::string& argument : setup.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    const int error = setup.arguments.empty()
                          ? ENOENT
                          : posix_spawnp(&handles.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        handles.pid = -1;
        fail(error, "cannot run " + (setup.arguments.empty() ? std::string("nothing") : setup.arguments[0]));
    }
}

Process::~Process() {
    if (!handles_->end) {
        kill();
        wait();
    }
}

bool Process::write_input(const void* bytes, size_t size) {
    if (handles_->input < 0) return false;
    const int input = handles_->input;
    return !write_fully(
        bytes, size, nullptr, [&](const uint8_t* at, size_t left, size_t) { return ::write(input, at, left); },
        write_failure);
}

void Process::close_input() {
    if (handles_->input >= 0) ::close(handles_->input);
    handles_->input = -1;
}

std::string Process::captured_output() const { return whole_memory_file(handles_->output); }
std::string Process::captured_error() const { return whole_memory_file(handles_->error); }

void Process::signal(int number) {
    // Once it is waited for, its number may be another's.
    if (!handles_->end) ::kill(handles_->pid, number);
}

void Process::kill() { signal(SIGKILL); }

ProcessEnd Process::wait() {
    if (handles_->end) return *handles_->end;
    int status = 0;
    rusage usage{};
    while (wait4(handles_->pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return handles_->ended(std::nullopt, usage);
    }
    return handles_->ended(status, usage);
}

std::optional<ProcessEnd> Process::try_wait() {
    if (handles_->end) return handles_->end;
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(handles_->pid, &status, WNOHANG, &usage);
    if (done == 0 || (done < 0 && errno == EINTR)) return std::nullopt;
    return handles_->ended(done < 0 ? std::nullopt : std::optional<int>(status), usage);
}

long Process::id() const { return handles_->pid; }

// ---- Places

std::filesystem::path executable_directory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path user_configuration_folder() {
    // The XDG base directories: $XDG_CONFIG_HOME, which counts only as a full path, else
    // ~/.config.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return config;
    const std::filesystem::path home = user_home_folder();
    return home.empty() ? home : home / ".config";
}

std::filesystem::path user_home_folder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    return {};
}

bool graphics_device_at_hand() {
    // A DRM render node, or the NVIDIA driver's control device.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD") && access(entry.path().c_str(), R_OK | W_OK) == 0) {
            return true;
        }
    }
    return access("/dev/nvidiactl", R_OK | W_OK) == 0;
}

bool threads_at_hand() { return true; }

// ---- The window and the user

bool window_sized_by_program() { return true; }

void tell_sound_held(double) {}

// The file is where the user started the program, which is where they look for it.
void hand_to_user(const std::filesystem::path&) {}

}  // namespace host
