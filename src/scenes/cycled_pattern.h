// The colour patterns the perspective and flat-cog scenes rotate through their DAC bands: 32
// entries stored twice, so that the 32 entries from any phase lie side by side and one run of
// DAC writes takes them without a wrap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint16_t kPatternEntries = 32;
constexpr uint16_t kCycledRgbBytes = 2 * 3 * kPatternEntries;  // 192
constexpr uint16_t kCycledGreyLevels = 2 * kPatternEntries;    // 64

// Entries first..last of a pattern in one colour (6-bit).
struct PatternRun {
    uint8_t first, last;
    uint8_t red, green, blue;
};

// The runs must cover entries 0..31 in order; a gap or an overlap does not compile.
template <size_t N>
constexpr std::array<uint8_t, kCycledRgbBytes> doubled_rgb_pattern(const PatternRun (&runs)[N]) {
    std::array<uint8_t, kCycledRgbBytes> table{};
    uint16_t next = 0;
    for (const PatternRun& run : runs) {
        if (run.first != next || run.last < run.first) throw "pattern runs out of order";
        for (uint16_t e = run.first; e <= run.last; ++e) {
            for (uint16_t copy = 0; copy < 2; ++copy) {
                const size_t at = 3 * (e + copy * kPatternEntries);
                table[at] = run.red;
                table[at + 1] = run.green;
                table[at + 2] = run.blue;
            }
        }
        next = static_cast<uint16_t>(run.last + 1);
    }
    if (next != kPatternEntries) throw "pattern runs short of 32 entries";
    return table;
}

constexpr std::array<uint8_t, kCycledGreyLevels> doubled_grey_pattern(const std::array<uint8_t, kPatternEntries>& levels) {
    std::array<uint8_t, kCycledGreyLevels> table{};
    for (uint16_t e = 0; e < kCycledGreyLevels; ++e) table[e] = levels[e % kPatternEntries];
    return table;
}
