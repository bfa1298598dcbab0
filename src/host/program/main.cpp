#include "host/program/run.h"
#include "driver/driver.h"

int main(int argc, char** argv) { return host::main(argc, argv, demo_main); }
