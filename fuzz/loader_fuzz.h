// One libFuzzer input as a data file handed to a loader on a machine in mode X with the
// tile-sheet buffer allocated, as the demo has them when its loaders run, in the sequencer state
// of one of the calls the demo makes of that loader. A file the loader cannot use must end the
// run through data_file_error (status 1); anything else the sanitizers report is a fault.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/display.h"
#include "lifecycle/lifecycle.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "state/state.h"
#include "tiles/tiles.h"

// The input as a file of this process's own, whose name the loader is given; removed when the
// fuzzer ends. It is written thousands of times a second, so it lies in the shared-memory file
// system where there is one, not on a disk.
inline const std::string& fuzz_input_file(const uint8_t* data, size_t size) {
    struct InputFile {
        std::string name = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                           "/zobravine-fuzz-" + std::to_string(::getpid());
        ~InputFile() { std::remove(name.c_str()); }
    };
    static const InputFile file;
    if (FILE* out = std::fopen(file.name.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    } else {
        std::abort();
    }
    return file.name;
}

// A machine that runs one input after another: nothing echoed, no pictures built, the console
// log emptied before each input (it would otherwise keep every refusal of millions of runs).
inline void prepare_for_input(pc::Machine& machine) {
    machine.bios().set_echo(false);
    machine.set_picture_wanted(false);
    machine.bios().clear_console_log();
}

// How a loader may end: having taken the file, silently (status 0), or having refused it with
// one line "NAME: FAULT" and the machine back in text mode (status 1). Anything else is a
// finding.
inline void expect_taken_or_refused(pc::Machine& machine, int status, const std::string& file) {
    const std::string& console = machine.bios().console_log();
    const bool taken = status == 0 && console.empty();
    const bool refused = status == 1 && console.rfind(file + ": ", 0) == 0 &&
                         console.find('\n') == console.size() - 1 && machine.vga().text_mode();
    if (taken || refused) return;
    std::fprintf(stderr, "the loader ended with status %d, text mode %d, console:\n%s\n", status,
                 int(machine.vga().text_mode()), console.c_str());
    std::abort();
}

// The sequencer state a loader reads: the 8086, lisa, rotozoom and credits scenes' loaders and the
// 8086 runner's return phase take their own paths through it.
struct LoaderCall {
    uint16_t scene_state = 0;
    uint16_t scene_phase = 0;
};

inline int fuzz_loader(const uint8_t* data, size_t size, LoaderCall call, void (*loader)(const char*)) {
    static pc::Machine machine;
    prepare_for_input(machine);
    const std::string& file = fuzz_input_file(data, size);
    const int status = machine.run([&] {
        set_mode_x();
        tile_sheet_buffer = far_calloc(kTileSheetBufferAllocation, 1);
        // Every tile slot holds a tile, as a whole sheet and the window's leave them, so that a
        // map's cells are refused for what they are, not for a sheet never loaded.
        scene_tiles = kTileSlots;
        window_tiles = kTileSlots - kWindowFirstSlot;
        scene_state = call.scene_state;
        scene_phase = call.scene_phase;
        loader(file.c_str());
        return 0;
    });
    expect_taken_or_refused(machine, status, file);
    if (tile_sheet_buffer) {
        pc::install_machine(&machine);
        far_free(tile_sheet_buffer);
        pc::install_machine(nullptr);
        tile_sheet_buffer = FarPtr{};
    }
    return 0;
}
