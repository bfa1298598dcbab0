// A machine without a sound card and with its pictures off, the demo's globals as at power-on
// (DemoTest, which also gives the dispatch table back after each test), and the generated data
// set as the current directory (the demo reads maps/ relative to it). Fake scene operations
// record the state they were called in and then run the test's own action.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <vector>

#include "display/display.h"
#include "driver/driver.h"
#include "lifecycle/lifecycle.h"
#include "music/music.h"
#include "pc/keyboard.h"
#include "pc/vga.h"
#include "state/state.h"
#include "support/demo_test.h"

inline pc::MachineConfig driver_machine_config(unsigned far_heap_kb = 512) {
    pc::MachineConfig config;
    config.adlib = false;
    config.far_heap_kb = far_heap_kb;
    return config;
}

// What the fakes saw: scene_state at each call, in order.
inline std::vector<uint16_t> fake_calls;
inline std::function<void()> fake_action;
inline void fake_operation() {
    fake_calls.push_back(scene_state);
    if (fake_action) fake_action();
}

class DriverTest : public DemoTest {
protected:
    explicit DriverTest(unsigned far_heap_kb = 512) : DemoTest(driver_machine_config(far_heap_kb)) {
        machine.set_picture_wanted(false);
        std::filesystem::current_path(ZOBRAVINE_DATA_DIR);
        fake_calls.clear();
        fake_action = nullptr;
    }
    ~DriverTest() override {
        fake_action = nullptr;
        std::filesystem::current_path(previous_directory_);
    }

    // Every loader and runner slot runs the fake; the restart slot keeps its own operation.
    void fake_every_scene() {
        std::fill(std::begin(scene_dispatch), std::end(scene_dispatch) - 1, &fake_operation);
    }
    void press(uint8_t ascii) { machine.keyboard().press(ascii, 0); }

    // The cursor as shut_down leaves it: on, an underline over scan lines 14 and 15.
    void expect_text_mode_with_visible_cursor() {
        const pc::Vga& vga = machine.vga();
        EXPECT_TRUE(vga.text_mode());
        EXPECT_EQ(vga.crtc(0x0A) & 0x3F, 0x0E) << "cursor on, from scan line 14";
        EXPECT_EQ(vga.crtc(0x0B) & 0x1F, 0x0F) << "to scan line 15";
    }

private:
    std::filesystem::path previous_directory_ = std::filesystem::current_path();
};
