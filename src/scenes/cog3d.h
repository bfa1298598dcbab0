// The turning cog: in the middle of a still picture an 80 x 132 cog turns in depth. Each frame
// its 132 lines are copied with the latches from a library of 352 rows of 80 pixels kept in the
// tile store, chosen by a table of 60 frames; its shading cycles through DAC entries 0-79 with
// a table of 30 shade sets. Both tables come from the generator, beside the sheet whose rows
// they index (cog3d_tables.cpp in the build folder).
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t kCogFrames = 60;
constexpr uint16_t kCogLines = 132;
constexpr uint16_t kCogLineBytes = 20;  // 80 pixels, four to a byte through the planes
constexpr uint16_t kCogFrameBytes = 2 * kCogLines;  // 264
constexpr uint16_t kCogRowsBytes = kCogFrames * kCogFrameBytes;  // 15840
constexpr uint16_t kCogShadeSets = 30;
constexpr uint16_t kCogShades = 80;  // DAC entries 0-79
constexpr uint16_t kCogShadesBytes = kCogShadeSets * kCogShades;  // 2400
// The library: row k at offset kCogLibraryStart + 20 k with the scene tile base, that is from
// tile slot 32 to the end of slot 141.
constexpr uint16_t kCogLibraryRows = 352;
constexpr uint16_t kCogLibraryFirstSlot = 32;
constexpr uint16_t kCogLibraryStart = 0xC7F0;
constexpr uint16_t kCogLibraryEnd = 0xE370;
// Play-page line 44, byte 28: screen pixel (112, 44) at scroll (0, 0).
constexpr uint16_t kCogDestination = 23884;

// Frame after frame, 132 video offsets of library rows.
extern const std::array<uint16_t, kCogFrames * kCogLines> cog3d_rows;
// Set after set, 80 grey levels, each written as red, green and blue.
extern const std::array<uint8_t, kCogShadesBytes> cog3d_shades;

void load_cog3d();
void run_cog3d();
// 132 lines of 20 latched bytes from the rows the frame at byte offset `frame_offset` of
// cog3d_rows names.
void draw_cog3d_frame(uint16_t frame_offset);
// DAC entries 0-79 from the shade set at byte offset cycle_pos; cycle_pos moves one set.
void cycle_palette_cog3d();
