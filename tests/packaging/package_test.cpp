// The Debian package as a user gets it: CPack makes it from this build; it declares the
// packages its libraries come in, so that apt brings them; lintian finds nothing wrong with it;
// dpkg installs it into a scratch root with exactly the install's files under /usr, the program
// installed there plays headless from the data set installed with it, and dpkg removes it all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installed_layout.h"

namespace {

namespace fs = std::filesystem;
using host_test::ProcessResult;
using host_test::run_process;

TEST(PackageTest, InstallsPlaysAndGoesAgainFromAScratchRoot) {
    TestFolder dir;
    const std::string config = std::string(ZOBRAVINE_BUILD_DIR) + "/CPackConfig.cmake";
    const ProcessResult made = run_process({CPACK_COMMAND, "--config", config, "-G", "DEB", "-B", (dir / "out").string()});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
        if (entry.path().extension() == ".deb") packages.push_back(entry.path());
    }
    ASSERT_EQ(packages.size(), 1u);
    const std::string package = packages[0].string();
    EXPECT_EQ(packages[0].filename().string().rfind("zobravine_", 0), 0u) << package;

    const ProcessResult fields = run_process({"dpkg-deb", "--field", package, "Package", "Section", "Depends", "Recommends"});
    ASSERT_EQ(fields.status, 0) << fields.err;
    EXPECT_NE(fields.out.find("Package: zobravine\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Section: games\n"), std::string::npos) << fields.out;
    for (const char* library : {"libsdl2-2.0-0 (", "libadplug-", "libx86emu", "libpng16-16 (", "libstdc++6 (", "libc6 ("}) {
        EXPECT_NE(fields.out.find(library), std::string::npos) << library << " is not among\n" << fields.out;
    }
    EXPECT_NE(fields.out.find("Recommends: ffmpeg\n"), std::string::npos) << "--record runs it\n" << fields.out;

    // Errors and warnings fail; lintian's own notes on how it was run (as root, say) go to its
    // standard error.
    const ProcessResult lint = run_process({"lintian", "--fail-on", "error,warning", package});
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out, "");

    const fs::path root = dir / "root";
    fs::create_directories(root / "var/lib/dpkg/info");
    fs::create_directories(root / "var/lib/dpkg/updates");
    std::ofstream(root / "var/lib/dpkg/status").flush();
    // The scratch root has none of the libraries: the dependencies are the system's, checked above.
    const std::vector<std::string> dpkg{"dpkg", "--root=" + root.string(), "--log=" + (dir / "dpkg.log").string(),
                                        "--force-not-root", "--force-depends"};
    auto run_dpkg = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), dpkg.begin(), dpkg.end());
        return run_process(arguments);
    };
    const ProcessResult installed = run_dpkg({"--install", package});
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

    EXPECT_EQ(installed::files_under(root / "usr"), installed::expected_files());
    const std::string entry = host_test::read_file(root / "usr/share/applications/org.zobravine.zobravine.desktop");
    EXPECT_NE(entry.find("\nExec=/usr/games/zobravine\n"), std::string::npos) << entry;

    installed::expect_plays_from_its_own_data(root / "usr/games/zobravine");

    const ProcessResult removed = run_dpkg({"--purge", "zobravine"});
    ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_TRUE(!fs::exists(root / "usr") || installed::files_under(root / "usr").empty())
        << "dpkg removes every file it installed";
}

}  // namespace
