// The host's system layer in a web page (emscripten). The program runs on the page's one thread:
// its waits hand the page its turn (ASYNCIFY unwinds the program's stack into the page and winds
// it back when the wait is over), and the page's script (web/page/page.js) is its other half. A
// page has no signals, starts no programs and sizes the canvas itself; what the user saves goes
// to the browser's downloads. Files and folders are files_posix.cpp's, over emscripten's file
// system in memory.
#include <emscripten.h>
#include <emscripten/heap.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "host/system/system.h"

namespace host {

namespace {

// The page's wait (Module.page.wait, a promise); without a page (node), a timer. The page may
// keep the program waiting longer: it holds it there for a capture of the canvas.
EM_ASYNC_JS(void, page_wait, (double milliseconds), {
    if (Module.page && Module.page.wait) {
        await Module.page.wait(milliseconds);
    } else {
        await new Promise((resolve) => setTimeout(resolve, milliseconds));
    }
});

// The bytes as a download named `name`: the browser saves them where it saves downloads.
EM_JS(void, page_download, (const char* name, const uint8_t* bytes, size_t size), {
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: "image/png"});
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
});

// The sound waiting for the device, for the page's scripts.
EM_JS(void, page_sound_held, (double seconds), {
    if (Module.page && Module.page.soundHeld) Module.page.soundHeld(seconds);
});

// The program's time, in the page's milliseconds: when it began, and how much of it since went
// to the page in waits.
struct Time {
    double began = emscripten_get_now();
    double given_away = 0;
};

Time& program_time() {
    static Time time;
    return time;
}

}  // namespace

// ---- Starting

// The page's console takes the program's streams as they are.
void prepare_process() {}

// ---- Stopping

// A page sends no signals: closing it ends the program with it.
void catch_stop_signals() {}
int stop_signal() { return 0; }

// ---- What this process costs

// A page tells no CPU time; the program's own thread working is what it costs, which is the
// time it has run less the time it gave to the page.
double process_cpu_seconds() {
    const Time& time = program_time();
    return (emscripten_get_now() - time.began - time.given_away) / 1000.0;
}

// The program's memory only grows, so its size now is its peak.
double process_peak_megabytes() { return static_cast<double>(emscripten_get_heap_size()) / (1024.0 * 1024.0); }

// ---- Other libraries' messages

// SDL's audio in a page prints nothing of its own.
QuietStandardError::QuietStandardError() = default;
QuietStandardError::~QuietStandardError() = default;

// ---- Waiting

void sleep_until(std::chrono::steady_clock::time_point due) {
    const auto left = std::chrono::duration<double, std::milli>(due - std::chrono::steady_clock::now()).count();
    const double before = emscripten_get_now();
    page_wait(std::max(left, 0.0));
    program_time().given_away += emscripten_get_now() - before;
}

// ---- Other programs

// A page starts no programs: the recorder says so in its one line. No Process is ever made, so
// nothing below its constructor is ever called.
struct Process::Handles {};

Process::Process(const ProcessSetup& setup) {
    throw std::system_error(std::make_error_code(std::errc::operation_not_supported),
                            "cannot run " + (setup.arguments.empty() ? std::string("nothing") : setup.arguments[0]) +
                                " in a web page");
}

Process::~Process() = default;
bool Process::write_input(const void*, size_t) { return false; }
void Process::close_input() {}
std::string Process::captured_output() const { return {}; }
std::string Process::captured_error() const { return {}; }
void Process::signal(int) {}
void Process::kill() {}
ProcessEnd Process::wait() { return {}; }
std::optional<ProcessEnd> Process::try_wait() { return ProcessEnd{}; }
long Process::id() const { return 0; }

// ---- Places

// The data set lies in the page's file system, in the folder the program starts in.
std::filesystem::path executable_directory() { return {}; }

// A page keeps no files from one visit to the next: no settings file, and no home.
std::filesystem::path user_configuration_folder() { return {}; }

std::filesystem::path user_home_folder() { return {}; }

// The browser draws WebGL with what it has.
bool graphics_device_at_hand() { return true; }

bool threads_at_hand() { return false; }

// ---- The window and the user

bool window_sized_by_program() { return false; }

void tell_sound_held(double seconds) { page_sound_held(seconds); }

void hand_to_user(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) return;
    page_download(path.filename().string().c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // It lives on in the downloads; the page's memory lets it go.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace host
