// PLACEHOLDER for the host work: runs the demo's entry point on a machine.
#pragma once

namespace host {
int run(int argc, char** argv);
}
