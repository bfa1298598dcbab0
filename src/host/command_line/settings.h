// The settings file: the host's choices a user keeps from run to run (the window's size, full
// screen, the OPL core, the volume, the sound device, the inspector, where F12 saves), one
// `name = value` a line in the user's configuration folder. The demo itself has no settings; options on the command line
// win over the file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/command_line/options.h"
#include "pc/machine.h"

namespace host {

struct Settings {
    std::optional<int> scale;
    std::optional<bool> fullscreen;
    std::optional<pc::OplCore> opl;
    std::optional<int> volume;  // percent
    std::optional<std::string> audio_device;
    std::optional<bool> inspector;
    std::optional<std::filesystem::path> screenshots;  // a folder, used as one and for nothing else
};

// A line of the file that does not read; what() says why, without the file and line.
class SettingsFault : public std::runtime_error {
public:
    SettingsFault(size_t line, const std::string& what) : std::runtime_error(what), line_(line) {}
    size_t line() const { return line_; }

private:
    size_t line_;
};

// The settings in `text`: blank lines and lines whose first non-blank is '#' are skipped.
// `home` is what a folder starting with "~/" starts from (empty: no such folder is taken).
// Throws SettingsFault at the first line that does not read.
Settings parse_settings(std::string_view text, const std::filesystem::path& home);

// Where the file is: zobravine/zobravine.conf in the user's configuration folder; empty when
// the system gives the user none.
std::filesystem::path settings_file();

// The settings in `file`: none when it is not there; when it cannot be read or does not parse,
// one line on standard error naming it, the line and the fault, and none.
Settings load_settings(const std::filesystem::path& file);

// Takes each setting the command line left to it: --scale, --fullscreen, --inspector, --volume
// and --audio-device pass over the window's settings (a scale asks for a window), --opl over the
// core; a headless run takes none of the window's. The inspector setting opens the window with it and leaves
// --screenshot pictures as they are.
void apply_settings(Options& options, const Settings& settings);

}  // namespace host
