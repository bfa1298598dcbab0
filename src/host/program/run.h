// The host: runs a program (the demo's entry point, or a test program) on a fresh PC stand-in
// and connects the machine's frames, sound and keyboard to the outside world the options ask
// for: a window with sound, or a headless run, with trace, screenshots and recordings.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "host/command_line/options.h"

namespace host {

// The program's entry point, called with its own command line: {"zobravine", SCENE}. Going
// back to a scene in the window calls it again, on a new machine from power-on; a program with
// state of its own starts it afresh each time.
using Program = std::function<int(int argc, char** argv)>;

// Returns the program's exit status (0 after --frames or a closed window). Failures of the
// host's own outputs end the run and throw std::runtime_error with the one line to show.
int run(const Options& options, const Program& program);

// The whole program around `program`: parses the command line, shows --help, takes the settings
// file's choices where the command line made none, enters the data directory and runs; returns
// the exit status: the program's, 2 for a malformed command line, 1 for any failure, with its one
// line on standard error.
int main(int argc, char** argv, const Program& program);

// Turns the output paths absolute against the current directory (and F12's folder, unless the
// settings gave one), then makes the data
// directory current: --data, else the current directory if it has maps/, else the first of
// data_set_places() that has. Throws std::runtime_error with the one line to show when --data
// names no directory or no data set is found (naming where it looked, and --data).
void enter_data_directory(Options& options);
// Where the program looks for its data set when neither --data nor the current directory gives
// one: the build's, beside the executable, then the installed one, where the install put it
// relative to the executable.
std::vector<std::filesystem::path> data_set_places();

}  // namespace host
