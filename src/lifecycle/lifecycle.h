// The demo's way in and out of mode X: start-up sets the mode and allocates the far buffers,
// shut-down gives everything back and returns to the text screen, and the fatal exit runs the
// shut-down before it ends the program.
#pragma once

void start_up();
void shut_down();
void flush_keyboard();

// The one way the demo ends on a fault: shut down to text mode, print `message` as it is, leave
// it `seconds_shown` seconds on the screen, clear the screen when `then_cls` says so, and end
// with status 1.
[[noreturn]] void fatal_exit(const char* message, unsigned seconds_shown, bool then_cls);

// A data file the demo cannot use (missing, unreadable, outside the subset its loader reads):
// the fatal exit with one line naming the file and the fault, at once.
[[noreturn]] void data_file_error(const char* name, const char* fault);
// The same with the fault written from a printf format, for faults that give the file's figures.
[[noreturn]] __attribute__((format(printf, 2, 3))) void data_file_error_with(const char* name, const char* format, ...);
