// The fatal exit: the shut-down, the message on the text screen, and the end with status 1.
#include <cstdarg>
#include <cstdio>

#include "lifecycle/lifecycle.h"
#include "pc/pc.h"

void fatal_exit(const char* message, unsigned seconds_shown, bool then_cls) {
    shut_down();
    con_printf("%s", message);
    if (seconds_shown > 0) dos_sleep(seconds_shown);
    if (then_cls) dos_cls();
    dos_exit(1);
}

void data_file_error(const char* name, const char* fault) {
    char line[512];
    std::snprintf(line, sizeof line, "%s: %s\n", name, fault);
    fatal_exit(line, 0, false);
}

void data_file_error_with(const char* name, const char* format, ...) {
    char fault[128];
    va_list values;
    va_start(values, format);
    std::vsnprintf(fault, sizeof fault, format, values);
    va_end(values);
    data_file_error(name, fault);
}
