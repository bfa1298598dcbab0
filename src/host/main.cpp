#include "driver/driver.h"
#include "host/host.h"

int main(int argc, char** argv) { return host::main(argc, argv, demo_main); }
