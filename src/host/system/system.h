// What differs between the systems the host runs on, and nothing else: the signals that ask a
// run to stop, what a process has cost, starting another program (the recorder's encoder, the
// tests' runs of the program), files written in place, temporary folders, where the executable
// lies and where the user's settings go, whether a graphics device and threads are at hand,
// giving the time away while the window waits, keeping other libraries' messages off standard
// error, who sizes the window, and handing the user a file saved for them. Each system has one
// implementation file beside this header, and the build picks it: system_posix.cpp for Linux,
// system_windows.cpp for Windows, system_browser.cpp for a web page (emscripten); Linux and the
// browser keep their files and folders in files_posix.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace host {

// ---- Starting

// Readies the process before anything is written: on Windows the standard streams write text
// as it is (a line feed stays one byte, as on Linux), and a console Windows opened for this
// program alone (it was double-clicked) is closed, so that only the window shows.
void prepare_process();

// ---- Stopping

// Ctrl+C (SIGINT), SIGTERM and a closed terminal (SIGHUP) end a run as the window's close button
// does: the handler only notes the signal, the next frame hand-over sees it and stops the
// machine, and every output is closed in order on the main thread. A second signal ends the
// program at once. Takes the signals over from here on (SDL then leaves them to us).
void catch_stop_signals();
// The signal that asked for the stop, 0 while none has.
int stop_signal();

// ---- What this process costs

// Its CPU time so far (user and system, every thread), in seconds.
double process_cpu_seconds();
// Its peak resident memory so far, in MB.
double process_peak_megabytes();

// ---- Other libraries' messages

// Standard error shut for as long as this lives: the sound libraries print their own
// diagnostics there while SDL starts its audio, lists the devices or opens one (ALSA without a
// card, a sound server that cannot be reached), and the program says what matters in one line
// of its own afterwards.
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    // Standard error as it was (a page, whose console shows only the program's own lines, keeps
    // none).
    [[maybe_unused]] int saved_ = -1;
};

// ---- Waiting

// Gives the time until `due` away (the window's pacing, a pause); returns at once when it has
// passed. In a page the program runs on the page's own thread, so this is where the page draws,
// plays and takes its input: it gives the page its turn even when `due` has passed.
void sleep_until(std::chrono::steady_clock::time_point due);

// ---- Other programs

// Where one of a started program's standard streams goes.
enum class Stream {
    None,     // nothing comes in; what goes out is dropped
    Pipe,     // standard input only: what write_input() sends
    Capture,  // standard output or error only: kept, and readable while it runs and after
};

struct ProcessSetup {
    // The program first; one without a folder in its name is looked for on PATH.
    std::vector<std::string> arguments;
    std::string directory;  // where it runs; empty: where we do
    // "NAME=value" settings added to ours, each taking the place of ours of the same name.
    std::vector<std::string> environment;
    Stream input = Stream::None;
    Stream output = Stream::None;
    Stream error = Stream::None;
    // A process group of its own: Ctrl+C in our terminal reaches only us, and we end it in our
    // own order.
    bool own_group = false;
};

struct ProcessEnd {
    std::optional<int> exit_status;  // nothing when a signal ended it
    // What ended it, when it did not exit: a signal, as "signal 9 (Killed)"; on Windows an
    // exception, as "exception 0xC0000005", or "TerminateProcess". Empty when it exited.
    std::string killed_by;
    double cpu_seconds = 0;          // user and system, every thread
    double peak_megabytes = 0;       // the most it was resident at once
};

// A program we started; none of our own files is open in it.
class Process {
public:
    // Throws std::system_error when it cannot start: std::errc::no_such_file_or_directory when
    // there is no such program.
    explicit Process(const ProcessSetup& setup);
    // A process still running is killed and waited for.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Its standard input (Stream::Pipe), in full; false once it takes no more (it ended, or
    // closed its input), never a signal of ours.
    bool write_input(const void* bytes, size_t size);
    // The end of its input, for a program that reads until then.
    void close_input();
    // What it has written to a Stream::Capture so far.
    std::string captured_output() const;
    std::string captured_error() const;
    // Asks it to stop, as a terminal's Ctrl+C (SIGINT) or the end of a session (SIGTERM) does.
    void signal(int number);
    // Ends it at once.
    void kill();
    // Waits for its end; the same end again when asked once more.
    ProcessEnd wait();
    // Its end when it has ended, else nothing at once.
    std::optional<ProcessEnd> try_wait();
    // The system's number for it.
    long id() const;

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

// ---- Files

// A file the host writes as it goes (the trace, the WAV file) or mends afterwards (a cut
// recording). The programs it starts never hold it open.
class File {
public:
    enum class Mode {
        Replace,  // written from empty: made, or cut to nothing
        Create,   // made anew for writing; std::errc::file_exists when it is there
        Write,    // one that is there, written in place
        Mend,     // one that is there, read and written in place
    };

    // Throws std::system_error.
    File(const std::filesystem::path& path, Mode mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // All `size` bytes at the file's position, going on after a signal; the error when the file
    // takes no more (a full disk is std::errc::no_space_on_device). `written` counts what went
    // out either way.
    std::error_code write(const void* bytes, size_t size, size_t* written = nullptr);
    // The same at `offset`, the file's position left where it is.
    std::error_code write_at(uint64_t offset, const void* bytes, size_t size, size_t* written = nullptr);
    // Up to `size` bytes from `offset`; how many there were.
    size_t read_at(uint64_t offset, void* bytes, size_t size) const;
    uint64_t size() const;
    // Cuts the file to `size` bytes.
    std::error_code cut(uint64_t size);
    // Closes it, with the error the system only tells then (a disk's late write); after it the
    // file takes nothing.
    std::error_code close();

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// ---- Places

// A new folder under the system's temporary folder, named `name` and a unique ending; throws
// std::system_error when none can be made.
std::filesystem::path make_temporary_folder(const std::string& name);
// The folder that holds this program's executable; empty when the system does not tell.
std::filesystem::path executable_directory();
// The folder for the user's settings of every program (each keeps a folder of its own in it);
// empty when the system gives none.
std::filesystem::path user_configuration_folder();
// The user's home folder, which a path starting with "~/" starts from; empty when the system
// gives none.
std::filesystem::path user_home_folder();
// Whether this machine has a graphics device that OpenGL could draw with (else OpenGL would
// draw on the CPU).
bool graphics_device_at_hand();

// Whether the program may start threads of its own (the sound core's, headless); a page's program
// has the page's one thread.
bool threads_at_hand();

// ---- The window and the user

// How much sound waits for the sound device, in seconds, told at every frame the window plays:
// a page shows it to its scripts (the browser tests hold it to a bound); elsewhere nobody asks.
void tell_sound_held(double seconds);

// Whether the program sizes its window itself (on a desktop); a page's canvas is sized by the
// page, and the program fits its picture into what it is given.
bool window_sized_by_program();
// A file just saved for the user (F12's frame) in the folder the program was started in; a page
// moves it out of its file system into the browser's downloads.
void hand_to_user(const std::filesystem::path& path);

}  // namespace host
