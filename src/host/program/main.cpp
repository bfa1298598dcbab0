#include "host/program/run.h"
#include "driver/driver.h"

// The demo, loaded afresh for each run from power-on (going back in the window replays one).
int main(int argc, char** argv) {
    return host::main(argc, argv, [](int demo_argc, char** demo_argv) {
        demo_load();
        return demo_main(demo_argc, demo_argv);
    });
}
