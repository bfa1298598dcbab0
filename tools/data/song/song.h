// The song the demo plays, composed as code: writes music/atwist.imf.
#pragma once

#include <filesystem>

namespace data {

// 164 bars of 4/4 at 7 ticks a sixteenth (60 ticks a second): 18368 ticks, 5 min 6.1 s.
constexpr int kSongTicksPerBar = 112;
constexpr int kSongBars = 164;

void write_song(const std::filesystem::path& file);

}  // namespace data
