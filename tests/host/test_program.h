// A small program written against pc.h, run by the host in the demo's place: it sets mode 0x13,
// programs mode X (320 x 240), draws a known picture, cycles sixteen DAC entries once a frame,
// waits for every vertical retrace, and plays one OPL2 note from the timer interrupt.
//
// Picture: rows 0-119 are 16 vertical bars of 20 pixels in DAC entries 1-16 (the cycled ones);
// rows 120-239 are 15 horizontal stripes of 8 rows in the fixed entries 32-46.
// The first plain argument picks another behaviour: "where" prints its command line and the
// current directory and returns 7; "throw" throws out of the program.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "pc/pc.h"

namespace test_program {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kBarWidth = 20;
constexpr int kCycled = 16;       // DAC entries 1-16
constexpr uint8_t kStripeBase = 32;
constexpr int kStripeHeight = 8;
constexpr int kSplitRow = 120;
constexpr uint16_t kNoteTick = 12;  // timer ticks (60 Hz) before the note starts
constexpr int kWhereStatus = 7;

inline uint8_t drawn_index(int x, int y) {
    if (y < kSplitRow) return static_cast<uint8_t>(1 + x / kBarWidth);
    return static_cast<uint8_t>(kStripeBase + (y - kSplitRow) / kStripeHeight);
}

// 6-bit colours of the cycled entries (before any step) and of the fixed stripes.
inline std::array<uint8_t, 3> cycled_colour(int k) {
    return {static_cast<uint8_t>((k * 4) & 63), static_cast<uint8_t>(63 - k * 3), static_cast<uint8_t>((k * 11) & 63)};
}
inline std::array<uint8_t, 3> stripe_colour(int k) {
    return {static_cast<uint8_t>(k * 4), static_cast<uint8_t>(60 - k * 4), static_cast<uint8_t>(k * 2 + 20)};
}
// The DAC widens 6-bit values to 8 bits as (v << 2) | (v >> 4).
inline uint32_t rgb(std::array<uint8_t, 3> c) {
    auto widen = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
    return (widen(c[0]) << 16) | (widen(c[1]) << 8) | widen(c[2]);
}

inline uint16_t frames_drawn = 0;
inline int16_t last_key = -1;
inline uint16_t ticks = 0;
inline InterruptHandler previous_tick = nullptr;

inline void set_dac(uint8_t index, std::array<uint8_t, 3> c) {
    outp(0x3C8, index);
    for (uint8_t v : c) outp(0x3C9, v);
}

inline void adlib(uint8_t reg, uint8_t value) {
    // The YM3812 wants 3.3 us after the index and 23 us after the data: status reads pass it.
    outp(0x388, reg);
    for (int i = 0; i < 6; ++i) inp(0x388);
    outp(0x389, value);
    for (int i = 0; i < 35; ++i) inp(0x388);
}

inline void timer_tick() {
    if (++ticks != kNoteTick) return;
    // Channel 0, modulator 0x20 and carrier 0x23: a plain sustained tone, about 440 Hz.
    adlib(0x20, 0x01);
    adlib(0x40, 0x10);
    adlib(0x60, 0xF0);
    adlib(0x80, 0x77);
    adlib(0x23, 0x01);
    adlib(0x43, 0x00);
    adlib(0x63, 0xF0);
    adlib(0x83, 0x77);
    adlib(0xA0, 0x98);
    adlib(0xB0, 0x31);  // key on, block 4, F-number high bits 1
}

inline void set_timer_divisor(uint16_t divisor) {
    outp(0x43, 0x36);  // channel 0, low then high byte, mode 3
    outp(0x40, static_cast<uint8_t>(divisor));
    outp(0x40, static_cast<uint8_t>(divisor >> 8));
}

inline void set_mode_x() {
    bios_set_video_mode(0x13);
    outpw(0x3C4, 0x0604);  // memory mode: chain-4 off
    outpw(0x3C4, 0x0100);  // synchronous reset while the clock changes
    outp(0x3C2, 0xE3);     // 25.175 MHz, 480-line sync polarities
    outpw(0x3C4, 0x0300);
    outp(0x3D4, 0x11);
    outp(0x3D5, inp(0x3D5) & 0x7F);  // unprotect CRTC 0-7
    static constexpr uint16_t kCrtc[] = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11,
                                         0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};
    for (uint16_t value : kCrtc) outpw(0x3D4, value);
}

inline void draw() {
    for (int plane = 0; plane < 4; ++plane) {
        outpw(0x3C4, static_cast<uint16_t>(((1 << plane) << 8) | 0x02));
        for (int y = 0; y < kHeight; ++y) {
            for (int x = plane; x < kWidth; x += 4) {
                video_write(static_cast<uint16_t>(y * (kWidth / 4) + x / 4), drawn_index(x, y));
            }
        }
    }
}

inline void wait_retrace() {
    while (inp(0x3DA) & 0x08) {}
    while (!(inp(0x3DA) & 0x08)) {}
}

// The benchmarks' load: mode X, then every frame a retrace wait and 160 DAC entries rewritten.
[[noreturn]] inline void rewrite_dac_every_frame() {
    constexpr int kDacEntries = 160;
    set_mode_x();
    draw();
    for (uint16_t frame = 0;; ++frame) {
        wait_retrace();
        outp(0x3C8, 0);
        for (int i = 0; i < kDacEntries * 3; ++i) outp(0x3C9, static_cast<uint8_t>((i + frame) & 63));
    }
}

inline int draw_and_cycle() {
    frames_drawn = 0;
    last_key = -1;
    ticks = 0;
    watch("frames_drawn", &frames_drawn);
    watch("last_key", &last_key);
    con_printf("Test program\n");
    set_mode_x();
    for (int k = 0; k < 15; ++k) set_dac(static_cast<uint8_t>(kStripeBase + k), stripe_colour(k));
    draw();

    disable();
    previous_tick = get_vector(0x1C);
    set_vector(0x1C, timer_tick);
    set_timer_divisor(19886);  // 1 193 182 Hz / 19 886 = 60 Hz
    enable();

    while (true) {
        wait_retrace();
        ++frames_drawn;
        for (int i = 0; i < kCycled; ++i) set_dac(static_cast<uint8_t>(1 + i), cycled_colour((i + frames_drawn) % kCycled));
        if (key_waiting()) {
            last_key = read_key();
            if (last_key == 27) break;
        }
    }

    disable();
    set_vector(0x1C, previous_tick);
    set_timer_divisor(0);  // 65536: back to 18.2 Hz
    enable();
    adlib(0xB0, 0x11);  // key off
    bios_set_video_mode(0x03);
    return 0;
}

inline int where(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) con_printf("argv[%d]=%s\n", i, argv[i]);
    con_printf("cwd=%s\n", std::filesystem::current_path().string().c_str());
    return kWhereStatus;
}

inline int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "where") return where(argc, argv);
    if (mode == "throw") throw std::runtime_error("the test program gave up");
    return draw_and_cycle();
}

}  // namespace test_program
