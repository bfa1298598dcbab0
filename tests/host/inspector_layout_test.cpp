// The window with the inspector on a desktop as a user has one (a private X server of the
// screen's size, with a window manager framing and placing the window): on a small screen the
// whole window, its frame included, is on the screen, the picture and the panel shrunk together;
// on a large one F9 widens the window to the picture and the panel side by side at one height,
// with nothing black left over below the picture.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host_support.h"

namespace {

using namespace std::chrono_literals;
using host_test::ProcessResult;
using host_test::run_process;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;  // the window's own area, on the screen
    int left = 0, right = 0, top = 0, bottom = 0;  // the window manager's frame round it
};

int number_after(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

Geometry geometry(const std::string& display) {
    const std::vector<std::string> environment{"DISPLAY=" + display};
    const ProcessResult info = run_process({"/usr/bin/xwininfo", "-name", "Zobravine"}, "", environment);
    if (info.status != 0) return {};
    Geometry g{number_after(info.out, "Absolute upper-left X:"), number_after(info.out, "Absolute upper-left Y:"),
               number_after(info.out, "Width:"), number_after(info.out, "Height:")};
    const ProcessResult frame =
        run_process({"/usr/bin/xprop", "-name", "Zobravine", "_NET_FRAME_EXTENTS"}, "", environment);
    std::istringstream extents(frame.out.substr(frame.out.find('=') + 1));
    char comma = 0;
    extents >> g.left >> comma >> g.right >> comma >> g.top >> comma >> g.bottom;
    return g;
}

// What the window shows, as the X server has it.
host_test::Picture window_picture(const std::string& display, const std::string& file) {
    const ProcessResult found =
        run_process({"/usr/bin/xdotool", "search", "--name", "^Zobravine$"}, "", {"DISPLAY=" + display});
    if (found.status != 0) return {};
    const ProcessResult captured = run_process(
        {"/usr/bin/import", "-window", found.out.substr(0, found.out.find('\n')), file}, "", {"DISPLAY=" + display});
    if (captured.status != 0) return {};
    return host_test::read_png(file);
}

bool all_black(const host_test::Picture& picture, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (picture.at(x, y) != 0) return false;
        }
    }
    return true;
}

struct Case {
    const char* screen;
    int screen_width, screen_height;
    bool f9;  // opened without the inspector, then F9; else --inspector
};

class InspectorLayoutTest : public ::testing::TestWithParam<Case> {};

TEST_P(InspectorLayoutTest, TheWholeWindowIsOnTheScreenWithPictureAndPanelAtOneHeight) {
    const Case c = GetParam();
    host_test::Xvfb x_server(c.screen);
    host_test::WindowManager manager(x_server.display());
    const std::vector<std::string> environment{"DISPLAY=" + x_server.display(), "SDL_AUDIODRIVER=dummy",
                                               "ASAN_OPTIONS=detect_leaks=0"};
    std::vector<std::string> command{ZOBRAVINE_BINARY, "--keys", "400:space,800:space", "--start", "2300"};
    if (!c.f9) command.push_back("--inspector");
    TestFolder dir;
    host_test::Process program(command, dir.path().string(), environment);
    // Past the seek to --start, the picture is on the screen down to its last rows.
    auto picture_shown = [&] {
        const Geometry g = geometry(x_server.display());
        if (g.width <= 0) return false;
        const host_test::Picture shown = window_picture(x_server.display(), dir / "window.png");
        return shown.width == g.width && !all_black(shown, 0, shown.height * 9 / 10, shown.height * 4 / 3, shown.height);
    };
    ASSERT_TRUE(host_test::wait_until(picture_shown, 30s));
    if (c.f9) {
        const Geometry before = geometry(x_server.display());
        host_test::press_key(x_server.display(), "F9");
        ASSERT_TRUE(host_test::wait_until([&] { return geometry(x_server.display()).width > before.width; }, 10s));
        EXPECT_EQ(geometry(x_server.display()).height, before.height) << "the picture keeps its scale";
    }
    std::this_thread::sleep_for(500ms);  // placed and drawn
    const Geometry g = geometry(x_server.display());
    SCOPED_TRACE(std::string(c.screen) + ": " + std::to_string(g.width) + " x " + std::to_string(g.height) + " at " +
                 std::to_string(g.x) + ", " + std::to_string(g.y));
    EXPECT_GE(g.x - g.left, 0);
    EXPECT_GE(g.y - g.top, 0);
    EXPECT_LE(g.x + g.width + g.right, c.screen_width);
    EXPECT_LE(g.y + g.height + g.bottom, c.screen_height);
    // The 4:3 picture and the square panel side by side fill it: seven thirds as wide as high.
    EXPECT_EQ(g.width * 3, g.height * 7);

    const host_test::Picture shown = window_picture(x_server.display(), dir / "window.png");
    ASSERT_EQ(shown.width, g.width);
    const int picture_width = g.height * 4 / 3, bottom_rows = g.height / 10;
    EXPECT_FALSE(all_black(shown, 0, g.height - bottom_rows, picture_width, g.height)) << "the picture reaches the bottom";
    EXPECT_FALSE(all_black(shown, picture_width, g.height - bottom_rows, g.width, g.height)) << "the panel too";

    host_test::press_key(x_server.display(), "ctrl+q");
    const ProcessResult run = program.wait();
    EXPECT_EQ(run.status, 0) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Screens, InspectorLayoutTest,
                         ::testing::Values(Case{"1024x600x24", 1024, 600, false}, Case{"1366x768x24", 1366, 768, false},
                                           Case{"3840x2160x24", 3840, 2160, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::to_string(info.param.screen_width) + "x" +
                                    std::to_string(info.param.screen_height) + (info.param.f9 ? "F9" : "Inspector");
                         });

}  // namespace
