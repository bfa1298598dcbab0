// The colour tables the scenes cycle through bands of the DAC. A cycled pattern of N colours is
// stored twice in a row, so that the N colours from any phase of the first copy lie side by side
// and one run of DAC writes takes them without a wrap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Entries first..last of a pattern in one colour, 6-bit red, green, blue: the form the bands'
// tables are drawn up in.
struct ColourRun {
    uint8_t first, last;
    uint8_t red, green, blue;
};

// The pattern of `Colours` entries the runs spell, stored twice: 6 bytes a colour in all. The
// runs must cover the entries in order; evaluated at compile time, a gap or an overlap is a
// build error.
template <size_t Colours, size_t Runs>
constexpr std::array<uint8_t, 6 * Colours> cycled_colours(const ColourRun (&runs)[Runs]) {
    std::array<uint8_t, 6 * Colours> table{};
    size_t next = 0;
    for (const ColourRun& run : runs) {
        if (run.first != next || run.last < run.first) throw "colour runs out of order";
        for (size_t entry = run.first; entry <= run.last; ++entry) {
            for (size_t copy : {entry, entry + Colours}) {
                table[3 * copy] = run.red;
                table[3 * copy + 1] = run.green;
                table[3 * copy + 2] = run.blue;
            }
        }
        next = size_t(run.last) + 1;
    }
    if (next != Colours) throw "colour runs short of the pattern";
    return table;
}

// A pattern given entry by entry (grey levels, or colours three bytes each), stored twice.
template <size_t N>
constexpr std::array<uint8_t, 2 * N> twice(const std::array<uint8_t, N>& once) {
    std::array<uint8_t, 2 * N> both{};
    for (size_t i = 0; i < N; ++i) both[i] = both[N + i] = once[i];
    return both;
}
