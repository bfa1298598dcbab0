/*
 * Turns the text of a settings file into a Settings value and lays that over the options of the
 * command line. load_settings reads the whole file and passes it to parse_settings, which throws
 * at the first bad line; load_settings catches this and returns an empty Settings, so one fault
 * drops the good lines too. An optional left empty means the file did not set it, which differs
 * from a set `no` or 0. apply_settings must run after the command line is parsed, because it looks
 * in options.given to tell a chosen value from a default.
 */
#include "host/command_line/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "host/system/system.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Shown when a name is unknown; it must be kept in step with the chain of comparisons in
// parse_settings.
constexpr std::string_view kNames = "scale, fullscreen, opl, volume, audio-device, inspector, screenshots";

// The file is outside input: what it says goes into a message only with its control characters
// made harmless, so that a line cannot drive the terminal it is shown on.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where plain char is signed, bytes from 0x80 up would be negative and count as below
        // 0x20; unsigned, they pass unchanged, so UTF-8 text stays readable. An escape byte 0x1B
        // becomes the four characters \x1B.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// The result is a view into the caller's text, not a copy. Stripping '\r' lets files with CRLF
// line ends read the same.
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    // For a text of blanks only, substr would throw out_of_range at npos.
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool yes_or_no(std::string_view name, std::string_view value, size_t line) {
    if (value == "yes" || value == "true" || value == "on") return true;
    if (value == "no" || value == "false" || value == "off") return false;
    throw SettingsFault(line, std::string(name) + " needs yes or no, got '" + shown(value) + "'");
}

// Only "~/" is expanded: "~" alone or "~name/x" is not absolute and is refused, as is a relative
// path.
fs::path folder(std::string_view value, const fs::path& home, size_t line) {
    if (value.starts_with("~/")) {
        if (home.empty()) throw SettingsFault(line, "screenshots starts with ~/, and there is no home folder");
        // The slash goes as well as the tilde: joined to home, a path starting with '/' would
        // replace it. With home /home/x, "~/shots" gives /home/x/shots.
        return home / value.substr(2);
    }
    const fs::path path(value);
    if (!path.is_absolute()) {
        throw SettingsFault(line, "screenshots needs a full path or one starting with ~/, got '" + shown(value) + "'");
    }
    return path;
}

}  // namespace

Settings parse_settings(std::string_view text, const fs::path& home) {
    Settings settings;
    std::set<std::string, std::less<>> seen;
    size_t number = 0;
    while (!text.empty()) {
        // Counted before blank lines and comments are skipped, so that the number in a fault
        // matches the line in an editor.
        ++number;
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without '\n' has to end the loop here: npos + 1 wraps to 0, and the same
        // text would be read forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;

        // The first '=' splits the line, so a value may hold more of them: `audio-device = a=b`
        // gives "a=b". A '#' after the value belongs to the value.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            throw SettingsFault(number, "needs NAME = VALUE, got '" + shown(line) + "'");
        }
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (!seen.insert(std::string(name)).second) throw SettingsFault(number, shown(name) + " is set twice");
        if (value.empty()) throw SettingsFault(number, shown(name) + " needs a value");

        if (name == "scale") {
            int scale = 0;
            // from_chars stops at the first character that does not fit, so `stop` must reach the
            // end: "2x" reads 2 and is still refused. A number too large for int comes back as an
            // error.
            const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
            if (error != std::errc{} || stop != value.data() + value.size() || scale < 1 || scale > kLargestScale) {
                throw SettingsFault(number,
                                    "scale needs 1 to " + std::to_string(kLargestScale) + ", got '" + shown(value) + "'");
            }
            settings.scale = scale;
        } else if (name == "fullscreen") {
            settings.fullscreen = yes_or_no(name, value, number);
        } else if (name == "opl") {
            settings.opl = opl_core_by_name(value);
            if (!settings.opl) throw SettingsFault(number, "opl needs nuked, mame or woody, got '" + shown(value) + "'");
        } else if (name == "volume") {
            int volume = -1;
            const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), volume);
            if (error != std::errc{} || stop != value.data() + value.size() || volume < 0 || volume > 100) {
                throw SettingsFault(number, "volume needs 0 to 100 (percent), got '" + shown(value) + "'");
            }
            settings.volume = volume;
        } else if (name == "audio-device") {
            // Copied, since the value is a view into text that load_settings lets go when it
            // returns.
            settings.audio_device = std::string(value);
        } else if (name == "inspector") {
            settings.inspector = yes_or_no(name, value, number);
        } else if (name == "screenshots") {
            settings.screenshots = folder(value, home, number);
        } else {
            throw SettingsFault(number, "unknown setting '" + shown(name) + "' (" + std::string(kNames) + ")");
        }
    }
    return settings;
}

fs::path settings_file() {
    const fs::path folder = user_configuration_folder();
    // Without the check, an empty folder would yield a relative path, looked up in the current
    // directory.
    return folder.empty() ? fs::path() : folder / "zobravine/zobravine.conf";
}

Settings load_settings(const fs::path& file) {
    std::error_code error;
    // With the error code, exists does not throw on a file system error but returns false, so such
    // a file silently counts as absent.
    if (file.empty() || !fs::exists(file, error)) return {};
    auto unread = [&](const std::string& why) {
        std::fprintf(stderr, "zobravine: cannot read %s: %s; going on with the defaults\n", file.string().c_str(), why.c_str());
        return Settings{};
    };
    // Asked before opening, as on some systems a folder opens as a stream and fails only when
    // read.
    if (fs::is_directory(file, error)) return unread("it is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) return unread(std::strerror(errno));
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return unread(std::strerror(errno));
    try {
        return parse_settings(text, user_home_folder());
    } catch (const SettingsFault& fault) {
        std::fprintf(stderr, "zobravine: %s:%zu: %s; going on with the defaults\n", file.string().c_str(), fault.line(),
                     fault.what());
        return {};
    }
}

void apply_settings(Options& options, const Settings& settings) {
    auto given = [&](std::string_view option) { return options.given.contains(option); };
    if (settings.opl && !given("--opl")) options.machine.opl_core = *settings.opl;
    // No option is checked for this one. Like the core, it is set before the headless return and
    // so holds for headless runs too.
    if (settings.screenshots) options.save_dir = settings.screenshots->string();
    if (options.headless) return;
    // A scale on the command line asks for a window, whatever the file says of full screen.
    if (settings.fullscreen && !given("--fullscreen") && !given("--scale")) options.fullscreen = *settings.fullscreen;
    if (settings.scale && !given("--scale")) options.scale = settings.scale;
    if (settings.inspector && !given("--inspector")) options.inspector_at_start = *settings.inspector;
    if (settings.volume && !given("--volume")) options.audio.volume = *settings.volume;
    if (settings.audio_device && !given("--audio-device")) options.audio.device = *settings.audio_device;
}

}  // namespace host
