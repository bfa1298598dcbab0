// `cmake --install` of this build, as a user makes it into a prefix of their own: every file
// where the layout says, the desktop entry, the AppStream metadata and the man page as their
// tools read them, and the program, moved with its prefix, playing from the data set installed
// beside it; without one it says where it looked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installed_layout.h"

namespace {

namespace fs = std::filesystem;
using host_test::ProcessResult;
using host_test::run_process;

// Runs the build's own install step and hands the prefix back so that callers can use it inline.
// The function returns a value, so a fatal ASSERT cannot be used here: a failed install is
// recorded with its output, and the calling test carries on.
fs::path install_into(const fs::path& prefix) {
    const ProcessResult installed =
        run_process({CMAKE_COMMAND, "--install", ZOBRAVINE_BUILD_DIR, "--prefix", prefix.string()});
    if (installed.status != 0) ADD_FAILURE() << installed.out << installed.err;
    return prefix;
}

TEST(InstallTest, EveryFileLandsWhereTheLayoutSays) {
    TestFolder dir;
    const fs::path prefix = install_into(dir / "prefix");
    // Both lists are sorted, so a plain comparison catches a stray file as well as an absent one.
    // Directories are not listed, so an empty one goes unnoticed.
    EXPECT_EQ(installed::files_under(prefix), installed::expected_files());

    // The mask keeps only the read, write and execute bits; set-user-ID, set-group-ID and sticky
    // bits are not compared.
    EXPECT_EQ(fs::status(prefix / "games/zobravine").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_TRUE(host_test::read_file(prefix / "share/games/zobravine/maps/0_win.bmp") ==
                host_test::read_file(fs::path(ZOBRAVINE_DATA_DIR) / "maps/0_win.bmp"));
    // The size is read from the picture itself, so a 32-pixel image filed under 48x48 fails.
    for (const int size : installed::kIconSizes) {
        const std::string side = std::to_string(size);
        const fs::path file = prefix / ("share/icons/hicolor/" + side + "x" + side + "/apps/zobravine.png");
        const host_test::Picture icon = host_test::read_png(file);
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
    }
}

TEST(InstallTest, TheDesktopEntryMetadataAndManPageReadCleanly) {
    TestFolder dir;
    const fs::path prefix = install_into(dir / "prefix");
    const fs::path entry = prefix / "share/applications/org.zobravine.zobravine.desktop";

    const ProcessResult desktop = run_process({"desktop-file-validate", entry.string()});
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
    // The validator can print warnings and still exit with 0, so its silence is checked as well.
    EXPECT_EQ(desktop.out + desktop.err, "");
    // The launcher names the program where this install put it.
    const std::string text = host_test::read_file(entry);
    // The newlines at both ends pin the match to a whole line: a TryExec key or a longer path does
    // not satisfy it.
    EXPECT_NE(text.find("\nExec=" + (prefix / "games/zobravine").string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=zobravine\n"), std::string::npos) << text;

    const fs::path metainfo = prefix / "share/metainfo/org.zobravine.zobravine.metainfo.xml";
    const ProcessResult metadata = run_process({"appstreamcli", "validate", "--no-net", "--pedantic", metainfo.string()});
    EXPECT_EQ(metadata.status, 0) << metadata.out << metadata.err;
    EXPECT_EQ(metadata.out.find(": "), std::string::npos) << "no remark at all, pedantic ones included:\n" << metadata.out;

    // As lintian reads a man page: every warning groff has is a fault.
    const ProcessResult page = run_process({"man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                                            (prefix / "share/man/man6/zobravine.6.gz").string()},
                                           "", {"LC_ALL=C.UTF-8", "MANWIDTH=80"});
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_EQ(page.err, "");
}

TEST(InstallTest, TheManPageHasEveryOptionAndKeyTheHelpHas) {
    const ProcessResult help = run_process({ZOBRAVINE_BINARY, "--help"});
    ASSERT_EQ(help.status, 0);
    const std::string page = host_test::read_file(std::string(ZOBRAVINE_SOURCE_DIR) + "/docs/zobravine.6");
    // Gathers every absent name, so that one run reports them all.
    std::vector<std::string> missing;
    for (const std::string& line : host_test::lines_of(help.out)) {
        const size_t option = line.find("  --");
        // Only a line that begins with the two-space indent counts. For "  --frames N" the space
        // after the name is at 10, so 8 characters from column 2 give "--frames"; with no space
        // after it, the name runs to the end of the line.
        if (option == 0) {
            // As roff writes it: every hyphen a minus sign.
            const std::string name = line.substr(2, line.find(' ', 4) - 2);
            std::string roff;
            for (const char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
            if (page.find(roff) == std::string::npos) missing.push_back(name);
        }
        // This is npos on a blank line, but it is used only below, where the matched prefix makes
        // it 2.
        const size_t key = line.find_first_not_of(' ');
        if (line.rfind("  F", 0) == 0 || line.rfind("  Ctrl+", 0) == 0 || line.rfind("  Pause", 0) == 0 ||
            line.rfind("  Alt+", 0) == 0) {
            const std::string name = line.substr(key, line.find(' ', key) - key);
            // The closing newline keeps F1 from being found in an entry for F10.
            if (page.find(".B " + name + "\n") == std::string::npos) missing.push_back(name);
        }
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    // And where the settings file is, as --help says.
    EXPECT_NE(page.find("zobravine/zobravine.conf"), std::string::npos);
}

TEST(InstallTest, AMovedPrefixPlaysFromItsOwnDataSet) {
    TestFolder dir;
    install_into(dir / "installed");
    // The original prefix is gone after this, so a path fixed at install time would lead nowhere.
    fs::rename(dir / "installed", dir / "moved");
    installed::expect_plays_from_its_own_data(dir / "moved/games/zobravine");
}

TEST(InstallTest, TheProgramWithoutADataSetSaysWhereItLookedAndOfData) {
    // The program goes in one folder and runs from the other, empty one, so neither offers a data
    // set.
    TestFolder dir, work;
    fs::create_directories(dir / "alone/games");
    fs::copy_file(fs::path(ZOBRAVINE_BUILD_DIR) / "zobravine", dir / "alone/games/zobravine");
    const ProcessResult run = run_process({(dir / "alone/games/zobravine").string(), "--headless"}, work.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "") << "nothing runs";
    // The message holds resolved paths, so links in the temporary folder's path must be resolved
    // here too. canonical() throws on a path that does not exist, which is why the data folders
    // are appended afterwards.
    const std::string games = fs::canonical(dir / "alone/games").string();
    const std::string installed = fs::canonical(dir / "alone").string() + "/share/games/zobravine";
    // Comparing the whole text also fixes the search order: the working folder, data beside the
    // program, then share/games/zobravine under the parent of games.
    EXPECT_EQ(run.err, "zobravine: no data set (a folder with maps/, sprites/ and music/) in " +
                           fs::canonical(work.path()).string() + ", " + games + "/data, " + installed +
                           "; give its folder with --data DIR\n");
}

}  // namespace
