// Cycled colour tables written as runs of one colour, the way their bands are painted. A table
// holds its pattern twice in a row, so that a window of the pattern's length starting anywhere
// in the first copy never wraps: the cycles upload such a window from a moving byte offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct ColourRun {
    uint8_t count;
    uint8_t red, green, blue;  // 6-bit DAC values
};

// The pattern of `Colours` entries the runs spell, stored twice: 6 bytes a colour in all.
template <std::size_t Colours>
constexpr std::array<uint8_t, 6 * Colours> cycled_colours(std::initializer_list<ColourRun> runs) {
    std::array<uint8_t, 6 * Colours> table{};
    std::size_t entry = 0;
    for (const ColourRun& run : runs) {
        for (uint8_t k = 0; k < run.count; ++k, ++entry) {
            for (std::size_t copy : {entry, entry + Colours}) {
                table[3 * copy] = run.red;
                table[3 * copy + 1] = run.green;
                table[3 * copy + 2] = run.blue;
            }
        }
    }
    // Evaluated at compile time, a throw here is a build error: the runs must fill the pattern.
    if (entry != Colours) throw "the runs do not fill the pattern";
    return table;
}
