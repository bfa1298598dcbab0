// The settings file: what each line gives, the faults it can have (each one line naming the
// file, the line and the fault, and the defaults kept), where it is, and the command line
// winning over it.
#include "host/command_line/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/system/system.h"
#include "host_support.h"

namespace {

namespace fs = std::filesystem;
using host::Options;
using host::Settings;
using host::SettingsFault;

// Handed to parse_settings as the home folder, so what ~/ becomes does not hang on who runs the
// tests.
const fs::path kHome = "/home/someone";
// A full path on any system.
const fs::path kFrames = fs::temp_directory_path() / "frames";

// Puts the program's name in front, where argv[0] belongs, before any pointer is taken: argv
// points into the strings of `arguments`, and a later insert could move them.
Options parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "zobravine");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return host::parse_options(static_cast<int>(argv.size()), argv.data());
}

// The environment that makes `folder` the user's configuration folder, as the XDG base
// directories and Windows name it.
std::vector<std::string> configuration_in(const fs::path& folder) {
    return {"XDG_CONFIG_HOME=" + folder.string(), "APPDATA=" + folder.string()};
}

TEST(SettingsTest, EachLineGivesItsSetting) {
    // The lines differ in form on purpose: a comment, leading blanks, no blanks around the =, an
    // empty line, a tab with a CRLF ending, blanks inside a value, and a last line without a
    // newline.
    const Settings settings = host::parse_settings(
        "# the window\n"
        "  scale = 3\n"
        "fullscreen=yes\n"
        "\n"
        "\topl = woody\r\n"
        "volume = 40\n"
        "audio-device = Built-in Audio Analog Stereo\n"
        "inspector = off\n"
        "screenshots = ~/Pictures/zobravine shots",
        kHome);
    EXPECT_EQ(settings.scale, 3);
    EXPECT_EQ(settings.fullscreen, true);
    EXPECT_EQ(settings.opl, pc::OplCore::Woody);
    EXPECT_EQ(settings.volume, 40);
    EXPECT_EQ(settings.audio_device, "Built-in Audio Analog Stereo");
    // off is read as no, though the fault message for this setting names just yes and no.
    EXPECT_EQ(settings.inspector, false);
    EXPECT_EQ(settings.screenshots, kHome / "Pictures/zobravine shots");
    // A full path comes back as it was written, with nothing of kHome in it.
    EXPECT_EQ(host::parse_settings("screenshots = " + kFrames.string() + "\n", kHome).screenshots, kFrames);

    // An empty text is no fault; it leaves the settings unset, which is not the same as set to no
    // or 0.
    const Settings none = host::parse_settings("", kHome);
    EXPECT_FALSE(none.scale || none.fullscreen || none.opl || none.volume || none.audio_device || none.inspector ||
                 none.screenshots);
}

TEST(SettingsTest, ALineThatDoesNotReadIsAFaultOfThatLine) {
    struct Case {
        const char* text;
        size_t line;
        // The whole of what() and not a part of it; the file's name and the line number are not in
        // it, and stand before it only in what the program prints.
        const char* fault;
    };
    // 0 and 9 lie just outside the scale's range, and 2x must fail as a whole, not read as 2. A
    // second opl is a fault of the second line, even though both values are good ones.
    const Case cases[] = {
        {"scale = 9\n", 1, "scale needs 1 to 8, got '9'"},
        {"scale = 0\n", 1, "scale needs 1 to 8, got '0'"},
        {"scale = 2x\n", 1, "scale needs 1 to 8, got '2x'"},
        {"# fine\n\nfullscreen = maybe\n", 3, "fullscreen needs yes or no, got 'maybe'"},
        {"inspector = 1\n", 1, "inspector needs yes or no, got '1'"},
        {"opl = ymf262\n", 1, "opl needs nuked, mame or woody, got 'ymf262'"},
        {"opl = woody\nopl = mame\n", 2, "opl is set twice"},
        {"volume = 150\n", 1, "volume needs 0 to 100 (percent), got '150'"},
        {"volume = loud\n", 1, "volume needs 0 to 100 (percent), got 'loud'"},
        {"audio-device =\n", 1, "audio-device needs a value"},
        {"scale =\n", 1, "scale needs a value"},
        {"volume 50\n", 1, "needs NAME = VALUE, got 'volume 50'"},
        {"colour = blue\n", 1,
         "unknown setting 'colour' (scale, fullscreen, opl, volume, audio-device, inspector, screenshots)"},
        {"screenshots = shots\n", 1, "screenshots needs a full path or one starting with ~/, got 'shots'"},
        // What the file says is shown with its control characters made harmless.
        {"scale = \x1b[2J\n", 1, "scale needs 1 to 8, got '\\x1B[2J'"},
    };
    for (const Case& c : cases) {
        try {
            // Only a SettingsFault leads past the failure below. ADD_FAILURE does not end the
            // test, so the remaining cases still run.
            host::parse_settings(c.text, kHome);
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const SettingsFault& fault) {
            EXPECT_EQ(fault.line(), c.line) << c.text;
            EXPECT_EQ(std::string(fault.what()), c.fault) << c.text;
        }
    }
    // The same kind of line is good when there is a home; with an empty one, ~/ has nothing to
    // stand for.
    EXPECT_THROW(host::parse_settings("screenshots = ~/shots\n", ""), SettingsFault) << "no home to start from";
}

TEST(SettingsTest, TheCommandLineWinsAndAHeadlessRunTakesNoneOfTheWindows) {
    // Every setting is given, so that each row below shows which of them the command line
    // displaces and which stay.
    Settings file;
    file.scale = 3;
    file.fullscreen = true;
    file.opl = pc::OplCore::Mame;
    file.inspector = true;
    file.volume = 40;
    file.audio_device = "speakers";
    file.screenshots = kFrames;
    struct Case {
        std::vector<std::string> command_line;
        std::optional<int> scale;
        bool fullscreen;
        pc::OplCore opl;
        bool inspector_at_start;
        int volume;
        const char* audio_device;
    };
    // The first row is the file alone. With --inspector the file's inspector no longer opens one
    // at the start. --headless drops the scale, full screen, inspector, volume and device, but
    // keeps the file's core, since that shapes the sound a WAV gets.
    const Case cases[] = {
        {{}, 3, true, pc::OplCore::Mame, true, 40, "speakers"},
        {{"--scale", "2"}, 2, false, pc::OplCore::Mame, true, 40, "speakers"},  // a scale asks for a window
        {{"--fullscreen"}, 3, true, pc::OplCore::Mame, true, 40, "speakers"},   // the file's scale to leave it
        {{"--opl", "nuked"}, 3, true, pc::OplCore::Nuked, true, 40, "speakers"},
        {{"--inspector"}, 3, true, pc::OplCore::Mame, false, 40, "speakers"},
        {{"--volume", "100"}, 3, true, pc::OplCore::Mame, true, 100, "speakers"},
        {{"--audio-device", "headphones"}, 3, true, pc::OplCore::Mame, true, 40, "headphones"},
        {{"--headless"}, std::nullopt, false, pc::OplCore::Mame, false, 100, ""},
    };
    for (const Case& c : cases) {
        Options options = parse(c.command_line);
        // Runs after the parse, because it fills in only what the command line has left open.
        host::apply_settings(options, file);
        const std::string shown = ::testing::PrintToString(c.command_line);
        EXPECT_EQ(options.scale, c.scale) << shown;
        EXPECT_EQ(options.fullscreen, c.fullscreen) << shown;
        EXPECT_EQ(options.machine.opl_core, c.opl) << shown;
        EXPECT_EQ(options.inspector_at_start, c.inspector_at_start) << shown;
        EXPECT_EQ(options.audio.volume, c.volume) << shown;
        EXPECT_EQ(options.audio.device, c.audio_device) << shown;
        // The same for every row, the headless one included: no command line here names a folder.
        EXPECT_EQ(options.save_dir, kFrames.string()) << shown;
    }
    // The table sees only inspector_at_start turn false for this option; here the option's own
    // flag is looked at.
    Options inspector = parse({"--inspector"});
    host::apply_settings(inspector, file);
    EXPECT_TRUE(inspector.inspector) << "--inspector itself stays, screenshots widened";
    Options plain = parse({});
    // Settings with nothing set must leave the options at their defaults.
    host::apply_settings(plain, Settings{});
    EXPECT_FALSE(plain.scale || plain.fullscreen || plain.inspector_at_start);
    EXPECT_EQ(plain.machine.opl_core, pc::OplCore::Nuked);
    EXPECT_EQ(plain.save_dir, "");
}

TEST(SettingsTest, TheHelpSaysWhereTheFileIs) {
    // zobravine/zobravine.conf in the user's configuration folder, as the program started with
    // our environment finds it.
    ASSERT_EQ(host::settings_file(), host::user_configuration_folder() / "zobravine/zobravine.conf");
    const host_test::ProcessResult help = host_test::run_process({ZOBRAVINE_BINARY, "--help"});
    // The newline in the text looked for makes the path end its line, so a longer path would not
    // pass.
    EXPECT_NE(help.out.find("Settings: " + host::settings_file().string() + "\n"), std::string::npos) << help.out;
}

TEST(SettingsTest, AMalformedFileIsOneLineAndTheRunGoesOnWithTheDefaults) {
    TestFolder config, dir;
    fs::create_directories(config / "zobravine");
    const fs::path file = config / "zobravine/zobravine.conf";
    std::ofstream(file) << "opl = woody\nscale = 2\ninspector = loud\n";
    const std::vector<std::string> environment = configuration_in(config.path());
    // Ends in --wav, so that each run can add a path of its own.
    const std::vector<std::string> past_the_pages{ZOBRAVINE_BINARY, "--headless", "--frames", "1700", "--keys",
                                                  "400:space,800:space", "--wav"};
    // Takes the command by value; past_the_pages stays as it is for the second run.
    auto with = [](std::vector<std::string> command, const std::string& wav) {
        command.push_back(wav);
        return command;
    };
    const host_test::ProcessResult run = host_test::run_process(with(past_the_pages, dir / "set.wav"), "", environment);
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole of standard error is compared, so a second message would fail here too.
    EXPECT_EQ(run.err, "zobravine: " + file.string() +
                           ":3: inspector needs yes or no, got 'loud'; going on with the defaults\n");
    // The defaults: the Nuked core, not the file's Woody of line 1 (the song has begun by then).
    const host_test::ProcessResult plain = host_test::run_process(with(past_the_pages, dir / "plain.wav"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Compared inside EXPECT_TRUE, as a failing EXPECT_EQ would print the bytes of both files.
    EXPECT_TRUE(host_test::read_file(dir / "set.wav") == host_test::read_file(dir / "plain.wav"));

    // A file that is there and cannot be read is said so too.
    fs::remove(file);
    // A folder at the file's path cannot be read as a file even by a user whom permissions do not
    // stop. The file has to go first, since a folder cannot be made over it.
    fs::create_directory(file);
    const host_test::ProcessResult unread =
        host_test::run_process({ZOBRAVINE_BINARY, "--headless", "--frames", "5"}, "", environment);
    EXPECT_EQ(unread.status, 0);
    EXPECT_EQ(unread.err, "zobravine: cannot read " + file.string() + ": it is a folder; going on with the defaults\n");
}

TEST(SettingsTest, TheFilesCoreIsTakenUnlessTheCommandLineNamesOne) {
    TestFolder config, dir;
    fs::create_directories(config / "zobravine");
    std::ofstream(config / "zobravine/zobravine.conf") << "opl = woody\n";
    const std::vector<std::string> environment = configuration_in(config.path());
    // Runs the demo with `options` and `env` and returns the WAV's bytes. The status is checked
    // with EXPECT, as ASSERT cannot be used in a function that returns a value.
    auto wav = [&](std::vector<std::string> options, const std::string& name, const std::vector<std::string>& env) {
        // Past the intro's pages, where the song has begun.
        std::vector<std::string> command{ZOBRAVINE_BINARY, "--headless", "--frames", "1700", "--keys", "400:space,800:space",
                                         "--wav", dir / name};
        command.insert(command.end(), options.begin(), options.end());
        const host_test::ProcessResult run = host_test::run_process(command, "", env);
        EXPECT_EQ(run.status, 0) << run.err;
        return host_test::read_file(dir / name);
    };
    const std::string from_file = wav({}, "file.wav", environment);
    // The same core by two ways, the file and the option, must give the same bytes.
    EXPECT_TRUE(from_file == wav({"--opl", "woody"}, "woody.wav", {}));
    // The file says woody in the first run and the option says nuked; the result must match a run
    // with neither.
    EXPECT_TRUE(wav({"--opl", "nuked"}, "nuked.wav", environment) == wav({}, "default.wav", {}));
    // Without this the two checks above would pass even if the choice of core changed nothing.
    EXPECT_FALSE(from_file == wav({}, "default2.wav", {})) << "the cores sound different";
}

}  // namespace
