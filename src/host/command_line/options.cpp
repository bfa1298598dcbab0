/*
 * Turns the host's command line into one Options value and builds the text for help and version.
 * parse_options walks the arguments once, passing values through small helpers that parse, check
 * and store them; only when the walk is over does it test options against each other, so their
 * order on the line does not matter. Bad input leaves as a UsageError whose message names the
 * option concerned, and no partly filled Options reaches the caller. The help text is mostly fixed
 * wording, with the scene list and the settings path filled in at run time.
 */
#include "host/command_line/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "host/study/scene_names.h"
#include "host/system/system.h"

namespace host {

namespace {

// Upper bound for --memory, in KB. There is no lower bound, so 0 is accepted.
constexpr unsigned kConventionalMemoryKb = 640;

// from_chars skips no blanks and takes no sign for an unsigned type, so " 5", "+5" and "-5" all
// fail. The whole text must be used up: "12k" stops at the k and is refused, as is a number too
// large for 64 bits.
uint64_t parse_count(std::string_view text, std::string_view what) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        throw UsageError(std::string(what) + " needs a whole number, got '" + std::string(text) + "'");
    }
    return value;
}

// FRAME:REST, as in --keys and --screenshot.
std::pair<uint64_t, std::string_view> split_frame(std::string_view item, std::string_view what) {
    // The first colon splits, so the rest may hold more of them: "100:C:\a.png" gives frame 100
    // and "C:\a.png". The second half is a view into the caller's text, which has to outlive it.
    const size_t colon = item.find(':');
    if (colon == std::string_view::npos) {
        throw UsageError(std::string(what) + " needs FRAME:" + (what == "--keys" ? "KEY" : "FILE") +
                         ", got '" + std::string(item) + "'");
    }
    return {parse_count(item.substr(0, colon), what), item.substr(colon + 1)};
}

pc::OplCore parse_opl_core(std::string_view name) {
    if (const std::optional<pc::OplCore> core = opl_core_by_name(name)) return *core;
    throw UsageError("--opl needs nuked, mame or woody, got '" + std::string(name) + "'");
}

// An empty target stands for "not given yet". That is why an empty value is refused: once stored,
// it would let a second use of the option pass unnoticed.
void set_once(std::string& target, std::string_view option, std::string value, std::string_view what = "a file name") {
    if (!target.empty()) throw UsageError(std::string(option) + " is given twice");
    if (value.empty()) throw UsageError(std::string(option) + " needs " + std::string(what));
    target = std::move(value);
}

// A file named for another format than the one written would mislead whatever opens it; a name
// without an extension claims none.
void check_extension(std::string_view option, const std::string& file, std::string_view format,
                     std::string_view extension) {
    // The extension is the part from the last dot, so "take.tar.wav" counts as .wav. A name that
    // is only a dot and letters, such as ".wav", has no extension and passes, while "take." has
    // the extension "." and is refused.
    std::string given = std::filesystem::path(file).extension().string();
    // Lower case makes "TAKE.WAV" acceptable. The lambda takes unsigned char because tolower is
    // undefined for negative values, which plain char can hold for bytes above 127.
    std::transform(given.begin(), given.end(), given.begin(), [](unsigned char c) { return std::tolower(c); });
    if (given.empty() || given == extension) return;
    throw UsageError(std::string(option) + " writes " + std::string(format) + ": '" + file + "' should end in " +
                     std::string(extension));
}

}  // namespace

// Matching is exact, capitals included. An unknown name gives an empty result instead of an
// exception, so the caller can word its own error.
std::optional<pc::OplCore> opl_core_by_name(std::string_view name) {
    if (name == "nuked") return pc::OplCore::Nuked;
    if (name == "mame") return pc::OplCore::Mame;
    if (name == "woody") return pc::OplCore::Woody;
    return std::nullopt;
}

// The list needs at least one item. An empty list, a doubled comma or a comma at the end yields an
// empty item, which split_frame refuses for want of a colon.
std::vector<ScriptedKey> parse_key_list(const std::string& list) {
    std::vector<ScriptedKey> keys;
    std::string_view rest = list;
    while (true) {
        const size_t comma = rest.find(',');
        // Without a further comma the position is npos, and substr then takes all that is left as
        // the last item.
        const std::string_view item = rest.substr(0, comma);
        const auto [frame, name] = split_frame(item, "--keys");
        const std::optional<PcKey> key = key_by_name(name);
        if (!key) {
            throw UsageError("--keys: unknown key '" + std::string(name) +
                             "' (esc, space, enter, a-z, 0-9)");
        }
        keys.push_back({frame, *key});
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    // Items may be typed in any order and come out by frame. The sort is stable so that keys on
    // one frame keep their typed order: "30:b,10:a,30:c" becomes a, b, c.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
    return keys;
}

// Throws at the first fault met. Most options that set a plain value may be repeated, and the last
// one wins; the file options, --audio-device and --keys refuse a repeat.
Options parse_options(int argc, const char* const* argv) {
    Options options;
    bool options_ended = false;
    bool keys_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // The empty test comes before the first character is read, and an empty argument counts as
        // the scene. A scene starting with a minus sign has to follow "--"; otherwise "-3" is
        // taken for an unknown option. The scene's text is kept as typed, without parsing.
        if (options_ended || argument.empty() || argument[0] != '-') {
            if (options.scene) throw UsageError("unexpected argument '" + std::string(argument) + "'");
            options.scene = std::string(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // --name VALUE or --name=VALUE.
        std::string_view name = argument;
        // Being optional keeps "--wav=", an attached but empty value, apart from "--wav", whose
        // value is the next argument. Only the first equals sign splits, so "--record=a=b.mp4"
        // names the file "a=b.mp4".
        std::optional<std::string_view> attached;
        if (const size_t equals = argument.find('='); equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            attached = argument.substr(equals + 1);
        }
        // May step i past the argument it consumes, so each option must call it at most once. The
        // next argument is taken whatever it looks like: "--wav --stats" records to a file called
        // "--stats".
        auto value = [&]() -> std::string {
            if (attached) return std::string(*attached);
            if (i + 1 >= argc) throw UsageError(std::string(name) + " needs a value");
            return argv[++i];
        };
        // Each option without a value calls this first, so that "--headless=no" is an error and
        // does not switch headless on.
        auto flag = [&] {
            if (attached) throw UsageError(std::string(name) + " takes no value");
        };
        // Keeps the bare name even when the value equals the default, which the stored value alone
        // could not show.
        options.given.insert(std::string(name));

        // Only sets a flag and lets the walk go on, so "--help" followed by an unknown option
        // still throws.
        if (name == "--help" || name == "-h") {
            flag();
            options.help = true;
        } else if (name == "--version") {
            flag();
            options.version = true;
        } else if (name == "--list-audio-devices") {
            flag();
            options.list_audio_devices = true;
        } else if (name == "--audio-device") {
            set_once(options.audio.device, name, value(), "a device name");
        } else if (name == "--volume") {
            const uint64_t percent = parse_count(value(), name);
            // The range is tested on the 64-bit number, before narrowing to int: 4294967346 could
            // otherwise wrap to 50 and pass.
            if (percent > 100) throw UsageError("--volume needs 0 to 100 (percent), got " + std::to_string(percent));
            options.audio.volume = static_cast<int>(percent);
        } else if (name == "--start") {
            options.start = parse_count(value(), name);
        } else if (name == "--scale") {
            const uint64_t scale = parse_count(value(), name);
            if (scale < 1 || scale > static_cast<uint64_t>(kLargestScale)) {
                throw UsageError("--scale needs 1 to " + std::to_string(kLargestScale) + ", got " + std::to_string(scale));
            }
            options.scale = static_cast<int>(scale);
        } else if (name == "--fullscreen") {
            flag();
            options.fullscreen = true;
        } else if (name == "--inspector") {
            flag();
            options.inspector = true;
        } else if (name == "--stats") {
            flag();
            options.stats = true;
        } else if (name == "--headless") {
            flag();
            options.headless = true;
        } else if (name == "--no-adlib") {
            flag();
            options.machine.adlib = false;
        } else if (name == "--frames") {
            const uint64_t frames = parse_count(value(), name);
            // Zero is refused here, which also keeps the "last frame" of the message further down,
            // frames - 1, from wrapping.
            if (frames == 0) throw UsageError("--frames needs at least 1 frame");
            options.frames = frames;
        } else if (name == "--keys") {
            // A second list would replace the first instead of adding to it, so it is refused.
            if (keys_given) throw UsageError("--keys is given twice");
            keys_given = true;
            options.keys = parse_key_list(value());
        } else if (name == "--screenshot") {
            // The string needs a name of its own: split_frame returns a view into it, which would
            // dangle if value() were passed directly.
            const std::string item = value();
            const auto [frame, file] = split_frame(item, name);
            if (file.empty()) throw UsageError("--screenshot needs FRAME:FILE, got '" + item + "'");
            check_extension(name, std::string(file), "PNG", ".png");
            options.screenshots.push_back({frame, std::string(file)});
        } else if (name == "--record") {
            set_once(options.record, name, value());
            check_extension(name, options.record, "MP4", ".mp4");
        } else if (name == "--wav") {
            set_once(options.wav, name, value());
            check_extension(name, options.wav, "WAV", ".wav");
        } else if (name == "--trace") {
            set_once(options.trace, name, value());
            check_extension(name, options.trace, "JSON lines", ".jsonl");
        } else if (name == "--data") {
            set_once(options.data_dir, name, value());
        } else if (name == "--memory") {
            const uint64_t kb = parse_count(value(), name);
            if (kb > kConventionalMemoryKb) {
                throw UsageError("--memory: at most " + std::to_string(kConventionalMemoryKb) + " KB");
            }
            options.machine.far_heap_kb = static_cast<unsigned>(kb);
        } else if (name == "--opl") {
            options.machine.opl_core = parse_opl_core(value());
        } else {
            // Shows the argument as typed, with any attached value, where other messages use the
            // name alone.
            throw UsageError("unknown option '" + std::string(argument) + "' (see --help)");
        }
    }
    // Headless, nothing waits for the wall clock: the card's core renders beside the machine.
    options.machine.sound_thread = options.headless && threads_at_hand();
    if (options.headless && (options.scale || options.fullscreen)) {
        throw UsageError(std::string(options.scale ? "--scale" : "--fullscreen") + " needs a window, not --headless");
    }
    // Volume is compared with its default, so --headless with "--volume 100" passes as if it had
    // not been given. With both options present the message names --audio-device.
    if (options.headless && (options.audio.volume != 100 || !options.audio.device.empty())) {
        throw UsageError(std::string(options.audio.device.empty() ? "--volume" : "--audio-device") +
                         " needs a window, not --headless");
    }
    if (options.scale && options.fullscreen) throw UsageError("--scale and --fullscreen choose the window twice");
    // --frames is an exclusive end: with 100 the last frame is 99, so --start 99 leaves one frame
    // to show and --start 100 leaves none.
    if (options.frames && *options.frames <= options.start) {
        throw UsageError("--frames " + std::to_string(*options.frames) + " ends before --start " +
                         std::to_string(options.start));
    }
    // A picture can be saved only from the frames between --start and the end. With --start 50 and
    // --frames 100, frames 50 to 99 are accepted.
    for (const Screenshot& shot : options.screenshots) {
        if (shot.frame < options.start) {
            throw UsageError("--screenshot " + std::to_string(shot.frame) + " comes before --start " +
                             std::to_string(options.start));
        }
        if (options.frames && shot.frame >= *options.frames) {
            throw UsageError("--screenshot " + std::to_string(shot.frame) + " comes after the last frame, " +
                             std::to_string(*options.frames - 1) + " (--frames " + std::to_string(*options.frames) +
                             ")");
        }
    }
    return options;
}

// An empty settings path means there is no configuration folder, and the text says so in its
// place.
std::string usage(const std::filesystem::path& settings) {
    std::string text =
        "usage: zobravine [OPTIONS] [SCENE]\n"
        "\n"
        "Plays the demo; SCENE, a scene number, is handed to the demo as its own argument:\n"
        "after the intro it starts with that scene. The scenes:\n"
        "\n";
    // The scenes in two columns, numbers down the left.
    const int rows = (kSceneCount + 1) / 2;
    // The second column continues where the first ends. Fourteen scenes make 7 rows, pairing 0
    // with 7 up to 6 with 13; an odd count leaves the last row with its left half only.
    for (int row = 0; row < rows; ++row) {
        char line[64];
        const int right = row + rows;
        if (right < kSceneCount) {
            // The names are copied into strings to get a terminating zero for %s; the temporaries
            // live until the call returns. snprintf cuts a line longer than the buffer, and its
            // newline would go with it.
            std::snprintf(line, sizeof line, "  %2d %-12s %2d %s\n", row, std::string(kSceneNames[row]).c_str(), right,
                          std::string(kSceneNames[right]).c_str());
        } else {
            std::snprintf(line, sizeof line, "  %2d %s\n", row, std::string(kSceneNames[row]).c_str());
        }
        text += line;
    }
    // Fixed text: limits, defaults and key names are repeated by hand, so a change to the parsing
    // above has to be made here as well.
    text +=
        "\n"
        "  --headless               no window, no sound device, as fast as the host can\n"
        "  --frames N               end after N frames (frames count from power-on, from 0)\n"
        "  --start FRAME            run to FRAME as fast as the host can, then show, play and\n"
        "                           write everything from that frame on\n"
        "  --keys FRAME:KEY[,...]   type KEY at FRAME; KEY is esc, space, enter, a-z or 0-9\n"
        "  --screenshot FRAME:FILE  save that frame's picture as PNG (repeatable)\n"
        "  --inspector              the hardware inspector beside the picture, in the window\n"
        "                           and in screenshots\n"
        "  --record FILE.mp4        record picture and sound (H.264 and AAC, through ffmpeg)\n"
        "  --wav FILE.wav           record the sound\n"
        "  --trace FILE.jsonl       write one JSON record per frame\n"
        "  --scale N                a window of N x 640 x 480 (default: the largest that fits\n"
        "                           in about 80% of the desktop)\n"
        "  --fullscreen             start in full screen\n"
        "  --no-adlib               a machine without a sound card\n"
        "  --memory KB              size of the far heap (default 512)\n"
        "  --opl nuked|mame|woody   which OPL2 emulator makes the sound (default nuked)\n"
        "  --volume PERCENT         the window's sound at this level, 0 to 100 (default 100);\n"
        "                           --wav and --record keep the card's full level\n"
        "  --audio-device NAME      play on this sound device (default: the system's)\n"
        "  --list-audio-devices     the names --audio-device takes, one a line\n"
        "  --stats                  at the end, one line on standard error: the frames from\n"
        "                           --start on and their time, frames dropped and audio\n"
        "                           underruns in a window, CPU time, peak memory, and when\n"
        "                           the first frame was on screen\n"
        "  --data DIR               where maps/, sprites/ and music/ are (default: the\n"
        "                           current directory if it has maps/, else the data set\n"
        "                           beside the program, else the one installed with it)\n"
        "  --version                the version\n"
        "  --help                   this text\n"
        "\n"
        "Keys in the window (the demo never sees them):\n"
        "  Ctrl+Q     quit at once, wherever the demo is (closing the window does too);\n"
        "             Escape ends the demo in its scenes, turns the intro's pages and,\n"
        "             paused, waits for the demo to go on\n"
        "  F1         these keys, over the picture\n"
        "  F2         volume down, in steps of 10% (the window's sound only)\n"
        "  F3         volume up\n"
        "  F4         mute and unmute\n"
        "  Pause      stop and go on: picture and sound stand still together\n"
        "  F6         one frame forward, with its sound (pauses first when running)\n"
        "  F5         go to a scene by its number: F5, the number, Enter\n"
        "  F7         back to the start of the scene before the one on screen\n"
        "  F8         on to the start of the next scene\n"
        "  F9         the inspector beside the picture, on and off\n"
        "  F10        the inspector's video memory as four planes or as 256-colour pixels\n"
        "  F12        save the frame on screen as zobravine-NNNNNN.png in the current folder\n"
        "             (or the settings' screenshots folder)\n"
        "  Alt+Enter  full screen\n"
        "Going back (F7, F5) replays the demo from power-on as fast as the host can; it waits\n"
        "for a run that writes no --trace, --wav or --record, which hold one run.\n"
        "\n"
        "Settings: ";
    text += settings.empty() ? std::string("none (no configuration folder)") : settings.string();
    text +=
        "\n"
        "  one NAME = VALUE a line, # starting a comment; the command line's options win:\n"
        "    scale = 1-8              the window's size, as --scale\n"
        "    fullscreen = yes|no\n"
        "    opl = nuked|mame|woody\n"
        "    volume = 0-100           the window's sound, as --volume\n"
        "    audio-device = NAME      as --audio-device\n"
        "    inspector = yes|no       the window opens with it (--screenshot stays plain)\n"
        "    screenshots = FOLDER     where F12 saves: a full path, or one starting with ~/\n";
    return text;
}

// The version is joined to its neighbours by the compiler, so the macro has to expand to a string
// literal.
std::string version_line() { return "zobravine " ZOBRAVINE_VERSION "\n"; }

}  // namespace host
