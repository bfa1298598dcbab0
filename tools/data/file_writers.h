// The generator's list of what it writes. Each piece of art registers its writer once, beside
// its drawing code, with a namespace-scope object:
//
//     const data::WriterRegistration ship_files("maps/13_ship", write_ship);
//
// and the generator's main runs every registered writer. A new file (a scene's pictures in
// tools/data/scenes/, say) so needs no edit of main or of the build: every .cpp file of this
// folder and of scenes/ is compiled in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace data {

using FileWriter = void (*)(const std::filesystem::path& root);

struct NamedWriter {
    std::string files;  // what it writes, for messages: "maps/0_win"
    FileWriter write;
};

struct WriterRegistration {
    WriterRegistration(std::string files, FileWriter write);
};

// Every registered writer, in the order of their names.
std::vector<NamedWriter> registered_writers();

}  // namespace data
