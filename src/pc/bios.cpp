#include "bios.h"

#include <cstdio>

#include "keyboard.h"
#include "pit.h"
#include "vga.h"
#include "vga_registers.h"

namespace pc {

namespace {
// A BIOS keyboard call takes a few microseconds of real time on the machine.
constexpr Nanos kKeyboardCallCost = 3 * kMicrosecond;
// How long a blocked INT 16h read lets pass between two looks at the buffer.
constexpr Nanos kKeyWaitPoll = 100 * kMicrosecond;
}  // namespace

void Bios::power_on() {
    for (int number = 0; number < 256; ++number) machine_.set_vector(static_cast<uint8_t>(number), nullptr);
    machine_.set_vector(0x08, &Bios::timer_interrupt);
    machine_.set_vector(0x1C, &Bios::return_at_once);
    machine_.pit().reset();
    machine_.vga().set_bios_mode(0x03);
    row_ = 0;
    column_ = 0;
}

void Bios::timer_interrupt() {
    Machine& machine = current_machine();
    ++machine.bios().tick_count_;
    if (InterruptHandler user_tick = machine.vector(0x1C)) user_tick();
    machine.out(0x20, 0x20);  // non-specific EOI
}

void Bios::return_at_once() {}

void Bios::set_video_mode(uint8_t mode) {
    machine_.vga().set_bios_mode(mode);
    // The new timing moves the raster's next event.
    machine_.reschedule();
    row_ = 0;
    column_ = 0;
}

void Bios::put_cell(int row, int column, uint8_t character, uint8_t attribute) {
    // Odd/even text memory: the character of cell i in plane 0 and its attribute in plane 1,
    // both at plane offset 2i, where the CRTC's word-mode scan reads them.
    const size_t offset = 2 * static_cast<size_t>(row * kColumns + column);
    machine_.vga().plane(0)[offset] = character;
    machine_.vga().plane(1)[offset] = attribute;
}

void Bios::scroll_up() {
    for (int row = 1; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const size_t from = 2 * static_cast<size_t>(row * kColumns + column);
            put_cell(row - 1, column, machine_.vga().plane(0)[from], machine_.vga().plane(1)[from]);
        }
    }
    for (int column = 0; column < kColumns; ++column) put_cell(kRows - 1, column, ' ', kTextAttribute);
}

void Bios::move_hardware_cursor() {
    const uint16_t location = static_cast<uint16_t>(row_ * kColumns + column_);
    machine_.out(kCrtcIndexPort, kCrtcCursorLocationHigh);
    machine_.out(kCrtcDataPort, static_cast<uint8_t>(location >> 8));
    machine_.out(kCrtcIndexPort, kCrtcCursorLocationLow);
    machine_.out(kCrtcDataPort, static_cast<uint8_t>(location));
}

void Bios::teletype(char c) {
    if (!machine_.vga().text_mode()) return;
    switch (c) {
    case '\r': column_ = 0; break;
    case '\n': ++row_; break;
    case '\b': if (column_ > 0) --column_; break;
    case '\a': break;
    default:
        put_cell(row_, column_, static_cast<uint8_t>(c), kTextAttribute);
        if (++column_ == kColumns) {
            column_ = 0;
            ++row_;
        }
    }
    if (row_ == kRows) {
        scroll_up();
        row_ = kRows - 1;
    }
    move_hardware_cursor();
}

void Bios::print(const char* text) {
    for (const char* p = text; *p; ++p) {
        log_.push_back(*p);
        if (echo_) {
            std::fputc(*p, stdout);
            if (*p == '\n') std::fflush(stdout);
        }
        // Console output in text mode, as the C library writes it: a line feed becomes CR LF.
        if (*p == '\n') teletype('\r');
        teletype(*p);
    }
}

bool Bios::key_waiting() {
    machine_.advance(kKeyboardCallCost);
    return !machine_.keyboard().empty();
}

uint8_t Bios::read_key() {
    machine_.advance(kKeyboardCallCost);
    while (machine_.keyboard().empty()) machine_.advance(kKeyWaitPoll);
    return static_cast<uint8_t>(machine_.keyboard().pop());
}

void Bios::flush_keyboard() {
    machine_.advance(kKeyboardCallCost);
    machine_.keyboard().flush();
}

void Bios::sleep(unsigned seconds) { machine_.advance(static_cast<Nanos>(seconds) * kSecond); }

void Bios::cls() {
    if (echo_) std::fflush(stdout);
    if (machine_.vga().text_mode()) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) put_cell(row, column, ' ', kTextAttribute);
        }
    }
    row_ = 0;
    column_ = 0;
    move_hardware_cursor();
}

}  // namespace pc
