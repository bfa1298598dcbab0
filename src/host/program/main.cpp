#include <cstdlib>

#include "driver/driver.h"
#include "host/program/run.h"

// The demo, loaded afresh for each run from power-on (going back in the window replays one).
// exit, not return: in a browser the program's first wait for the wall clock has returned from
// main to the page long before the program ends, so a status returned would reach no one.
int main(int argc, char** argv) {
    std::exit(host::main(argc, argv, [](int demo_argc, char** demo_argv) {
        demo_load();
        return demo_main(demo_argc, demo_argv);
    }));
}
