// Recordings under faults, with the program run as a user runs it: Ctrl+C or SIGTERM, ffmpeg
// missing, killed or out of disk, the window closed or left with Escape. However the run ends,
// its files hold it up to where it stopped: an MP4 that ffprobe reads and decodes without a
// complaint, whose duration is what it holds; a WAV whose header sizes are the file's; a trace
// of whole lines.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "close_window.h"
#include "host_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using host_test::ProcessResult;

const std::string kProgram = ZOBRAVINE_TEST_PROGRAM;

enum class Fault { Interrupt, Terminate, KillEncoder, FullDisk, NoEncoder, CloseWindow, Escape };

// What the MP4 holds at the end: the whole run, the run up to the fault, or there is none.
enum class Recording { Whole, Cut, None };

struct FaultCase {
    const char* name;
    bool window;
    Fault fault;
    int status;
    const char* said;  // what the one line on standard error says; null: nothing is said
    Recording recording;
};

const FaultCase kCases[] = {
    {"Interrupt", false, Fault::Interrupt, 130, nullptr, Recording::Whole},
    {"Terminate", false, Fault::Terminate, 143, nullptr, Recording::Whole},
    {"EncoderKilled", false, Fault::KillEncoder, 1, "ffmpeg was killed by signal 9", Recording::Cut},
    {"DiskFull", false, Fault::FullDisk, 1, "No space left on device", Recording::Cut},
    {"NoEncoder", false, Fault::NoEncoder, 1, "there is no ffmpeg program on PATH", Recording::None},
    {"WindowClosed", true, Fault::CloseWindow, 0, nullptr, Recording::Whole},
    {"WindowEscape", true, Fault::Escape, 0, nullptr, Recording::Whole},
    {"WindowInterrupt", true, Fault::Interrupt, 130, nullptr, Recording::Whole},
    {"WindowEncoderKilled", true, Fault::KillEncoder, 1, "ffmpeg was killed by signal 9", Recording::Cut},
    {"WindowDiskFull", true, Fault::FullDisk, 1, "No space left on device", Recording::Cut},
    {"WindowNoEncoder", true, Fault::NoEncoder, 1, "there is no ffmpeg program on PATH", Recording::None},
};

// A tmpfs of `kilobytes` at `where`, seen by this process and those it starts only: it is
// mounted in a mount namespace of the test's own.
class SmallDisk {
public:
    SmallDisk(const fs::path& where, int kilobytes) : where_(where) {
        fs::create_directory(where);
        const std::string size = "size=" + std::to_string(kilobytes) + "k";
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", where.c_str(), "tmpfs", 0, size.c_str()) != 0) {
            error_ = std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) umount2(where_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty once mounted.
    const std::string& error() const { return error_; }

private:
    fs::path where_;
    bool mounted_ = false;
    std::string error_;
};

// The process that `parent` started as `name` (its command name), or -1.
pid_t child_named(pid_t parent, const std::string& name) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = host_test::read_file(entry.path() / "stat");
        // pid (comm) state ppid ...: the name is everything between the outer parentheses.
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (stat.substr(open + 1, close - open - 1) != name) continue;
        if (std::atoi(stat.c_str() + close + 4) == parent) return std::atoi(pid.c_str());
    }
    return -1;
}

// The time of the trace's last frame, after checking that every line is a whole record and the
// frames follow one another from 0.
double traced_seconds(const std::string& path) {
    const std::string text = host_test::read_file(path);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is cut";
    const std::vector<std::string> lines = host_test::lines_of(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string start = "{\"frame\":" + std::to_string(i) + ",";
        EXPECT_TRUE(lines[i].rfind(start, 0) == 0 && lines[i].ends_with("}}")) << "line " << i << ": " << lines[i];
    }
    if (lines.empty()) return 0;
    return std::atof(lines.back().c_str() + lines.back().find("\"time_us\":") + 10) / 1e6;
}

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class RecordingFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RecordingFaultTest, TheFilesHoldTheRunUpToWhereItStopped) {
    const FaultCase& fault = GetParam();
    TestFolder dir;
    std::optional<SmallDisk> disk;
    std::string mp4 = dir / "r.mp4";
    if (fault.fault == Fault::FullDisk) {
        // Some 6 s of the test program's pictures.
        disk.emplace(dir / "disk", 256);
        if (!disk->error().empty()) {
            GTEST_SKIP() << "no small disk to fill: mounting a tmpfs needs CAP_SYS_ADMIN (" << disk->error() << ")";
        }
        mp4 = dir / "disk/r.mp4";
    }
    std::optional<host_test::Xvfb> x_server;
    std::vector<std::string> arguments{kProgram, "--frames", "6000", "--record", mp4, "--wav", dir / "s.wav",
                                       "--trace", dir / "t.jsonl"};
    std::vector<std::string> environment;
    if (fault.window) {
        x_server.emplace();
        // The X client libraries' deliberate leaks stay unchecked, as in the other window tests.
        environment = {"DISPLAY=" + x_server->display(), "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
    } else {
        arguments.insert(arguments.begin() + 1, "--headless");
    }
    if (fault.fault == Fault::NoEncoder) environment.push_back("PATH=/nonexistent");

    const std::string trace = dir / "t.jsonl";
    auto frames = [&] { return host_test::whole_lines(trace); };
    host_test::Process run(arguments, "", environment);
    const bool ends_by_itself = !fault.window && (fault.fault == Fault::FullDisk || fault.fault == Fault::NoEncoder);
    if (!ends_by_itself) {
        ASSERT_TRUE(host_test::wait_until([&] { return frames() >= 120; })) << run.err_so_far();
    }
    switch (fault.fault) {
    case Fault::Interrupt: run.signal(SIGINT); break;
    case Fault::Terminate: run.signal(SIGTERM); break;
    case Fault::KillEncoder: {
        const pid_t encoder = child_named(static_cast<pid_t>(run.pid()), "ffmpeg");
        ASSERT_GT(encoder, 0) << "no ffmpeg under the program";
        kill(encoder, SIGKILL);
        break;
    }
    case Fault::CloseWindow: host_test::close_window(x_server->display()); break;
    case Fault::Escape: host_test::press_key(x_server->display(), "Escape"); break;
    case Fault::FullDisk:
    case Fault::NoEncoder: break;
    }
    if (fault.window && fault.recording != Recording::Whole) {
        // The window says so and plays on without the recording, until it is closed.
        ASSERT_TRUE(host_test::wait_until([&] { return run.err_so_far().find(fault.said) != std::string::npos; }));
        const size_t at_fault = frames();
        ASSERT_TRUE(host_test::wait_until([&] { return frames() >= at_fault + 60; })) << "the demo did not go on";
        host_test::close_window(x_server->display());
    }
    const auto ended = std::chrono::steady_clock::now();
    const size_t frames_at_end = frames();
    const ProcessResult result = run.wait_at_most(30s);
    const double exit_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count();

    EXPECT_EQ(result.status, fault.status) << result.err;
    const std::vector<std::string> said = host_test::lines_of(result.err);
    if (fault.said == nullptr) {
        EXPECT_TRUE(said.empty()) << result.err;
    } else {
        ASSERT_EQ(said.size(), 1u) << result.err;
        EXPECT_NE(said[0].find(fault.said), std::string::npos) << said[0];
        EXPECT_NE(said[0].find(mp4), std::string::npos) << said[0];
    }
    if (!ends_by_itself) {
        EXPECT_LE(frames(), frames_at_end + 10) << "it ran on";
    }

    if (!fault.window && fault.fault == Fault::NoEncoder) {
        // Nothing ran, and no file was made.
        EXPECT_FALSE(fs::exists(mp4));
        EXPECT_FALSE(fs::exists(trace));
        EXPECT_FALSE(fs::exists(dir / "s.wav"));
        return;
    }
    const double traced = traced_seconds(trace);
    const host_test::Sound sound = host_test::read_wav(dir / "s.wav");  // throws unless its sizes are the file's
    const double sound_seconds = static_cast<double>(sound.samples.size()) / sound.rate;
    EXPECT_NEAR(sound_seconds, traced, 0.02);
    host_test::Probed recorded;
    if (fault.recording == Recording::None) {
        EXPECT_FALSE(fs::exists(mp4));
    } else {
        recorded = host_test::probe_mp4(mp4);
        EXPECT_EQ(recorded.streams, (std::vector<std::string>{"h264,video", "aac,audio"}));
        EXPECT_NEAR(recorded.video_seconds, recorded.video_frames / 60.0, 1e-6);
        EXPECT_NEAR(recorded.audio_seconds, recorded.video_seconds, 0.1);
        EXPECT_NEAR(recorded.seconds, recorded.video_seconds, 0.1);
        if (fault.recording == Recording::Whole) {
            EXPECT_NEAR(recorded.seconds, traced, 0.1);
        } else {
            EXPECT_GE(recorded.seconds, 0.5);
            EXPECT_LE(recorded.seconds, traced - (fault.window ? 0.9 : 0.0)) << "the recording stopped at the fault";
        }
    }
    // The figures of the case, for the log.
    char exit_after[64] = "";
    if (!ends_by_itself) std::snprintf(exit_after, sizeof exit_after, ", out %.2f s after the last step", exit_seconds);
    std::printf("%s: status %d%s; trace %zu frames (%.3f s), WAV %.3f s, MP4 %.3f s (%ld pictures)\n", fault.name,
                result.status, exit_after, frames(), traced, sound_seconds, recorded.seconds, recorded.video_frames);
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordingFaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
