// The song the demo plays, composed as code: writes music/atwist.imf.
#pragma once

#include <filesystem>

namespace data {
void write_song(const std::filesystem::path& file);
}
