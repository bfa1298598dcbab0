// The demo's way in and out of mode X: start-up sets the mode and allocates the far buffers,
// shut-down gives everything back and returns to the text screen, and the fatal exits run the
// shut-down before they end the program.
#pragma once

void start_up();
void shut_down();
void flush_keyboard();

// A data file the demo cannot use (missing, unreadable, outside the subset its loader reads):
// shuts down to text mode, prints one line naming the file and the fault, ends with status 1.
[[noreturn]] void data_file_error(const char* name, const char* fault);
// The same with the fault written from a printf format, for faults that give the file's figures.
[[noreturn]] __attribute__((format(printf, 2, 3))) void data_file_error_with(const char* name, const char* format, ...);
