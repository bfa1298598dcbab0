// The song the demo plays, composed as code: writes music/atwist.imf.
#pragma once

#include <filesystem>

namespace data {

// 92 bars of 4/4 at 7 ticks a sixteenth (60 ticks a second): 10304 ticks, 2 min 51.7 s.
constexpr int kSongTicksPerBar = 112;
constexpr int kSongBars = 92;

void write_song(const std::filesystem::path& file);

}  // namespace data
