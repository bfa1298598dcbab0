// The host's command line: `zobravine [OPTIONS] [SCENE]`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop/audio.h"
#include "host/desktop/keys.h"
#include "pc/machine.h"

namespace host {

struct ScriptedKey {
    uint64_t frame = 0;
    PcKey key;
    friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

struct Screenshot {
    uint64_t frame = 0;
    std::string file;
    friend bool operator==(const Screenshot&, const Screenshot&) = default;
};

struct Options {
    bool help = false;
    bool version = false;
    bool list_audio_devices = false;
    bool headless = false;
    uint64_t start = 0;                // the first frame shown, played and written
    std::optional<int> scale;          // the window's size in multiples of 640 x 480
    bool fullscreen = false;
    bool inspector = false;            // the inspector beside the picture, in screenshots too
    bool inspector_at_start = false;   // the window opens with the inspector, screenshots stay plain
    bool stats = false;                // one line at the end: frames, time, CPU, memory, drops
    std::optional<uint64_t> frames;   // end after this many frames
    std::vector<ScriptedKey> keys;    // in frame order (stable for equal frames)
    std::vector<Screenshot> screenshots;
    std::string record;  // empty: none
    std::string wav;
    std::string trace;
    std::string data_dir;  // empty: the default lookup
    std::string save_dir;  // where F12 saves: the directory the program was started in
    pc::MachineConfig machine;
    AudioSettings audio;  // the window's sound: the device and the listener's volume
    std::optional<std::string> scene;  // handed to the demo as its argv[1]
    std::set<std::string, std::less<>> given;  // the options the command line gave, by name
};

// The window's largest size, in multiples of 640 x 480.
constexpr int kLargestScale = 8;
// An OPL2 core by the name --opl takes: nuked, mame or woody.
std::optional<pc::OplCore> opl_core_by_name(std::string_view name);

// A command line that does not parse; what() is the one line to show.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options parse_options(int argc, const char* const* argv);
// `FRAME:KEY[,FRAME:KEY...]`, sorted by frame.
std::vector<ScriptedKey> parse_key_list(const std::string& list);

// The --help text, which says where the settings file is (`settings`, empty: there is none).
std::string usage(const std::filesystem::path& settings);
// The --version line.
std::string version_line();

}  // namespace host
