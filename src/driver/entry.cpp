// PLACEHOLDER entry point until the driver lands.
#include "driver/driver.h"

int demo_main(int, char**) {
    con_printf("Zobravine: the driver is not built yet.\n");
    return 0;
}
