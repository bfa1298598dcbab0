// zobravine-data OUT: writes every data file the demo reads into OUT/maps, OUT/sprites and
// OUT/music: the registered pictures (file_writers.h) and the song. A picture the demo could
// not take (too many tiles, colours outside the palette discipline, a size its loader cannot
// cut) stops the generator with a message naming it and status 1.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "file_writers.h"
#include "song/song.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zobravine-data OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::string current;  // what is being written, for the message
    try {
        for (const data::NamedWriter& writer : data::registered_writers()) {
            current = writer.files;
            writer.write(root);
        }
        current = "music/atwist.imf";
        std::filesystem::create_directories(root / "music");
        data::write_song(root / "music/atwist.imf");
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "zobravine-data: %s: %s\n", current.c_str(), fault.what());
        return 1;
    }
    return 0;
}
