// The types of the demo's window onto the machine (pc.h), which the machine's own classes take
// as well. They are apart from pc.h's operations so that code seeing the machine need not see
// outp, outpw and inp, names Windows' compiler headers declare for themselves.
#pragma once

#include <cstdint>

// An interrupt handler is a plain function; it runs with interrupts disabled, as the CPU enters
// an interrupt gate, and the machine re-enables them when it returns.
using InterruptHandler = void (*)();

// A far pointer is segment:offset; the null pointer is 0000:0000.
struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;
    explicit operator bool() const { return segment != 0 || offset != 0; }
    friend bool operator==(FarPtr, FarPtr) = default;
};

// The registers a far call takes in and gives back as the code left them.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    uint16_t si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0x0002;
};
