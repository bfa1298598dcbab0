// Closing the program's window under the private X server, as its close button does.
#pragma once

#include <stdexcept>
#include <string>

#include "host_support.h"

namespace host_test {

inline void close_window(const std::string& display) {
    const ProcessResult closed =
        run_process({ZOBRAVINE_CLOSE_WINDOW, "Zobravine"}, "", {"DISPLAY=" + display, "ASAN_OPTIONS=detect_leaks=0"});
    if (closed.status != 0) throw std::runtime_error("could not close the window: " + closed.err);
}

}  // namespace host_test
