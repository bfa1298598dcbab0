// The scenes on a fresh machine with the sound card and the demo's globals as at power-on: a
// scratch data folder as the current directory, holding the generated font, window, song and our
// own small pictures; a record of every frame as it was handed over (its DAC, registers and, for
// the frames a test keeps, its picture); the one harness that runs a scene as the sequencer does
// and gives each runner call with the frames it presented; scripted keys; and a reader of the
// text rows of the play page.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "display/display.h"
#include "driver/driver.h"
#include "lifecycle/lifecycle.h"
#include "music/music.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "scenes/intro.h"
#include "scenes/path.h"
#include "scenes/scene_8086.h"
#include "sprites/sprites.h"
#include "state/state.h"
#include "support/bmp_fixture.h"
#include "support/demo_setup.h"
#include "support/demo_test.h"
#include "support/test_folder.h"
#include "tiles/tiles.h"
#include "tiles/tiles_machine.h"
#include "window/window.h"

namespace scenes_test {

namespace fs = std::filesystem;

constexpr uint8_t kTimerTickInterrupt = 0x1C;
constexpr uint8_t kBarColour = 251;

// What one frame showed, taken at its hand-over.
struct SceneFrame {
    uint64_t number = 0;
    uint16_t scene_state = 0;
    uint16_t scene_timer = 0;
    uint16_t start = 0;
    uint8_t pan = 0;
    uint16_t line_compare = 0;
    bool graphics = false;
    bool music_hooked = false;
    std::array<uint8_t, 768> dac{};
    uint64_t picture = 0;  // a hash of the picture while pictures are wanted
    uint8_t max_scan = 0;  // the row repeat
    std::vector<uint32_t> pixels;  // the picture itself (640 x 480), for the frames a test keeps

    // What pixel (x, y) of the 320 x 240 screen showed: the monitor's dot (2x, 2y), each pixel
    // being two dots wide and each row two scan lines at the normal row repeat.
    uint32_t shown(int x, int y) const { return pixels.at(size_t(2 * y) * 640 + size_t(2 * x)); }
    // The colour DAC entry `entry` held at the hand-over, as the monitor shows it: each 6-bit
    // component widened to 8 bits as (v << 2) | (v >> 4).
    uint32_t colour_of(uint8_t entry) const {
        uint32_t rgb = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = dac[size_t(3 * entry + c)];
            rgb = rgb << 8 | (v << 2 | v >> 4);
        }
        return rgb;
    }
    // Whether screen pixel (x, y) showed the colour of DAC entry `entry`.
    bool shows(int x, int y, uint8_t entry) const { return shown(x, y) == colour_of(entry); }
};

inline uint64_t hash_bytes(const void* data, size_t size, uint64_t hash = 1469598103934665603ull) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// A tile sheet of 32 tiles (256 x 32) with a full 256-entry colour table whose entry i is
// colour_of(i); tile t's pixel (x, y) is index_of(t, x, y).
template <class Index, class Colour>
BmpFixture sheet_fixture(Index index_of, Colour colour_of) {
    BmpFixture bmp;
    bmp.width = 256;
    bmp.height = 32;
    bmp.colours_used = 256;
    for (int i = 0; i < 256; ++i) {
        const std::array<uint8_t, 3> rgb = colour_of(i);  // 8-bit red, green, blue
        bmp.colour_table.insert(bmp.colour_table.end(), {rgb[2], rgb[1], rgb[0], 0});
    }
    bmp.pixels.resize(256 * 32);
    for (int file_row = 0; file_row < 32; ++file_row) {
        const int y = 31 - file_row;
        for (int x = 0; x < 256; ++x) {
            bmp.pixels[size_t(file_row) * 256 + x] = uint8_t(index_of(16 * (y / 16) + x / 16, x % 16, y % 16));
        }
    }
    return bmp;
}

inline TmxFixture map_fixture(int width, int height, int first_value) {
    TmxFixture tmx;
    tmx.width = width;
    tmx.height = height;
    std::vector<int> values;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) values.push_back(1 + (first_value + c + 3 * r) % 32);
    }
    tmx.with_values(values);
    return tmx;
}

// The corrupted picture's colours are 4i, 2i, i (8-bit), the turtle's i, 3i, 2i: different
// tables, so a test can tell which sheet the palette came from.
inline std::array<uint8_t, 3> corrupted_colour(int i) { return {uint8_t(4 * i), uint8_t(2 * i), uint8_t(i)}; }
inline std::array<uint8_t, 3> turtle_colour(int i) { return {uint8_t(i), uint8_t(3 * i), uint8_t(2 * i)}; }
inline std::array<uint8_t, 3> picture_8086_colour(int i) { return {uint8_t(255 - i), uint8_t(i), uint8_t(7 * i)}; }

// ---- The timelines, as frames and calls show them.

constexpr int kLoadingFrames = 480;
constexpr int kCrashFrames = 120;
constexpr int kCorruptedFrames = 150;

// scene_timer as each frame of the intro shows it, from the first frame of the loading screen:
// four frames a bar column, the crash, the flash, the turtle's first frame and its loop, where
// the calls at 121-127 find the window closed and wait one retrace more.
inline std::vector<uint16_t> expected_timers() {
    std::vector<uint16_t> timers;
    for (int f = 1; f <= kLoadingFrames; ++f) timers.push_back(uint16_t(f / 4));
    for (int t = 1; t <= kCrashFrames; ++t) timers.push_back(uint16_t(t));
    for (int t = 1; t <= kCorruptedFrames; ++t) timers.push_back(uint16_t(t));
    timers.push_back(0);
    for (int t = 0; t < 128; ++t) {
        if (t >= 121) timers.push_back(uint16_t(t));
        timers.push_back(uint16_t(t + 1));
    }
    return timers;
}

// The 8086 scene's phase after call c.
inline uint16_t phase_after(uint16_t c) { return c < 70 ? 0 : c < 119 ? 1 : c < 902 ? 2 : c < 997 ? 3 : 4; }

// The view after call c: at rest on the play page, the approach to point 240 (98, 29) in steps
// of 2 and 1, the path from point 240 on, the return from point 255 (156, 95), the play page
// again, and the closed window.
inline std::pair<uint16_t, int16_t> view_after(uint16_t c) {
    const auto row = [](int v) { return int16_t(v - 240); };
    if (c < 70) return {0, 0};
    if (c < 119) return {uint16_t(2 * (c - 69)), row(std::min(29, c - 69))};
    if (c < 902) {
        const int p = (240 + c - 119) % 256;
        return {path_x[p], row(path_y[p])};
    }
    if (c < 997) return {uint16_t(std::max(0, 156 - 2 * (c - 901))), row(95 - (c - 901))};
    if (c < 1061) return {0, 0};
    return {0, -240};
}

// A song of one register write a tick, so that music_pos counts the ticks played.
inline void write_counting_song() {
    std::ofstream song("music/atwist.imf", std::ios::binary);
    for (uint16_t k = 0; k < kMusicReadSize / 4; ++k) {
        const char record[4] = {char(0xA0), char(k), 1, 0};
        song.write(record, sizeof record);
    }
}

// What one runner call did, as the scenes' tests see it.
struct RunnerCall {
    uint16_t timer = 0;              // scene_timer before the call
    std::vector<SceneFrame> frames;  // the frames handed over during it, as they were shown
    uint16_t music_ticks = 0;        // events a counting song played during it
    bool hooked = false;             // the song on the timer interrupt after it
    // The frame the call presented (the first it handed over).
    const SceneFrame& shown() const { return frames.at(0); }
};

class SceneTest : public DemoTest {
protected:
    void SetUp() override {
        write_data_set(folder_.path());
        previous_directory_ = fs::current_path();
        fs::current_path(folder_.path());
        machine.set_picture_wanted(false);
        machine.set_frame_listener([this](const pc::Frame& frame) { record(frame); });
    }

    void TearDown() override {
        machine.set_frame_listener(nullptr);
        fs::current_path(previous_directory_);
    }

    // ---- Running a scene as the sequencer does.

    // Its loader, in the scene's loader state; scene_state is then its runner's.
    void load_scene(uint16_t scene) {
        scene_state = loader_state(scene);
        scene_dispatch[scene_state - 1]();
        ++scene_state;
    }

    // The runner of the scene whose runner state scene_state holds, once a pass until it moves on,
    // at most `limit` calls; `after` sees each call as it ends.
    std::vector<RunnerCall> run_runner(size_t limit, const std::function<void(const RunnerCall&)>& after = {}) {
        const uint16_t runner = scene_state;
        std::vector<RunnerCall> calls;
        while (scene_state == runner && calls.size() < limit) {
            RunnerCall call;
            call.timer = scene_timer;
            const size_t frames_before = frames.size();
            const uint16_t pos_before = music_pos;
            scene_dispatch[runner - 1]();
            call.frames.assign(frames.begin() + long(frames_before), frames.end());
            call.music_ticks = uint16_t((music_pos - pos_before) / 3);
            call.hooked = machine.vector(kTimerTickInterrupt) == &music_timer_handler;
            calls.push_back(std::move(call));
            if (after) after(calls.back());
        }
        return calls;
    }

    std::vector<RunnerCall> run_scene(uint16_t scene, size_t limit,
                                      const std::function<void(const RunnerCall&)>& after = {}) {
        load_scene(scene);
        return run_runner(limit, after);
    }

    // Every frame's picture is scanned and given to the frame check; the frames `which` chooses
    // keep theirs in `frames` (and in the runner calls), the others let it go.
    void want_pictures(std::function<bool(const SceneFrame&)> which = {}) {
        machine.set_picture_wanted(true);
        keep_picture_ = std::move(which);
    }

    // The generated font, window and song, an opaque one-frame loading bar in the text white,
    // and three small pictures: the corrupted one painting indices 0-2 in every tile, the
    // turtle, and a 40 x 30 map for the 8086 scene.
    static void write_data_set(const fs::path& root) {
        fs::create_directories(root / "maps");
        fs::create_directories(root / "sprites");
        fs::create_directories(root / "music");
        const fs::path data = ZOBRAVINE_DATA_DIR;
        for (const char* name : {"maps/0_font.bmp", "maps/0_win.bmp", "maps/0_win.tmx", "music/atwist.imf"}) {
            fs::copy_file(data / name, root / name, fs::copy_options::overwrite_existing);
        }
        BmpFixture bar;
        bar.width = bar.height = 8;
        bar.with_colours(256);
        bar.pixels.assign(64, kBarColour);
        bar.write(root / "sprites/loadbar.bmp");

        sheet_fixture([](int t, int x, int y) { return (x + y) % 4 == 3 ? 3 + t : (x + y + t) % 3; },
                      corrupted_colour)
            .write(root / "maps/1_corrup.bmp");
        map_fixture(21, 16, 0).write(root / "maps/1_corrup.tmx");
        sheet_fixture([](int t, int x, int y) { return 10 + (t + x / 4 + y / 4) % 40; }, turtle_colour)
            .write(root / "maps/1_turtl.bmp");
        map_fixture(21, 16, 5).write(root / "maps/1_turtl.tmx");
        // Rows painted in gradient indices, with a foreground column in 240-249 in every tile.
        sheet_fixture([](int t, int x, int y) { return x < 12 ? (16 * (t / 16) + y + 5 * t) % 240 : 240 + t % 10; },
                      picture_8086_colour)
            .write(root / "maps/2_8086.bmp");
        map_fixture(40, 30, 0).write(root / "maps/2_8086.tmx");
    }

    // Runs `program` on the machine; a failure in it (a data file error) fails the test.
    void run(const std::function<void()>& program) {
        const int status = machine.run([&] {
            program();
            return 0;
        });
        ASSERT_EQ(status, 0) << machine.bios().console_log();
    }

    // Types `ascii` at the hand-over of frame `frame`.
    void press_at(uint64_t frame, uint8_t ascii) { keys_[frame].push_back(ascii); }
    void set_frame_check(std::function<void(const SceneFrame&)> check) { frame_check_ = std::move(check); }

    // ---- The play page's text rows, read back by matching each 8 x 8 cell against the glyphs
    // in the font store (the printer copies a glyph's 16 bytes a plane unchanged).
    std::string text_row(uint16_t row) {
        std::string text;
        const uint16_t line = uint16_t(kScreenRows + 8 * row);
        for (uint16_t column = 0; column < kTextColumns; ++column) {
            const uint16_t cell = uint16_t(kRowBytes * line + 2 * column);
            char found = '?';
            for (int glyph = 0; glyph < 64 && found == '?'; ++glyph) {
                bool match = true;
                for (int k = 0; k < 4 && match; ++k) {
                    const uint8_t* p = machine.vga().plane(k);
                    for (uint16_t y = 0; y < 8 && match; ++y) {
                        for (uint16_t j = 0; j < 2 && match; ++j) {
                            match = p[uint16_t(cell + kRowBytes * y + j)] == p[uint16_t(font_base + 16 * glyph + 2 * y + j)];
                        }
                    }
                }
                if (match) found = char(32 + glyph);
            }
            text += found;
        }
        return text;
    }
    static std::string intro_line(uint16_t n) { return std::string(intro_text + kIntroLineLength * n, kIntroLineLength); }

    // The colour index of play-page pixel (x, y) in picture coordinates.
    uint8_t page_pixel(uint16_t x, uint16_t y) {
        return machine.vga().plane(x & 3)[uint16_t(kRowBytes * (kScreenRows + y) + (x >> 2))];
    }

    // ---- For the scenes' own tests.

    // Copies files of the generated data set into the test's data folder.
    static void use_generated(std::initializer_list<const char*> names) {
        const fs::path data = ZOBRAVINE_DATA_DIR;
        for (const char* name : names) fs::copy_file(data / name, name, fs::copy_options::overwrite_existing);
    }

    // The CRTC line compare, all ten bits: 0x18, 0x07 bit 4 and 0x09 bit 6.
    uint16_t line_compare_register() {
        const pc::Vga& vga = machine.vga();
        return uint16_t(vga.crtc(0x18) | (vga.crtc(0x07) & 0x10) << 4 | (vga.crtc(0x09) & 0x40) << 3);
    }

    // Mode X with every DAC component at kDacMarker, so that a test sees which entries a colour
    // cycle leaves alone.
    static constexpr uint8_t kDacMarker = 0x2A;
    static void mark_dac() {
        set_mode_x();
        outp(kDacWriteIndex, 0);
        for (int c = 0; c < 768; ++c) outp(kDacData, kDacMarker);
    }

    std::vector<SceneFrame> frames;

private:
    void record(const pc::Frame& frame) {
        SceneFrame f;
        f.number = frame.number;
        f.scene_state = scene_state;
        f.scene_timer = scene_timer;
        f.start = frame.start;
        f.pan = frame.pan;
        f.line_compare = frame.line_compare;
        f.graphics = frame.graphics;
        f.music_hooked = machine.vector(kTimerTickInterrupt) == &music_timer_handler;
        std::copy(frame.dac, frame.dac + 768, f.dac.begin());
        f.max_scan = frame.max_scan;
        bool keep = false;
        if (frame.pixels != nullptr) {
            f.picture = hash_bytes(frame.pixels, size_t(frame.width) * frame.height * sizeof(uint32_t));
            keep = keep_picture_ && keep_picture_(f);
            if (keep || frame_check_) f.pixels.assign(frame.pixels, frame.pixels + frame.width * frame.height);
        }
        if (frame_check_) frame_check_(f);
        if (!keep) f.pixels = {};
        frames.push_back(std::move(f));
        if (auto keys = keys_.find(frame.number); keys != keys_.end()) {
            for (uint8_t ascii : keys->second) machine.keyboard().press(ascii, 0);
        }
    }

    const TestFolder folder_;
    fs::path previous_directory_;
    std::map<uint64_t, std::vector<uint8_t>> keys_;
    std::function<void(const SceneFrame&)> frame_check_;
    std::function<bool(const SceneFrame&)> keep_picture_;
};

// ---- Shared by the scenes' tests.

// A DAC entry's red, green and blue.
inline std::array<uint8_t, 3> dac_entry(const std::array<uint8_t, 768>& dac, int entry) {
    return {dac[size_t(3 * entry)], dac[size_t(3 * entry + 1)], dac[size_t(3 * entry + 2)]};
}

}  // namespace scenes_test
