// The host's keys in the window, pressed through a private X server as a keyboard would: Pause
// and F6 hold and step virtual time, F12 saves what --screenshot saves, F8 and --start seek,
// F7 and F5 go back by a replay from power-on, Ctrl+Q quits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/not_on_windows.h"
#include "close_window.h"
#include "host_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using host_test::ProcessResult;
using host_test::run_process;
using host_test::whole_lines;

const std::string kProgram = ZOBRAVINE_TEST_PROGRAM;
const std::string kDemo = ZOBRAVINE_BINARY;
// Past the demo's two READ ME pages: from frame 1687 on it runs the 8086 scene.
const std::vector<std::string> kReadMeKeys{"--keys", "400:space,800:space"};

class HostKeysTest : public ::testing::Test {
protected:
    void press(const std::string& key) { host_test::press_key(x_server.display(), key); }

    host_test::Xvfb x_server;
    // As in the other window tests: the X client libraries' deliberate leaks stay unchecked.
    std::vector<std::string> environment{"DISPLAY=" + x_server.display(), "SDL_AUDIODRIVER=dummy",
                                         "ASAN_OPTIONS=detect_leaks=0"};
};

TEST_F(HostKeysTest, PauseHoldsTheFrameForASecondAndF6StepsOneFrameAtATime) {
    SKIP_ON_WINDOWS("xdotool types the keys");
    TestFolder dir;
    const std::string trace = dir / "t.jsonl";
    constexpr int kFrames = 150;
    size_t paused = 0, a_second_later = 0, one_step = 0, two_steps = 0, resumed = 0;
    host_test::Process window({kProgram, "--frames", std::to_string(kFrames), "--trace", trace, "--wav", dir / "w.wav"},
                              dir.path().string(), environment);
    host_test::wait_until([&] { return whole_lines(trace) >= 30; });
    // A key takes effect at the next frame hand-over, however busy the host: wait for the count
    // to settle (or to reach what a step gives) before holding it to a wall second.
    const auto settled = [&] {
        size_t before = whole_lines(trace);
        for (int tries = 0; tries < 50; ++tries) {
            std::this_thread::sleep_for(200ms);
            const size_t now = whole_lines(trace);
            if (now == before) return now;
            before = now;
        }
        return before;
    };
    press("Pause");
    paused = settled();
    std::this_thread::sleep_for(1s);
    a_second_later = whole_lines(trace);
    press("F6");
    host_test::wait_until([&] { return whole_lines(trace) > paused; }, 10s);
    one_step = settled();
    press("F6");
    host_test::wait_until([&] { return whole_lines(trace) > one_step; }, 10s);
    two_steps = settled();
    // The other host keys, while paused and running: the program sees none of them.
    for (const char* key : {"F1", "F9", "F10", "F12", "F1", "F9", "Pause", "F12"}) press(key);
    host_test::wait_until([&] { return whole_lines(trace) > two_steps + 5; }, 10s);
    resumed = whole_lines(trace);
    // It ends by itself at the frame limit.
    const ProcessResult run = window.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GE(paused, 30u);
    EXPECT_EQ(a_second_later, paused);
    EXPECT_EQ(one_step, paused + 1);
    EXPECT_EQ(two_steps, paused + 2);
    EXPECT_GT(resumed, two_steps + 5) << "Pause again goes on";

    // All that changed was the pace: the trace (with the program's last key read) and the
    // sound are those of a headless run.
    const ProcessResult headless = run_process(
        {kProgram, "--headless", "--frames", std::to_string(kFrames), "--trace", dir / "h.jsonl", "--wav", dir / "h.wav"});
    ASSERT_EQ(headless.status, 0);
    EXPECT_TRUE(host_test::read_file(trace) == host_test::read_file(dir / "h.jsonl"));
    EXPECT_TRUE(host_test::read_file(dir / "w.wav") == host_test::read_file(dir / "h.wav"));
}

TEST_F(HostKeysTest, F12SavesTheFrameOnScreenAsScreenshotSavesIt) {
    SKIP_ON_WINDOWS("xdotool types the keys");
    struct Case {
        bool inspector;
        bool settings_folder;  // the settings file names where F12 saves: a folder still to be made
        const char* what;
    };
    for (const Case& c : {Case{false, false, "the picture alone"}, Case{true, false, "with the inspector"},
                          Case{false, true, "into the settings' folder"}}) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        std::vector<std::string> window{kProgram};
        if (c.inspector) window.push_back("--inspector");
        std::vector<std::string> settings_environment = environment;
        fs::path folder = dir.path();
        if (c.settings_folder) {
            folder = dir / "shots/of the demo";
            fs::create_directories(dir / "config/zobravine");
            std::ofstream(dir / "config/zobravine/zobravine.conf") << "screenshots = " << folder.string() << "\n";
            settings_environment.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        }
        host_test::Process program(window, dir.path().string(), settings_environment);
        std::this_thread::sleep_for(700ms);
        press("Pause");
        press("F12");
        std::this_thread::sleep_for(300ms);
        host_test::close_window(x_server.display());
        const ProcessResult run = program.wait();
        ASSERT_EQ(run.status, 0) << run.err;
        // "zobravine: saved frame N as FOLDER/zobravine-NNNNNN.png", N in six digits in the name.
        const std::string said = "zobravine: saved frame ";
        const size_t at = run.out.find(said);
        ASSERT_NE(at, std::string::npos) << run.out;
        const std::string frame = std::to_string(std::stoul(run.out.substr(at + said.size())));
        char name[32];
        std::snprintf(name, sizeof name, "zobravine-%06lu.png", std::stoul(frame));
        const fs::path saved = folder / name;
        EXPECT_NE(run.out.find(said + frame + " as " + saved.string() + "\n"), std::string::npos) << run.out;
        ASSERT_TRUE(fs::exists(saved)) << "saved in the folder the program was started in, or the settings'";

        std::vector<std::string> headless{kProgram, "--headless", "--frames", std::to_string(std::stoul(frame) + 1),
                                          "--screenshot", frame + ":" + (dir / "h.png").string()};
        if (c.inspector) headless.push_back("--inspector");
        ASSERT_EQ(run_process(headless).status, 0);
        EXPECT_TRUE(host_test::read_file(saved.string()) == host_test::read_file(dir / "h.png"));
        EXPECT_EQ(host_test::read_png(saved.string()).width, c.inspector ? 2240 : 640);
    }
}

// The trace lines from `first` on, by frame number.
std::vector<std::string> trace_from(const std::string& path, long first) {
    std::vector<std::string> lines;
    for (const std::string& line : host_test::lines_of(host_test::read_file(path))) {
        if (std::atol(line.c_str() + line.find("\"frame\":") + 8) >= first) lines.push_back(line);
    }
    return lines;
}

TEST_F(HostKeysTest, StartOpensTheWindowAtThatFrameAsAPlainRunShowsIt) {
    TestFolder dir;
    std::vector<std::string> window{kDemo, "--start", "2000", "--frames", "2030", "--trace", dir / "w.jsonl"};
    window.insert(window.end(), kReadMeKeys.begin(), kReadMeKeys.end());
    const auto began = std::chrono::steady_clock::now();
    const ProcessResult run = run_process(window, "", environment);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_EQ(run.status, 0) << run.err;
    // 33 s of the demo before the start went by as fast as the host can.
    EXPECT_LT(wall, 15.0);

    std::vector<std::string> plain{kDemo, "--headless", "--frames", "2030", "--trace", dir / "h.jsonl"};
    plain.insert(plain.end(), kReadMeKeys.begin(), kReadMeKeys.end());
    ASSERT_EQ(run_process(plain).status, 0);
    const auto shown = host_test::lines_of(host_test::read_file(dir / "w.jsonl"));
    ASSERT_EQ(shown.size(), 30u) << "the trace begins at the start frame";
    EXPECT_EQ(shown, trace_from(dir / "h.jsonl", 2000));
}

TEST_F(HostKeysTest, F8SeeksToTheNextScenesLoaderAndGoesOnInRealTimeThere) {
    SKIP_ON_WINDOWS("xdotool types the keys");
    TestFolder dir;
    const std::string trace = dir / "t.jsonl";
    // The 8086 scene (runner state 2) has some 1000 frames to go; its close leads to the
    // perspective scene, whose loader presents nothing: its runner's first frame shows state 4.
    std::vector<std::string> window{kDemo, "--start", "1700", "--trace", trace};
    window.insert(window.end(), kReadMeKeys.begin(), kReadMeKeys.end());
    auto loader_reached = [&] { return host_test::read_file(trace).find("\"scene_state\":4") != std::string::npos; };
    bool reached = false;
    double seek_wall = 0;
    size_t frames_at_loader = 0, frames_after = 0;
    host_test::Process program(window, "", environment);
    host_test::wait_until([&] { return whole_lines(trace) >= 20; });
    const auto pressed = std::chrono::steady_clock::now();
    press("F8");
    reached = host_test::wait_until(loader_reached, 10s);
    seek_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    frames_at_loader = whole_lines(trace);
    std::this_thread::sleep_for(500ms);
    frames_after = whole_lines(trace);
    host_test::close_window(x_server.display());
    const ProcessResult run = program.wait();
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(reached);
    EXPECT_GE(frames_at_loader, 1000u);
    EXPECT_LT(seek_wall, 5.0) << "some 17 s of the scene";
    // There it plays in real time again: half a second is about 30 frames.
    EXPECT_LE(frames_after - frames_at_loader, 45u);
    // Every frame of the seek is in the trace.
    const auto lines = host_test::lines_of(host_test::read_file(trace));
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(std::atol(lines[i].c_str() + 9), static_cast<long>(1700 + i)) << lines[i];
    }
}

// Where the first scenes begin in a trace, for scenes whose loaders present nothing: the first
// frame of scene n's runner (state 2n + 2) with scene_timer 0, as its loader left it. (The
// intro's closing steps count scene_state through the runners' states too, on its own timer.)
std::vector<long> runner_starts(const std::string& trace, int scenes) {
    std::vector<long> starts(static_cast<size_t>(scenes), -1);
    for (const std::string& line : host_test::lines_of(host_test::read_file(trace))) {
        const long state = std::atol(line.c_str() + line.find("\"scene_state\":") + 14);
        const long timer = std::atol(line.c_str() + line.find("\"scene_timer\":") + 14);
        const long scene = (state - 2) / 2;
        if (state % 2 == 0 && scene >= 0 && scene < scenes && timer == 0 && starts[static_cast<size_t>(scene)] < 0) {
            starts[static_cast<size_t>(scene)] = std::atol(line.c_str() + 9);
        }
    }
    return starts;
}

TEST_F(HostKeysTest, F7AndF5GoBackToAScenesStartAsARunFromPowerOnShowsIt) {
    SKIP_ON_WINDOWS("xdotool types the keys");
    TestFolder dir;
    std::vector<std::string> plain{kDemo, "--headless", "--frames", "5600", "--trace", dir / "h.jsonl"};
    plain.insert(plain.end(), kReadMeKeys.begin(), kReadMeKeys.end());
    ASSERT_EQ(run_process(plain).status, 0);
    // The 8086, persp, land, homer and cog2d scenes.
    const std::vector<long> starts = runner_starts(dir / "h.jsonl", 5);
    ASSERT_EQ(std::count(starts.begin(), starts.end(), -1), 0);

    // In the cog2d scene (4), paused; each key goes back by a replay and arrives paused.
    std::vector<std::string> window{kDemo, "--start", std::to_string(starts[4] + 100)};
    window.insert(window.end(), kReadMeKeys.begin(), kReadMeKeys.end());
    host_test::Process program(window, dir.path().string(), environment);
    press("Pause");
    std::vector<long> saved;
    // A seek to a frame takes no key but Pause and Ctrl+Q: F12 saves once it has arrived, and
    // is pressed until it does.
    auto save_where_it_arrived = [&] {
        const std::string said = "zobravine: saved frame ";
        auto count = [&] {
            const std::string out = program.out_so_far();
            size_t found = 0;
            for (size_t at = out.find(said); at != std::string::npos; at = out.find(said, at + 1)) ++found;
            return found;
        };
        const size_t before = count();
        ASSERT_TRUE(host_test::wait_until([&] {
            press("F12");
            return host_test::wait_until([&] { return count() > before; }, 300ms);
        }, 60s)) << "no frame saved";
        const std::string out = program.out_so_far();
        saved.push_back(std::atol(out.c_str() + out.rfind(said) + said.size()));
    };
    save_where_it_arrived();  // at --start, or a frame or two on
    EXPECT_GE(saved.back(), starts[4] + 100);
    press("F7");  // the scene before the cog2d: homer
    save_where_it_arrived();
    press("F5");
    press("1");  // 1 could begin 10 to 13: Enter says it is the persp
    press("Return");
    save_where_it_arrived();
    press("F5");
    press("0");  // back to the 8086 scene at once: no scene's number begins with 0
    save_where_it_arrived();
    const auto quit = std::chrono::steady_clock::now();
    press("ctrl+q");
    const ProcessResult run = program.wait();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count(), 2.0);
    ASSERT_EQ(run.status, 0) << run.err;
    saved.erase(saved.begin());
    EXPECT_EQ(saved, (std::vector<long>{starts[3], starts[1], starts[0]})) << run.out;

    for (const long frame : saved) {
        char name[32];
        std::snprintf(name, sizeof name, "zobravine-%06ld.png", frame);
        std::vector<std::string> shot{kDemo, "--headless", "--frames", std::to_string(frame + 1), "--screenshot",
                                      std::to_string(frame) + ":" + (dir / "h.png").string()};
        shot.insert(shot.end(), kReadMeKeys.begin(), kReadMeKeys.end());
        ASSERT_EQ(run_process(shot).status, 0);
        EXPECT_TRUE(host_test::read_file((dir / name).string()) == host_test::read_file(dir / "h.png")) << frame;
    }
}

TEST_F(HostKeysTest, CtrlQQuitsWhereEscapeCannotAndGoingBackWaitsForARunWithoutFiles) {
    SKIP_ON_WINDOWS("xdotool types the keys");
    TestFolder dir;
    const std::string trace = dir / "t.jsonl";
    host_test::Process program({kDemo, "--trace", trace}, "", environment);
    // The intro's first page waits for a key: Escape only turns it.
    host_test::wait_until([&] { return whole_lines(trace) >= 400; });
    press("Escape");
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(program.ended());
    press("F7");
    auto refused = [&] { return program.err_so_far().find("going back needs") != std::string::npos; };
    ASSERT_TRUE(host_test::wait_until(refused, 5s));
    press("Pause");
    const auto quit = std::chrono::steady_clock::now();
    press("ctrl+q");
    const ProcessResult run = program.wait();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count(), 2.0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "zobravine: going back needs a run that writes no --trace, --wav or --record\n");
    // One run from power-on: every frame once, in order.
    const auto lines = host_test::lines_of(host_test::read_file(trace));
    for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(std::atol(lines[i].c_str() + 9), static_cast<long>(i));
}

}  // namespace
