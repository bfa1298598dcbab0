// The demo's window onto the machine it was written for: a small, DOS-compiler-shaped surface
// over the current pc::Machine (see machine.h). The demo includes this header and nothing else
// of the machine, so that its code reads like the real-mode program it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc_types.h"

// ---- Port I/O: every access costs one ISA I/O cycle (1 us of virtual time).
void outp(uint16_t port, uint8_t value);
// A 16-bit OUT: the low byte goes to `port`, the high byte to `port + 1`, as the VGA decodes it.
void outpw(uint16_t port, uint16_t value);
uint8_t inp(uint16_t port);

// ---- Video memory, segment 0xA000, as the CPU sees it through the graphics controller.
// A read loads the four latches and returns the byte of the plane read map select names;
// a write goes through the map mask, the bit mask and the latches (write mode 0).
uint8_t video_read(uint16_t offset);
void video_write(uint16_t offset, uint8_t value);

// ---- Interrupts.
void disable();
void enable();
InterruptHandler get_vector(uint8_t number);
void set_vector(uint8_t number, InterruptHandler handler);

// ---- BIOS.
void bios_set_video_mode(uint8_t mode);  // INT 10h, AH = 0x00: 0x03 or 0x13
bool key_waiting();                      // INT 16h, AH = 0x01
uint8_t read_key();                      // INT 16h, AH = 0x00: waits, returns the ASCII code

// ---- DOS.
void dos_flush_keyboard();             // INT 21h, AH = 0x0C, AL = 0
void dos_sleep(unsigned seconds);      // the whole-second wait
void dos_cls();                        // clears the text screen as "cls" would; runs no shell
[[noreturn]] void dos_exit(int status);  // ends the program: unwinds to the host

// ---- Console: formatted text output on the text screen (BIOS teletype), echoed to stdout.
void con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- Far heap over conventional memory. Blocks are paragraph-aligned and zero-filled.
FarPtr far_calloc(size_t count, size_t size);  // null when the heap has no room
FarPtr far_realloc(FarPtr block, size_t size);  // shrinks in place; null when it cannot
void far_free(FarPtr block);                    // freeing null does nothing
// The host's view of the bytes a far pointer points at (valid up to the end of conventional
// memory; the demo keeps within its blocks).
uint8_t* far_bytes(FarPtr pointer);
template <class T>
T* far_cast(FarPtr pointer) {
    return reinterpret_cast<T*>(far_bytes(pointer));
}

// ---- CPU: runs 8086 code lying in conventional memory with a far call; the code returns with
// RETF.
void far_call(FarPtr code, Registers& registers);

// ---- Lets the host watch a global of the demo (shown in the per-frame trace).
void watch(const char* name, const uint16_t* value);
void watch(const char* name, const int16_t* value);
