// pc.h on the current machine.
#include "pc.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "bios.h"
#include "machine.h"
#include "memory.h"
#include "vga.h"

using pc::current_machine;

void outp(uint16_t port, uint8_t value) { current_machine().out(port, value); }

void outpw(uint16_t port, uint16_t value) { current_machine().out_word(port, value); }

uint8_t inp(uint16_t port) { return current_machine().in(port); }

uint8_t video_read(uint16_t offset) { return current_machine().vga().cpu_read(offset); }

void video_write(uint16_t offset, uint8_t value) { current_machine().vga().cpu_write(offset, value); }

void disable() { current_machine().set_interrupts_enabled(false); }

void enable() { current_machine().set_interrupts_enabled(true); }

InterruptHandler get_vector(uint8_t number) { return current_machine().vector(number); }

void set_vector(uint8_t number, InterruptHandler handler) { current_machine().set_vector(number, handler); }

void bios_set_video_mode(uint8_t mode) { current_machine().bios().set_video_mode(mode); }

bool key_waiting() { return current_machine().bios().key_waiting(); }

uint8_t read_key() { return current_machine().bios().read_key(); }

void dos_flush_keyboard() { current_machine().bios().flush_keyboard(); }

void dos_sleep(unsigned seconds) { current_machine().bios().sleep(seconds); }

void dos_cls() { current_machine().bios().cls(); }

void dos_exit(int status) { throw pc::ProgramExit{status}; }

void con_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        current_machine().bios().print(text.data());
    }
    va_end(arguments);
}

FarPtr far_calloc(size_t count, size_t size) { return current_machine().memory().far_calloc(count, size); }

FarPtr far_realloc(FarPtr block, size_t size) { return current_machine().memory().far_realloc(block, size); }

void far_free(FarPtr block) { current_machine().memory().far_free(block); }

uint8_t* far_bytes(FarPtr pointer) { return current_machine().memory().bytes(pointer); }

void far_call(FarPtr code, Registers& registers) { current_machine().far_call(code, registers); }

void watch(const char* name, const uint16_t* value) { current_machine().add_watch(name, value, false); }

void watch(const char* name, const int16_t* value) { current_machine().add_watch(name, value, true); }
