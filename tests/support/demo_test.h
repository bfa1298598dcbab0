// A fresh machine with the demo's globals as the program starts: every fixture of the demo's
// tests begins from the same state, whatever the test before it left, and gives back what
// belonged to its machine (the far buffers) and the sequencer's dispatch table when it ends.
#pragma once

#include <algorithm>
#include <iterator>

#include "driver/driver.h"
#include "state/state.h"
#include "support/machine_test.h"

class DemoTest : public MachineTest {
protected:
    explicit DemoTest(const pc::MachineConfig& config = {}) : MachineTest(config) {
        std::copy(std::begin(scene_dispatch), std::end(scene_dispatch), std::begin(saved_dispatch_));
        demo_load();  // every global as the program starts
    }
    ~DemoTest() override {
        tile_sheet_buffer = sprite_slots = music_buffer = FarPtr{};  // they belonged to this machine
        std::copy(std::begin(saved_dispatch_), std::end(saved_dispatch_), std::begin(scene_dispatch));
    }

private:
    SceneOperation saved_dispatch_[kRestartState] = {};
};
