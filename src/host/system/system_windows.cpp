// The host's system layer on Windows: console control events for the stop signals, process
// handles and pipes for other programs, file handles for the files written in place, and the
// wide (UTF-16) names Windows keeps for everything.
#include "host/system/system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// PSAPI 2: the process counters from kernel32 itself, with no psapi.dll.
#define PSAPI_VERSION 2
#include <psapi.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cwctype>
#include <thread>

#include "host/system/write_fully.h"

namespace host {

namespace {

// ---- Errors: Windows' codes, told in Windows' words, compared with the portable conditions the
// host tests for (a missing program, a file that is there, a full disk).
class WindowsCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }

    std::string message(int code) const override {
        wchar_t* text = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::wstring message(text != nullptr ? text : L"", length);
        LocalFree(text);
        while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
            message.pop_back();
        }
        if (message.empty()) return "Windows error " + std::to_string(code);
        return std::filesystem::path(message).string();
    }

    std::error_condition default_error_condition(int code) const noexcept override {
        switch (code) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_DRIVE:
            case ERROR_BAD_PATHNAME: return std::errc::no_such_file_or_directory;
            case ERROR_FILE_EXISTS:
            case ERROR_ALREADY_EXISTS: return std::errc::file_exists;
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL: return std::errc::no_space_on_device;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION: return std::errc::permission_denied;
            case ERROR_BROKEN_PIPE:
            case ERROR_NO_DATA: return std::errc::broken_pipe;
            case ERROR_NOT_ENOUGH_MEMORY:
            case ERROR_OUTOFMEMORY: return std::errc::not_enough_memory;
            case ERROR_DIRECTORY: return std::errc::not_a_directory;
            case ERROR_INVALID_PARAMETER: return std::errc::invalid_argument;
            default: return {code, *this};
        }
    }
};

const WindowsCategory& windows_category() {
    static const WindowsCategory category;
    return category;
}

std::error_code last_error() { return {static_cast<int>(GetLastError()), windows_category()}; }

[[noreturn]] void fail(const std::string& what) { throw std::system_error(last_error(), what); }

std::wstring wide(const std::string& utf8) { return std::filesystem::path(utf8).wstring(); }

double seconds(FILETIME time) {
    const uint64_t ticks = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) / 1e7;  // 100 ns units
}

double megabytes(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double cpu_seconds_of(HANDLE process) {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
    return seconds(kernel) + seconds(user);
}

double peak_megabytes_of(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
    return megabytes(counters.PeakWorkingSetSize);
}

// ---- Stopping. Windows has no SIGHUP; a closed console window is the same ending, so it
// counts as the number SIGHUP has elsewhere.
constexpr int kHangUp = 1;

volatile LONG received = 0;

BOOL WINAPI note(DWORD event) {
    int signal = 0;
    switch (event) {
        case CTRL_C_EVENT: signal = SIGINT; break;
        case CTRL_BREAK_EVENT: signal = SIGBREAK; break;
        case CTRL_CLOSE_EVENT: signal = kHangUp; break;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: signal = SIGTERM; break;
        default: return FALSE;
    }
    // Good for one event: the next one takes its default course, and ends the program at once.
    if (InterlockedCompareExchange(&received, signal, 0) != 0) return FALSE;
    if (signal == kHangUp || signal == SIGTERM) {
        // The system ends the program as soon as this handler returns from these events (or
        // after five seconds): the main thread closes every output and ends the program first.
        Sleep(INFINITE);
    }
    return TRUE;
}

// Why a write call failed (Windows' calls are never cut short by a signal).
std::optional<std::error_code> write_failure() { return last_error(); }

// One WriteFile of at most a gigabyte (a DWORD counts the bytes), at `offset`, or at the end
// of what is written so far when there is none.
long long write_once(HANDLE handle, const uint8_t* at, size_t left, std::optional<uint64_t> offset) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 30));
    DWORD wrote = 0;
    OVERLAPPED place{};
    if (offset) {
        place.Offset = static_cast<DWORD>(*offset);
        place.OffsetHigh = static_cast<DWORD>(*offset >> 32);
    }
    if (!WriteFile(handle, at, chunk, &wrote, offset ? &place : nullptr)) return -1;
    return wrote;
}

// ---- Starting programs.

// The command line a program's C runtime splits back into exactly `arguments`: each argument
// in quotes when it holds a blank or a quote (or is empty), a quote inside it escaped with a
// backslash, and the backslashes before a quote (or before the closing quote) doubled.
std::wstring command_line(const std::vector<std::string>& arguments) {
    std::wstring line;
    for (const std::string& argument : arguments) {
        const std::wstring text = wide(argument);
        if (!line.empty()) line += L' ';
        if (!text.empty() && text.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += text;
            continue;
        }
        line += L'"';
        size_t backslashes = 0;
        for (wchar_t c : text) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        line.append(2 * backslashes, L'\\');
        line += L'"';
    }
    return line;
}

bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A program named without a folder is looked for beside this program, then on PATH (never in
// the current folder, as CreateProcess itself would), with ".exe" added when it has no ending.
std::filesystem::path find_program(const std::string& name) {
    std::filesystem::path program(name);
    // The program as a whole path with its drive: Wine takes a name that starts with '/' for a
    // Unix program's.
    auto with_ending = [](const std::filesystem::path& candidate) {
        std::error_code error;
        if (is_file(candidate)) return std::filesystem::absolute(candidate, error);
        if (!candidate.has_extension()) {
            std::filesystem::path exe = candidate;
            exe += ".exe";
            if (is_file(exe)) return std::filesystem::absolute(exe, error);
        }
        return std::filesystem::path();
    };
    if (program.has_parent_path()) return with_ending(program);
    std::vector<std::filesystem::path> folders{executable_directory()};
    const DWORD length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(length, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), length));
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(L';', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring folder = path.substr(start, end - start);
        folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
        if (!folder.empty()) folders.emplace_back(folder);
        start = end + 1;
    }
    for (const std::filesystem::path& folder : folders) {
        if (folder.empty()) continue;
        if (std::filesystem::path found = with_ending(folder / program); !found.empty()) return found;
    }
    return {};
}

bool same_name(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towupper(x) == std::towupper(y);
           });
}

std::wstring_view name_of(std::wstring_view setting) {
    // Entries such as "=C:=C:\folder" (each drive's current folder) keep their leading '='.
    return setting.substr(0, setting.find(L'=', 1));
}

// Ours with `extra` ("NAME=value") in place of ours of the same name (names are
// case-insensitive), as the block CreateProcess takes: sorted by name, each entry ending in a
// zero, the block in another.
std::wstring environment_block(const std::vector<std::string>& extra) {
    std::vector<std::wstring> settings;
    for (const std::string& setting : extra) settings.push_back(wide(setting));
    wchar_t* ours = GetEnvironmentStringsW();
    for (const wchar_t* entry = ours; entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring_view setting(entry);
        const bool overridden = std::any_of(settings.begin(), settings.begin() + extra.size(),
                                            [&](const std::wstring& s) { return same_name(name_of(s), name_of(setting)); });
        if (!overridden) settings.emplace_back(setting);
    }
    if (ours != nullptr) FreeEnvironmentStringsW(ours);
    std::stable_sort(settings.begin(), settings.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring_view x = name_of(a), y = name_of(b);
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](wchar_t p, wchar_t q) {
            return std::towupper(p) < std::towupper(q);
        });
    });
    std::wstring block;
    for (const std::wstring& setting : settings) {
        block += setting;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

HANDLE null_device(bool for_writing) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE handle = CreateFileW(L"NUL", for_writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherited, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) fail("cannot open the null device");
    return handle;
}

// A pipe for the program's standard input: it inherits the end it reads; the end it is written
// through is ours alone.
void make_input_pipe(HANDLE& read_end, HANDLE& write_end) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&read_end, &write_end, &inherited, 0)) fail("cannot make a pipe");
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
}

void close_handle(HANDLE& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

// What a program writes to a captured stream: a temporary file it writes through a handle of its
// own, read here through another at any time, whole. (Not a pipe: a program may leave behind
// others that hold its end, as Wine's own helpers do, and a pipe would never end.) The file goes
// when the last handle to it closes.
class Capture {
public:
    Capture() {
        wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
        if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"zob", 0, name) == 0) {
            fail("cannot keep what a program writes");
        }
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        writer_ = CreateFileW(name, GENERIC_WRITE, kShared, &inherited, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (writer_ == INVALID_HANDLE_VALUE) fail("cannot keep what a program writes");
        reader_ = CreateFileW(name, GENERIC_READ, kShared, nullptr, OPEN_EXISTING, 0, nullptr);
        if (reader_ == INVALID_HANDLE_VALUE) {
            CloseHandle(writer_);
            fail("cannot keep what a program writes");
        }
    }
    ~Capture() {
        close_handle(writer_);
        close_handle(reader_);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The handle the program inherits; ours is closed once it has it.
    HANDLE writer() const { return writer_; }
    void given() { close_handle(writer_); }

    std::string text() const {
        std::string text;
        char block[4096];
        for (;;) {
            OVERLAPPED place{};
            place.Offset = static_cast<DWORD>(text.size());
            place.OffsetHigh = static_cast<DWORD>(uint64_t(text.size()) >> 32);
            DWORD got = 0;
            if (!ReadFile(reader_, block, sizeof block, &got, &place) || got == 0) return text;
            text.append(block, got);
        }
    }

private:
    HANDLE writer_ = nullptr;
    HANDLE reader_ = nullptr;
};

}  // namespace

// ---- Starting

void prepare_process() {
    // The C runtime's text mode would write CR LF for every line feed: the console shows LF as
    // a new line by itself, and pipes and files then get the same bytes as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console program started from Explorer gets a console of its own, which only it uses;
    // started from a command prompt, it shares the prompt's. (Wine's console on a Unix terminal
    // has no window, and stays.)
    DWORD users[2];
    const HWND console = GetConsoleWindow();
    if (console != nullptr && GetConsoleProcessList(users, 2) == 1) {
        ShowWindow(console, SW_HIDE);
        FreeConsole();
    }
}

// ---- Stopping

void catch_stop_signals() { SetConsoleCtrlHandler(note, TRUE); }

int stop_signal() { return static_cast<int>(received); }

// ---- What this process costs

double process_cpu_seconds() { return cpu_seconds_of(GetCurrentProcess()); }

double process_peak_megabytes() { return peak_megabytes_of(GetCurrentProcess()); }

// The C runtime's descriptor 2, which is what SDL and the sound libraries write their
// diagnostics to, turned to the NUL device and back.
QuietStandardError::QuietStandardError() {
    std::fflush(stderr);
    saved_ = _dup(2);
    const int null = _open("NUL", _O_WRONLY | _O_NOINHERIT);
    if (saved_ >= 0 && null >= 0) _dup2(null, 2);
    if (null >= 0) _close(null);
}

QuietStandardError::~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    _dup2(saved_, 2);
    _close(saved_);
}

// ---- Waiting

void sleep_until(std::chrono::steady_clock::time_point due) {
    // Sleep() keeps to the system's timer tick (15.6 ms unless a program asks for less), too
    // coarse for a frame; a high-resolution waitable timer wakes within a fraction of a
    // millisecond. Where there is none (before Windows 10 1803), the thread sleeps as it can.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
    constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif
    static const HANDLE timer =
        CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    const auto left = due - std::chrono::steady_clock::now();
    if (left <= left.zero()) return;
    if (timer != nullptr) {
        LARGE_INTEGER relative;
        relative.QuadPart = -std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10'000'000>>>(left).count();
        if (relative.QuadPart < 0 && SetWaitableTimer(timer, &relative, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
            return;
        }
    }
    std::this_thread::sleep_until(due);
}

// ---- Other programs

struct Process::Handles {
    HANDLE process = nullptr;
    DWORD id = 0;
    bool own_group = false;
    bool killed = false;
    HANDLE input = nullptr;  // our end of its standard input
    std::unique_ptr<Capture> output, error;
    std::optional<ProcessEnd> end;

    ~Handles() {
        close_handle(input);
        close_handle(process);
    }
    ProcessEnd ended() {
        ProcessEnd result;
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        // Codes of 0xC0000000 and up are the system's: an exception ended the program.
        if (killed) {
            result.killed_by = "TerminateProcess";
        } else if (code >= 0xC0000000u) {
            char text[32];
            std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
            result.killed_by = text;
        } else {
            result.exit_status = static_cast<int>(code);
        }
        result.cpu_seconds = cpu_seconds_of(process);
        result.peak_megabytes = peak_megabytes_of(process);
        end = result;
        return result;
    }
};

Process::Process(const ProcessSetup& setup) : handles_(std::make_unique<Handles>()) {
    Handles& handles = *handles_;
    const std::filesystem::path program = setup.arguments.empty() ? std::filesystem::path() : find_program(setup.arguments[0]);
    if (program.empty()) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                "cannot run " + (setup.arguments.empty() ? std::string("nothing") : setup.arguments[0]));
    }

    // The ends the program inherits, closed here once it has them.
    // (A captured stream's handle is the capture's to close.)
    struct Given {
        Handles& handles;
        HANDLE input = nullptr, output = nullptr, error = nullptr;
        ~Given() {
            close_handle(input);
            if (handles.output) handles.output->given(); else close_handle(output);
            if (handles.error) handles.error->given(); else close_handle(error);
        }
    } given{handles};
    if (setup.input == Stream::Pipe) {
        make_input_pipe(given.input, handles.input);
    } else {
        given.input = null_device(false);
    }
    auto give = [&](Stream stream, HANDLE& end, std::unique_ptr<Capture>& capture) {
        if (stream == Stream::Capture) {
            capture = std::make_unique<Capture>();
            end = capture->writer();
        } else {
            end = null_device(true);
        }
    };
    give(setup.output, given.output, handles.output);
    give(setup.error, given.error, handles.error);

    // The program inherits these three handles and no other of ours.
    HANDLE inherited[] = {given.input, given.output, given.error};
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<uint8_t> list_bytes(list_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size) ||
        !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                   nullptr, nullptr)) {
        fail("cannot set up " + setup.arguments[0]);
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = given.input;
    startup.StartupInfo.hStdOutput = given.output;
    startup.StartupInfo.hStdError = given.error;
    startup.lpAttributeList = attributes;

    DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    // A new group takes Ctrl+C in our console for itself no more; Ctrl+Break still reaches it
    // when we send it.
    if (setup.own_group) flags |= CREATE_NEW_PROCESS_GROUP;
    // Without a console of our own (started from Explorer), a console program would open one.
    if (GetConsoleWindow() == nullptr) flags |= CREATE_NO_WINDOW;

    std::wstring line = command_line(setup.arguments);
    std::wstring environment = environment_block(setup.environment);
    const std::wstring directory = setup.directory.empty() ? std::wstring() : wide(setup.directory);
    PROCESS_INFORMATION started{};
    const BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, environment.data(),
                                   directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo, &started);
    const std::error_code error = ok ? std::error_code() : last_error();
    DeleteProcThreadAttributeList(attributes);
    if (!ok) throw std::system_error(error, "cannot run " + setup.arguments[0]);
    CloseHandle(started.hThread);
    handles.process = started.hProcess;
    handles.id = started.dwProcessId;
    handles.own_group = setup.own_group;
}

Process::~Process() {
    if (!handles_->end) {
        kill();
        wait();
    }
}

bool Process::write_input(const void* bytes, size_t size) {
    const HANDLE input = handles_->input;
    if (input == nullptr) return false;
    return !write_fully(
        bytes, size, nullptr,
        [&](const uint8_t* at, size_t left, size_t) { return write_once(input, at, left, std::nullopt); },
        write_failure);
}

void Process::close_input() { close_handle(handles_->input); }

std::string Process::captured_output() const { return handles_->output ? handles_->output->text() : std::string(); }
std::string Process::captured_error() const { return handles_->error ? handles_->error->text() : std::string(); }

void Process::signal(int number) {
    if (handles_->end) return;
    // Ctrl+Break is the console event Windows lets us send to one process group; a program that
    // is not in a group of its own, or is asked to end otherwise, is ended.
    if ((number == SIGINT || number == SIGBREAK) && handles_->own_group &&
        GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, handles_->id)) {
        return;
    }
    kill();
}

void Process::kill() {
    if (handles_->end) return;
    if (TerminateProcess(handles_->process, 1)) handles_->killed = true;
}

ProcessEnd Process::wait() {
    if (handles_->end) return *handles_->end;
    WaitForSingleObject(handles_->process, INFINITE);
    return handles_->ended();
}

std::optional<ProcessEnd> Process::try_wait() {
    if (handles_->end) return handles_->end;
    if (WaitForSingleObject(handles_->process, 0) != WAIT_OBJECT_0) return std::nullopt;
    return handles_->ended();
}

long Process::id() const { return static_cast<long>(handles_->id); }

// ---- Files

struct File::Handle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    uint64_t position = 0;  // where write() goes on
};

File::File(const std::filesystem::path& path, Mode mode) : handle_(std::make_unique<Handle>()) {
    DWORD access = GENERIC_WRITE, disposition = CREATE_ALWAYS;
    switch (mode) {
        case Mode::Replace: disposition = CREATE_ALWAYS; break;
        case Mode::Create: disposition = CREATE_NEW; break;
        case Mode::Write: disposition = OPEN_EXISTING; break;
        case Mode::Mend:
            access |= GENERIC_READ;
            disposition = OPEN_EXISTING;
            break;
    }
    // Not inherited: no program we start holds it. Others may read it while we write, as they
    // may on Linux.
    handle_->handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_->handle == INVALID_HANDLE_VALUE) fail("cannot open " + path.string());
}

File::~File() { close(); }

std::error_code File::write(const void* bytes, size_t size, size_t* written) {
    size_t done = 0;
    const std::error_code error = write_at(handle_->position, bytes, size, &done);
    handle_->position += done;
    if (written != nullptr) *written = done;
    return error;
}

std::error_code File::write_at(uint64_t offset, const void* bytes, size_t size, size_t* written) {
    const HANDLE handle = handle_->handle;
    return write_fully(
        bytes, size, written,
        [&](const uint8_t* at, size_t left, size_t done) { return write_once(handle, at, left, offset + done); },
        write_failure);
}

size_t File::read_at(uint64_t offset, void* bytes, size_t size) const {
    auto* at = static_cast<uint8_t*>(bytes);
    size_t done = 0;
    while (done < size) {
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(offset + done);
        place.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        if (!ReadFile(handle_->handle, at + done, chunk, &got, &place) || got == 0) break;
        done += got;
    }
    return done;
}

uint64_t File::size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_->handle, &size)) return 0;
    return static_cast<uint64_t>(size.QuadPart);
}

std::error_code File::cut(uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(handle_->handle, FileEndOfFileInfo, &end, sizeof end)) return last_error();
    return {};
}

std::error_code File::close() {
    const HANDLE handle = handle_->handle;
    if (handle == INVALID_HANDLE_VALUE) return {};
    handle_->handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) return last_error();
    return {};
}

// ---- Places

std::filesystem::path make_temporary_folder(const std::string& name) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    static LONG made = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char ending[32];
        std::snprintf(ending, sizeof ending, "-%lx-%lx-%llx", GetCurrentProcessId(),
                      static_cast<unsigned long>(InterlockedIncrement(&made)),
                      static_cast<unsigned long long>(GetTickCount64()));
        const std::filesystem::path folder = base / (name + ending);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) fail("cannot make a folder in " + base.string());
    }
    fail("cannot make a folder in " + base.string());
}

std::filesystem::path executable_directory() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
}

namespace {

// An environment variable of the process's as a path; empty when it is not set.
std::filesystem::path folder_named_by(const wchar_t* name) {
    const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0) return {};
    std::wstring value(length, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), length));
    return std::filesystem::path(value);
}

}  // namespace

// Windows programs keep their settings in the user's roaming application data.
std::filesystem::path user_configuration_folder() { return folder_named_by(L"APPDATA"); }

std::filesystem::path user_home_folder() { return folder_named_by(L"USERPROFILE"); }

// SDL draws on Windows through Direct3D, which every Windows has a device for (the graphics
// card's driver, or Windows' own WARP on the CPU where there is none).
bool graphics_device_at_hand() { return true; }

bool threads_at_hand() { return true; }

// ---- The window and the user

bool window_sized_by_program() { return true; }

void tell_sound_held(double) {}

// The file is where the user started the program, which is where they look for it.
void hand_to_user(const std::filesystem::path&) {}

}  // namespace host
