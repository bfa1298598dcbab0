// The stand-in ROM BIOS and DOS services the demo calls: video mode set and teletype output
// (INT 10h), the keyboard (INT 16h), the timer tick (INT 08h calling INT 1Ch), and the few DOS
// services (INT 21h AH = 0x0C, the whole-second wait, "cls", exit).
#pragma once

#include <cstdint>
#include <string>

#include "machine.h"

namespace pc {

class Bios {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr uint8_t kTextAttribute = 0x07;  // light grey on black, as DOS leaves it

    explicit Bios(Machine& machine) : machine_(machine) {}

    // What the POST leaves: text mode 3, the timer at 18.2 Hz, the default vectors.
    void power_on();

    // INT 10h.
    void set_video_mode(uint8_t mode);
    void teletype(char c);  // AH = 0x0E: CR, LF, backspace, bell, wrap and scroll
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }

    // INT 16h.
    bool key_waiting();
    uint8_t read_key();

    // DOS.
    void print(const char* text);  // DOS console output: logged, echoed, "\n" as CR LF
    void flush_keyboard();
    void sleep(unsigned seconds);
    void cls();

    // Everything written to the console since power-on (or since it was last cleared: a host
    // that runs one program after another on the same machine), and whether it also goes to
    // stdout.
    const std::string& console_log() const { return log_; }
    void clear_console_log() { log_.clear(); }
    void set_echo(bool echo) { echo_ = echo; }

    uint32_t tick_count() const { return tick_count_; }

private:
    static void timer_interrupt();  // the INT 08h stand-in
    static void return_at_once();   // the default INT 1Ch: IRET
    void put_cell(int row, int column, uint8_t character, uint8_t attribute);
    void scroll_up();
    void move_hardware_cursor();

    Machine& machine_;
    int row_ = 0;
    int column_ = 0;
    uint32_t tick_count_ = 0;
    std::string log_;
    bool echo_ = true;
};

}  // namespace pc
