/*
 * Checks how command-line arguments become an Options value, and which of them are refused.
 * In-process tests pass argument lists through parse() to host::parse_options and compare fields,
 * or expect a UsageError; key lists also go straight to parse_key_list. The last tests start the
 * built binary instead, to see what a user sees: exit status, standard output and standard error.
 * The limits asserted in one test are often the other side of a case refused in another, so a
 * changed range or default usually touches both.
 */
#include "host/command_line/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_support.h"

namespace {

using host::Options;
using host::parse_options;
using host::UsageError;

// Puts a program name in front, since argv[0] is not an option. The pointers are gathered after
// that insert because it can move the strings, and they stay valid until parse_options returns, as
// the by-value vector outlives the call. The array has no closing null, so the count is the one
// bound on it.
Options parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "zobravine");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(OptionsTest, NothingGivenMeansAWindowWithTheDefaultMachine) {
    const Options options = parse({});
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.frames.has_value());
    EXPECT_FALSE(options.scene.has_value());
    EXPECT_TRUE(options.machine.adlib);
    EXPECT_EQ(options.machine.opl_core, pc::OplCore::Nuked);
    // Compared with a default-built MachineConfig and not a number, so the default can change
    // there without touching this test.
    EXPECT_EQ(options.machine.far_heap_kb, pc::MachineConfig{}.far_heap_kb);
}

// Mixes the two spellings, "--screenshot 5:a.png" and "--screenshot=7:b.png", and ends with a bare
// "12", which no option claims and which therefore becomes the scene.
TEST(OptionsTest, EveryOptionLandsWhereTheRunReadsIt) {
    const Options options =
        parse({"--headless", "--frames", "300", "--keys", "40:space,10:esc", "--screenshot", "5:a.png",
               "--screenshot=7:b.png", "--record", "r.mp4", "--wav", "s.wav", "--trace=t.jsonl", "--no-adlib",
               "--memory", "64", "--data", "d", "--opl", "woody", "12"});
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 300u);
    ASSERT_EQ(options.keys.size(), 2u);
    // Sorted by frame, whatever the order given.
    EXPECT_EQ(options.keys[0], (host::ScriptedKey{10, {27, 0x01}}));
    EXPECT_EQ(options.keys[1], (host::ScriptedKey{40, {32, 0x39}}));
    // Screenshots add up when the option is repeated, unlike --keys or --wav, where a second one
    // is a usage error.
    EXPECT_EQ(options.screenshots, (std::vector<host::Screenshot>{{5, "a.png"}, {7, "b.png"}}));
    EXPECT_EQ(options.record, "r.mp4");
    EXPECT_EQ(options.wav, "s.wav");
    EXPECT_EQ(options.trace, "t.jsonl");
    EXPECT_FALSE(options.machine.adlib);
    EXPECT_EQ(options.machine.far_heap_kb, 64u);
    EXPECT_EQ(options.data_dir, "d");
    EXPECT_EQ(options.machine.opl_core, pc::OplCore::Woody);
    EXPECT_EQ(options.scene, "12");
}

// Frames count from 0, so --frames 2001 ends with frame 2000: the run holds just its start frame,
// and the screenshot falls on it. One frame fewer would end before the start and be refused.
TEST(OptionsTest, WatchingOptions) {
    const Options options = parse({"--start", "2000", "--scale=3", "--inspector", "--frames", "2001",
                                   "--screenshot", "2000:a.png"});
    EXPECT_EQ(options.start, 2000u);
    EXPECT_EQ(options.scale, 3);
    EXPECT_TRUE(options.inspector);
    EXPECT_FALSE(options.fullscreen);
    EXPECT_TRUE(parse({"--fullscreen"}).fullscreen);
    EXPECT_TRUE(parse({"--version"}).version);
    EXPECT_EQ(parse({}).start, 0u);
    EXPECT_TRUE(parse({"--stats"}).stats);
    EXPECT_FALSE(parse({}).stats);
}

// 0 and 100 are the ends of the volume range; the malformed cases below refuse 101 and -5. These
// options belong to a window, so the same list refuses them together with --headless.
TEST(OptionsTest, TheWindowsSoundIsTheListenersChoice) {
    EXPECT_EQ(parse({}).audio.volume, 100);
    EXPECT_EQ(parse({}).audio.device, "");
    const Options options = parse({"--volume", "35", "--audio-device=Null Output"});
    EXPECT_EQ(options.audio.volume, 35);
    EXPECT_EQ(options.audio.device, "Null Output");
    EXPECT_EQ(parse({"--volume=0"}).audio.volume, 0);
    EXPECT_TRUE(parse({"--list-audio-devices"}).list_audio_devices);
}

// No option names the sound thread: it follows from --headless alone.
TEST(OptionsTest, OnlyAHeadlessRunRendersTheSoundOnAThreadOfItsOwn) {
    EXPECT_TRUE(parse({"--headless"}).machine.sound_thread);
    EXPECT_FALSE(parse({}).machine.sound_thread) << "a window renders each frame's sound as it needs it";
}

TEST(OptionsTest, OplCoresByName) {
    EXPECT_EQ(parse({"--opl", "nuked"}).machine.opl_core, pc::OplCore::Nuked);
    EXPECT_EQ(parse({"--opl", "mame"}).machine.opl_core, pc::OplCore::Mame);
    EXPECT_EQ(parse({"--opl=woody"}).machine.opl_core, pc::OplCore::Woody);
}

// Without the "--" the same "--frames" would be an option lacking its value, which is a usage
// error.
TEST(OptionsTest, DoubleDashMakesTheNextArgumentTheScene) {
    EXPECT_EQ(parse({"--", "--frames"}).scene, "--frames");
    EXPECT_TRUE(parse({"--help"}).help);
}

// Scan codes follow the place of a key on the keyboard, not its character: '1' is 0x02, '9' is
// 0x0A and '0' comes after it as 0x0B, though in ASCII '0' precedes '1'. A formula from the
// character would get the digits wrong, hence both ends of the row.
TEST(OptionsTest, KeyListGivesAsciiAndScanCodes) {
    struct Case {
        const char* name;
        uint8_t ascii;
        uint8_t scan;
    };
    const Case cases[] = {
        {"esc", 27, 0x01}, {"space", 32, 0x39}, {"enter", 13, 0x1C}, {"a", 'a', 0x1E}, {"q", 'q', 0x10},
        {"m", 'm', 0x32},  {"z", 'z', 0x2C},    {"1", '1', 0x02},    {"9", '9', 0x0A}, {"0", '0', 0x0B},
    };
    for (const Case& c : cases) {
        const auto keys = host::parse_key_list("3:" + std::string(c.name));
        ASSERT_EQ(keys.size(), 1u) << c.name;
        EXPECT_EQ(keys[0].frame, 3u) << c.name;
        EXPECT_EQ(keys[0].key, (host::PcKey{c.ascii, c.scan})) << c.name;
    }
}

// The sort by frame must be stable. The list 9:b, 2:x, 9:a, 2:y becomes x, y, b, a; b stays ahead
// of a on frame 9, so ties go by the order given and not by letter.
TEST(OptionsTest, KeysOnTheSameFrameKeepTheirOrder) {
    const auto keys = host::parse_key_list("9:b,2:x,9:a,2:y");
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].key.ascii, 'x');
    EXPECT_EQ(keys[1].key.ascii, 'y');
    EXPECT_EQ(keys[2].key.ascii, 'b');
    EXPECT_EQ(keys[3].key.ascii, 'a');
}

// The exception type matters: a number beyond 64 bits must surface as a UsageError too, and any
// other exception, such as one thrown by a conversion routine, fails the case.
TEST(OptionsTest, MalformedCommandLinesAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--frames"},                  // no value
        {"--frames", "0"},             // nothing to run
        {"--frames", "-3"},
        {"--frames", "12x"},
        {"--frames", "99999999999999999999999"},  // beyond 64 bits
        {"--keys", "10"},              // no key
        {"--keys", "10:"},
        {"--keys", "x:esc"},
        {"--keys", "10:A"},            // keys are lower case
        {"--keys", "10:f1"},
        {"--keys", "10:esc,"},         // empty item
        {"--keys", "1:a", "--keys", "2:b"},
        {"--screenshot", "shot.png"},  // no frame
        {"--screenshot", "4:"},
        {"--record", ""},
        {"--wav", "a.wav", "--wav", "b.wav"},
        {"--memory", "641"},
        {"--memory", "lots"},
        {"--opl", "ymf262"},
        {"--headless=yes"},
        {"--bogus"},
        {"-x"},
        {"3", "4"},                    // one scene only
        {"--start", "soon"},
        {"--start", "100", "--frames", "100"},        // ends before it starts
        {"--start", "100", "--screenshot", "99:a.png"},  // a frame never shown
        {"--scale", "0"},
        {"--scale", "9"},
        {"--scale", "2", "--fullscreen"},
        {"--headless", "--scale", "2"},               // no window to scale
        {"--headless", "--fullscreen"},
        {"--inspector=on"},
        {"--stats=yes"},
        {"--volume", "101"},
        {"--volume", "loud"},
        {"--volume", "-5"},
        {"--audio-device", ""},
        {"--audio-device", "a", "--audio-device", "b"},
        {"--headless", "--volume", "50"},              // no window to hear
        {"--headless", "--audio-device", "Speakers"},
        {"--list-audio-devices=all"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        // Joined into one string so that a failure names the command line it came from.
        for (const std::string& argument : arguments) shown += argument + " ";
        EXPECT_THROW(parse(arguments), UsageError) << shown;
    }
}

// A file name is refused when its extension names another format. Letter case does not count, and
// a name without an extension is taken as it is; in "dir.d/rec" the dot belongs to the directory
// and makes no claim.
TEST(OptionsTest, AFileNamedForAnotherFormatThanTheOneWrittenIsRefused) {
    struct Case {
        std::vector<std::string> arguments;
        const char* said;  // empty: taken
    };
    // With --frames 10 the frames are 0 to 9. A screenshot at 10 is thus the first one refused and
    // 9 the last one taken, and the message gives both numbers.
    const Case cases[] = {
        {{"--screenshot", "50:x.jpg"}, "--screenshot writes PNG: 'x.jpg' should end in .png"},
        {{"--record", "x.avi"}, "--record writes MP4: 'x.avi' should end in .mp4"},
        {{"--record", "x.mkv"}, "--record writes MP4: 'x.mkv' should end in .mp4"},
        {{"--wav", "x.mp3"}, "--wav writes WAV: 'x.mp3' should end in .wav"},
        {{"--trace", "t.json"}, "--trace writes JSON lines: 't.json' should end in .jsonl"},
        {{"--frames", "10", "--screenshot", "50:x.png"}, "--screenshot 50 comes after the last frame, 9 (--frames 10)"},
        {{"--frames", "10", "--screenshot", "10:x.png"}, "--screenshot 10 comes after the last frame, 9 (--frames 10)"},
        {{"--frames", "10", "--screenshot", "9:x.png"}, ""},
        {{"--screenshot", "5:SHOT.PNG", "--record", "r.MP4", "--wav", "s.Wav"}, ""},
        {{"--screenshot", "5:shot", "--record", "dir.d/rec", "--trace", "trace", "--wav", ".wav"}, ""},  // no claim
    };
    for (const Case& c : cases) {
        const std::string shown = ::testing::PrintToString(c.arguments);
        if (c.said[0] == '\0') {
            EXPECT_NO_THROW(parse(c.arguments)) << shown;
            continue;
        }
        // Caught by hand because the whole message is compared, which EXPECT_THROW cannot do. The
        // failure line is reached when parse returns normally.
        try {
            parse(c.arguments);
            ADD_FAILURE() << "taken: " << shown;
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.said) << shown;
        }
    }
}

// Status 2 is kept for usage errors; a run that cannot start for another reason, such as a missing
// data directory, ends with 1. Scripts can tell the two apart, so neither may drift.
TEST(OptionsTest, TheBinaryRejectsAMalformedOptionWithOneLineAndStatusTwo) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--frames", "ten"}, {"--keys", "5:tab"}, {"--unknown"}, {"--screenshot"}}) {
        std::vector<std::string> command{ZOBRAVINE_BINARY};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const host_test::ProcessResult result = host_test::run_process(command);
        EXPECT_EQ(result.status, 2) << arguments[0];
        EXPECT_EQ(host_test::lines_of(result.err).size(), 1u) << result.err;
        // rfind with position 0 can match at the very start and nowhere else, which makes it a
        // prefix test.
        EXPECT_EQ(result.err.rfind("zobravine: ", 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// Adding an option, a scene or a host key means extending the help text as well as these lists,
// which are written out by hand.
TEST(OptionsTest, HelpPrintsUsageAndSucceeds) {
    const host_test::ProcessResult result = host_test::run_process({ZOBRAVINE_BINARY, "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("usage: zobravine [OPTIONS] [SCENE]", 0), 0u);
    for (const char* option : {"--headless", "--frames", "--keys", "--screenshot", "--record", "--wav", "--trace",
                               "--no-adlib", "--memory", "--data", "--opl", "--help", "--start", "--scale",
                               "--fullscreen", "--inspector", "--stats", "--version", "--volume", "--audio-device",
                               "--list-audio-devices"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
    // Every scene by the number the command line takes, and every host key.
    for (const char* scene : {" 0 8086", " 1 persp", " 2 land", " 3 homer", " 4 cog2d", " 5 cog3d", " 6 lisa",
                              " 7 plasma", " 8 tower", " 9 rotozoom", "10 chip", "11 ship", "12 parallax",
                              "13 credits"}) {
        // Scene numbers are right-aligned in two columns, so the leading space of " 1 persp" is
        // part of what is looked for.
        EXPECT_NE(result.out.find(scene), std::string::npos) << scene;
    }
    for (const char* key : {"Ctrl+Q", "F1", "F2", "F3", "F4", "Pause", "F5", "F6", "F7", "F8", "F9", "F10", "F12"}) {
        // The spaces on both sides keep a short name from being found inside a longer one: "  F1 "
        // does not match in a line for F10 or F12.
        EXPECT_NE(result.out.find("  " + std::string(key) + " "), std::string::npos) << key;
    }
}

// The version goes to standard output as a successful result, not to standard error.
TEST(OptionsTest, VersionPrintsOneLine) {
    const host_test::ProcessResult result = host_test::run_process({ZOBRAVINE_BINARY, "--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("zobravine ", 0), 0u) << result.out;
    EXPECT_EQ(host_test::lines_of(result.out).size(), 1u) << result.out;
}

}  // namespace
