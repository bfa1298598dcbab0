// zobravine-data OUT: writes every data file the demo reads into OUT/maps, OUT/sprites and
// OUT/music. A picture the demo could not take (too many tiles, colours outside the palette
// discipline, a size its loader cannot cut) stops the generator with a message and status 1.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "recurring.h"
#include "song/song.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zobravine-data OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    try {
        data::write_font(root);
        data::write_window(root);
        data::write_loading_bar(root);
        std::filesystem::create_directories(root / "music");
        data::write_song(root / "music/atwist.imf");
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "zobravine-data: %s\n", fault.what());
        return 1;
    }
    return 0;
}
