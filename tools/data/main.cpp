// zobravine-data OUT: writes every data file the demo reads into OUT/maps, OUT/sprites and
// OUT/music: the registered pictures (file_writers.h) and the song.
// zobravine-data --demo-sources DIR: writes the tables the demo compiles in (the turning cog's
// rows and shades) as C++ sources into DIR.
// zobravine-data --icons DIR: writes the program's icon for the desktop into DIR/hicolor.
// A picture the demo could not take (too many tiles, colours outside the palette discipline, a
// size its loader cannot cut) stops the generator with a message naming it and status 1.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "file_writers.h"
#include "song/song.h"

int main(int argc, char** argv) {
    auto output = data::WriterOutput::data_set;
    if (argc == 3 && std::strcmp(argv[1], "--demo-sources") == 0) {
        output = data::WriterOutput::demo_sources;
    } else if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) {
        output = data::WriterOutput::icons;
    } else if (argc != 2) {
        std::fprintf(stderr,
                     "usage: zobravine-data OUTPUT_FOLDER\n       zobravine-data --demo-sources SOURCE_FOLDER\n"
                     "       zobravine-data --icons ICON_FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[argc - 1];
    std::string current;  // what is being written, for the message
    try {
        for (const data::NamedWriter& writer : data::registered_writers(output)) {
            current = writer.files;
            writer.write(root);
        }
        if (output == data::WriterOutput::data_set) {
            current = "music/atwist.imf";
            std::filesystem::create_directories(root / "music");
            data::write_song(root / "music/atwist.imf");
        }
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "zobravine-data: %s: %s\n", current.c_str(), fault.what());
        return 1;
    }
    return 0;
}
