// The test program as an executable with the host's whole command line, for the tests that run
// the host as a process (the window under Xvfb, exit statuses, the data directory).
#include "host/program/run.h"
#include "test_program.h"

int main(int argc, char** argv) { return host::main(argc, argv, test_program::main); }
