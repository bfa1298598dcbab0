// The generator's list of what it writes. Each piece of art registers its writer once, beside
// its drawing code, with a namespace-scope object:
//
//     const data::WriterRegistration ship_files("maps/13_ship", write_ship);
//
// and the generator's main runs every registered writer. A new file (a scene's pictures in
// tools/data/scenes/, say) so needs no edit of main or of the build: every .cpp file of this
// folder and of scenes/ is compiled in.
//
// A table the demo compiles in rather than reads (the turning cog's rows and shades, which must
// agree with its sheet) is written as a C++ source by a writer registered for the demo's
// sources: `zobravine-data --demo-sources DIR` runs those into DIR at build time. The program's
// icon is written the same way for the install: `zobravine-data --icons DIR`.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace data {

using FileWriter = void (*)(const std::filesystem::path& root);

enum class WriterOutput { data_set, demo_sources, icons };

struct NamedWriter {
    std::string files;  // what it writes, for messages: "maps/0_win"
    FileWriter write;
    WriterOutput output;
};

struct WriterRegistration {
    WriterRegistration(std::string files, FileWriter write, WriterOutput output = WriterOutput::data_set);
};

// Every writer registered for `output`, in the order of their names.
std::vector<NamedWriter> registered_writers(WriterOutput output);

}  // namespace data
