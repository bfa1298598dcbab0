// The host as a process: the data directory, recording an MP4 through ffmpeg, and the window
// under a private X server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/not_on_windows.h"
#include "close_window.h"
#include "host_support.h"
#include "test_program.h"

namespace {

namespace fs = std::filesystem;
using host_test::ProcessResult;
using host_test::run_process;

// The tests below run this small test program, not the ZOBRAVINE_BINARY that the option tests
// start. Its "where" scene reports the current directory and ends with kWhereStatus, a status that
// shows the scene was really reached.
const std::string kProgram = ZOBRAVINE_TEST_PROGRAM;

// Order is what is tested: output paths are resolved against the directory the command was given
// in, and then the data directory becomes current. Done the other way round, t.jsonl would land
// among the data.
TEST(DataDirectoryTest, DataBecomesCurrentAfterOutputPathsAreFixed) {
    TestFolder work, data;
    fs::create_directory(data.path() / "maps");
    const ProcessResult result =
        run_process({kProgram, "--headless", "--trace", "t.jsonl", "--data", data.path().string(), "where"},
                    work.path().string());
    EXPECT_EQ(result.status, test_program::kWhereStatus) << result.err;
    // canonical resolves symbolic links, as a temporary folder may be reached through one. The
    // closing newline keeps a longer path with the same beginning from matching.
    EXPECT_NE(result.out.find("cwd=" + fs::canonical(data.path()).string() + "\n"), std::string::npos) << result.out;
    // The relative trace path is the user's: it lands where the command was given.
    EXPECT_TRUE(fs::exists(work.path() / "t.jsonl"));
    EXPECT_FALSE(fs::exists(data.path() / "t.jsonl"));
}

// A "maps" folder is what marks a directory as a data set; an empty one is enough here.
TEST(DataDirectoryTest, ACurrentDirectoryWithMapsIsKept) {
    TestFolder work;
    fs::create_directory(work.path() / "maps");
    const ProcessResult result = run_process({kProgram, "--headless", "where"}, work.path().string());
    EXPECT_EQ(result.status, test_program::kWhereStatus) << result.err;
    EXPECT_NE(result.out.find("cwd=" + fs::canonical(work.path()).string() + "\n"), std::string::npos) << result.out;
}

// The working folder has no maps, so the search moves on to the data folder next to the
// executable. That folder depends on the build, hence the skip when it is absent.
TEST(DataDirectoryTest, OtherwiseTheDataSetBesideTheProgram) {
    const fs::path beside = fs::path(kProgram).parent_path() / "data";
    if (!fs::is_directory(beside / "maps")) GTEST_SKIP() << "no data set built at " << beside;
    TestFolder work;
    const ProcessResult result = run_process({kProgram, "--headless", "where"}, work.path().string());
    EXPECT_EQ(result.status, test_program::kWhereStatus) << result.err;
    EXPECT_NE(result.out.find("cwd=" + fs::canonical(beside).string() + "\n"), std::string::npos) << result.out;
}

// The option is well formed but the directory is not there, so the status is 1 and not the 2 of a
// usage error.
TEST(DataDirectoryTest, AMissingDataDirectoryIsOneLineAndStatusOne) {
    TestFolder work;
    const ProcessResult result =
        run_process({kProgram, "--headless", "--data", "no-such-dir"}, work.path().string());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(host_test::lines_of(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("no-such-dir"), std::string::npos) << result.err;
}

// Reads the time stamp of the last frame in a trace, or gives -1 for an empty one. The 10 is the
// length of the label "time_us": with its quotes and colon; atoll then stops at the first
// character after the digits.
long long last_time_us(const std::string& trace_path) {
    const auto lines = host_test::lines_of(host_test::read_file(trace_path));
    if (lines.empty()) return -1;
    const std::string& line = lines.back();
    return std::atoll(line.c_str() + line.find("\"time_us\":") + 10);
}

// The largest difference in any one of the three colour channels. For 0x102030 against 0x0C2838
// the differences are 4, 8 and 8, so the result is 8. The casts to int come before the
// subtraction, since unsigned values would wrap when b is the larger.
int channel_distance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return worst;
}

TEST(RecordTest, Mp4HasOnePictureAndOneSoundStreamOfTheRunsLengthShowingTheDrawing) {
    SKIP_ON_WINDOWS("ffmpeg records and ffprobe reads the MP4");
    TestFolder dir;
    const ProcessResult run = run_process(
        {kProgram, "--headless", "--frames", "150", "--record", dir / "r.mp4", "--trace", dir / "t.jsonl"});
    ASSERT_EQ(run.status, 0) << run.err;
    const host_test::Probed recorded = host_test::probe_mp4(dir / "r.mp4");
    EXPECT_EQ(recorded.streams, (std::vector<std::string>{"h264,video", "aac,audio"}));
    // The trace is the measure of the run's length: 150 frames at about 60 Hz are some 2.5 s, so
    // the still taken at 2.0 s below lies inside the recording.
    const double run_seconds = static_cast<double>(last_time_us(dir / "t.jsonl")) / 1e6;
    EXPECT_NEAR(recorded.seconds, run_seconds, 0.1);
    EXPECT_NEAR(recorded.video_frames, run_seconds * 60, 3) << "a picture every 1/60 s";

    // A picture from late in the run: the fixed stripes, within what H.264 changes.
    const ProcessResult still = run_process({"/usr/bin/ffmpeg", "-v", "error", "-ss", "2.0", "-i", dir / "r.mp4",
                                             "-frames:v", "1", dir / "still.png"});
    ASSERT_EQ(still.status, 0) << still.err;
    const host_test::Picture picture = host_test::read_png(dir / "still.png");
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    for (int stripe = 0; stripe < 15; ++stripe) {
        // The program draws in rows that the picture shows doubled. Twice the stripe's first row
        // is its top edge in the picture, and one more kStripeHeight is half of its doubled
        // height, so y lies in the middle, away from the edges where compression blends
        // neighbouring colours.
        const int y = 2 * (test_program::kSplitRow + stripe * test_program::kStripeHeight) + test_program::kStripeHeight;
        const uint32_t want = test_program::rgb(test_program::stripe_colour(stripe));
        for (int x : {40, 320, 600}) {
            EXPECT_LE(channel_distance(picture.at(x, y), want), 12) << "stripe " << stripe << " at " << x;
        }
    }
}

TEST(RecordTest, ARecordingFromTheStartFrameHoldsEveryFrameFromThere) {
    SKIP_ON_WINDOWS("ffmpeg records and ffprobe reads the MP4");
    // The first hand-over owes the encoder two pictures at once (frames of 59.9 Hz on a grid of
    // 60) and the sound of one frame: an encoder that waited for more sound there would stall.
    TestFolder dir;
    // Started as a Process with a bounded wait, because the stall described above would otherwise
    // hold up the whole test run.
    host_test::Process run({kProgram, "--headless", "--start", "120", "--frames", "360", "--record", dir / "r.mp4",
                            "--trace", dir / "t.jsonl"});
    const ProcessResult result = run.wait_at_most(std::chrono::seconds(60));
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = host_test::lines_of(host_test::read_file(dir / "t.jsonl"));
    // Frames 120 to 359 are traced, one line each: 360 - 120 = 240.
    ASSERT_EQ(lines.size(), 240u);
    // 240 time stamps enclose 239 intervals, hence the divisor. The last frame is shown for an
    // interval too, so the recording should last 240 of them: at 59.9 Hz about 4.007 s, or some
    // 240 pictures on the 60 Hz grid.
    const double frame_seconds = (last_time_us(dir / "t.jsonl") - std::atoll(lines[0].c_str() + lines[0].find("\"time_us\":") + 10)) / 1e6 / 239;
    const double recorded_seconds = 240 * frame_seconds;
    const host_test::Probed recorded = host_test::probe_mp4(dir / "r.mp4");
    EXPECT_NEAR(recorded.video_seconds, recorded_seconds, 0.05);
    EXPECT_NEAR(recorded.audio_seconds, recorded_seconds, 0.05);
    EXPECT_NEAR(recorded.video_frames, recorded_seconds * 60, 2);
}

// The "where" scene ends without handing over a frame, so both streams have to come from closing
// the recorder. The status must still be the program's own.
TEST(RecordTest, ARunEndingBeforeItsFirstFrameStillGivesBothStreams) {
    SKIP_ON_WINDOWS("ffmpeg records and ffprobe reads the MP4");
    TestFolder dir;
    const ProcessResult run = run_process({kProgram, "--headless", "--record", dir / "r.mp4", "where"});
    ASSERT_EQ(run.status, test_program::kWhereStatus) << run.err;
    const ProcessResult streams = run_process(
        {"/usr/bin/ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", dir / "r.mp4"});
    EXPECT_EQ(host_test::lines_of(streams.out), (std::vector<std::string>{"video", "audio"}));
}

// Googletest builds a fresh fixture for each test, so each gets an X server of its own and no
// window is left over from the one before.
class WindowTest : public ::testing::Test {
protected:
    // Must stay declared before environment, whose initializer asks it for the display name;
    // members are initialized in order of declaration.
    host_test::Xvfb x_server;
    // The X and D-Bus client libraries keep a few allocations to the end of the process on
    // purpose; under LeakSanitizer they would fail the windowed runs, so leak checks stay with
    // the in-process and headless tests.
    std::vector<std::string> environment{"DISPLAY=" + x_server.display(), "SDL_AUDIODRIVER=dummy",
                                         "ASAN_OPTIONS=detect_leaks=0"};
};

TEST_F(WindowTest, AWindowedRunPacesToTheClockAndShowsWhatAHeadlessRunShows) {
    TestFolder dir;
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult window = run_process(
        {kProgram, "--frames", "120", "--screenshot", "100:" + (dir / "w.png").string(), "--trace", dir / "w.jsonl"}, "",
        environment);
    const double wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 120 frames take about 2 s at 60 Hz. There is no upper limit, as the measured time includes
    // starting the process and a busy machine may be slower.
    ASSERT_EQ(window.status, 0) << window.err;
    // 120 frames of about 60 Hz: real time, not as fast as the host can.
    EXPECT_GE(wall_seconds, 1.5);

    const ProcessResult headless = run_process(
        {kProgram, "--headless", "--frames", "120", "--screenshot", "100:" + (dir / "h.png").string(), "--trace", dir / "h.jsonl"});
    ASSERT_EQ(headless.status, 0) << headless.err;
    const host_test::Picture shown = host_test::read_png(dir / "w.png");
    EXPECT_EQ(shown.width, 640);
    // Compared inside EXPECT_TRUE so that a difference does not print whole pictures; the same
    // goes for the traces below. Their equality means a trace may hold machine time but nothing
    // measured on the host's clock.
    EXPECT_TRUE(shown.pixels == host_test::read_png(dir / "h.png").pixels);
    EXPECT_TRUE(host_test::read_file(dir / "w.jsonl") == host_test::read_file(dir / "h.jsonl"));
}

TEST_F(WindowTest, StatsSayHowTheRunWentInOneLineAtTheEnd) {
    const ProcessResult window = run_process({kProgram, "--frames", "60", "--stats"}, "", environment);
    ASSERT_EQ(window.status, 0) << window.err;
    const std::vector<std::string> lines = host_test::lines_of(window.err);
    ASSERT_FALSE(lines.empty());
    // regex_match has to cover the whole line, so any change of wording breaks it. Dropped frames,
    // audio underruns and the time to the first frame appear for a window and are absent from the
    // headless form below.
    const std::regex shown(
        R"(zobravine: 60 frames in [0-9.]+ s \([0-9.]+ a second\), [0-9]+ dropped, [0-9]+ audio underruns; )"
        R"(CPU [0-9.]+ s \([0-9.]+% of one core\); peak memory [0-9.]+ MB; first frame on screen after [0-9]+ ms)");
    EXPECT_TRUE(std::regex_match(lines.back(), shown)) << lines.back();

    const ProcessResult headless = run_process({kProgram, "--headless", "--frames", "60", "--stats"});
    ASSERT_EQ(headless.status, 0) << headless.err;
    const std::regex counted(
        R"(zobravine: 60 frames in [0-9.]+ s \([0-9.]+ a second\); CPU [0-9.]+ s \([0-9.]+% of one core\); )"
        R"(peak memory [0-9.]+ MB)");
    EXPECT_TRUE(std::regex_match(host_test::lines_of(headless.err).back(), counted)) << headless.err;
}

TEST(WindowlessTest, NoDisplayIsOneLineAndStatusOne) {
    SKIP_ON_WINDOWS("a Windows program always has a desktop to open its window on");
    TestFolder dir;
    const ProcessResult result =
        run_process({kProgram, "--frames", "10"}, dir.path().string(), {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(result.status, 1);
    // Only our line counts: the display libraries SDL probes may have their own say.
    std::vector<std::string> ours;
    for (const std::string& line : host_test::lines_of(result.err)) {
        if (line.rfind("zobravine: ", 0) == 0) ours.push_back(line);
    }
    ASSERT_EQ(ours.size(), 1u) << result.err;
    EXPECT_NE(ours[0].find("cannot open a window"), std::string::npos) << result.err;
    // The window has to be opened before the program starts: a failure there must leave none of
    // the program's own output.
    EXPECT_EQ(result.out.find("Test program"), std::string::npos) << "the program ran";
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramAtOnce) {
    TestFolder dir;
    const std::string trace = dir / "t.jsonl";
    auto frames_shown = [&] { return host_test::whole_lines(trace); };
    host_test::Process window({kProgram, "--trace", trace}, "", environment);
    // Twenty traced frames show that the window is up and the program is running before the close
    // is sent. No --frames limit is given.
    ASSERT_TRUE(host_test::wait_until([&] { return frames_shown() >= 20; }));
    host_test::close_window(x_server.display());
    // The window takes its events at every frame hand-over.
    const size_t frames_at_close = frames_shown();
    // Counted after the close was sent and before the wait, so frames shown earlier do not weigh
    // in. Ten more, about a sixth of a second, leave room for the event to arrive.
    const ProcessResult result = window.wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_LE(frames_shown(), frames_at_close + 10) << "it ran on after the close";
}

}  // namespace
