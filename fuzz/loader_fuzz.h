// One libFuzzer input as a data file handed to a loader on a machine in mode X with the
// tile-sheet buffer allocated, as the demo has them when its loaders run. A file the loader
// cannot use must end the run through data_file_error (status 1); anything else the sanitizers
// report is a fault.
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
#include "state/state.h"
#include "tiles/tiles.h"

// The input as a file of this process's own, whose name the loader is given.
inline const std::string& fuzz_input_file(const uint8_t* data, size_t size) {
    static const std::string file = "/tmp/zobravine-fuzz-" + std::to_string(::getpid());
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    } else {
        std::abort();
    }
    return file;
}

inline int fuzz_loader(const uint8_t* data, size_t size, void (*loader)(const char*)) {
    static pc::Machine machine;
    machine.bios().set_echo(false);
    machine.set_picture_wanted(false);  // nothing looks at the screen
    const std::string& file = fuzz_input_file(data, size);
    const int status = machine.run([&] {
        set_mode_x();
        tile_sheet_buffer = far_calloc(kTileSheetBufferAllocation, 1);
        loader(file.c_str());
        return 0;
    });
    if (status != 0 && status != 1) std::abort();
    if (tile_sheet_buffer) {
        pc::install_machine(&machine);
        far_free(tile_sheet_buffer);
        pc::install_machine(nullptr);
        tile_sheet_buffer = FarPtr{};
    }
    return 0;
}
