// The host's system layer as Linux gives it: programs started with their streams where they were
// asked to go, holding none of our files; how they ended and what they cost; files written and
// mended in place; temporary folders of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/system/system.h"
#include "host_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

host::ProcessSetup shell(const std::string& script, host::Stream input = host::Stream::None) {
    host::ProcessSetup setup;
    setup.arguments = {"sh", "-c", script};
    setup.input = input;
    setup.output = host::Stream::Capture;
    setup.error = host::Stream::Capture;
    return setup;
}

// Its end, or nothing when it has not ended within `limit` (it is killed then).
std::optional<host::ProcessEnd> end_within(host::Process& process, std::chrono::milliseconds limit) {
    std::optional<host::ProcessEnd> end;
    host_test::wait_until([&] { return (end = process.try_wait()).has_value(); }, limit);
    return end;
}

TEST(ProcessTest, ItsStreamsStatusDirectoryAndSettingsAreThoseAskedFor) {
    TestFolder dir;
    host::ProcessSetup setup = shell("pwd; echo \"$ZOBRAVINE_A,$ZOBRAVINE_B\"; echo wrong >&2; read line; exit 3");
    setup.directory = dir.path().string();
    // One setting takes the place of ours, the other is new.
    setenv("ZOBRAVINE_A", "ours", 1);
    setup.environment = {"ZOBRAVINE_A=theirs", "ZOBRAVINE_B=new"};
    host::Process process(setup);
    const host::ProcessEnd end = process.wait();
    unsetenv("ZOBRAVINE_A");
    EXPECT_EQ(end.exit_status, 3);
    EXPECT_EQ(end.killed_by, "");
    EXPECT_EQ(process.captured_output(), fs::canonical(dir.path()).string() + "\ntheirs,new\n");
    EXPECT_EQ(process.captured_error(), "wrong\n");
    // The end is kept.
    EXPECT_EQ(process.wait().exit_status, 3);
    EXPECT_EQ(process.try_wait()->exit_status, 3);
}

TEST(ProcessTest, AProgramThatIsNotThereIsSaidSo) {
    for (const std::string program : {"zobravine-no-such-program", "/nonexistent/ffmpeg"}) {
        host::ProcessSetup setup;
        setup.arguments = {program};
        try {
            host::Process process(setup);
            ADD_FAILURE() << program << " started";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << program << ": " << error.what();
        }
    }
}

TEST(ProcessTest, ItsInputComesThroughThePipeAndItsEndEndsTheProgram) {
    host::Process cat(shell("cat", host::Stream::Pipe));
    // Another program started meanwhile holds no end of the pipe: else cat would never see the
    // end of its input while that one runs.
    host::Process bystander(shell("sleep 30"));
    const std::string text(200'000, 'z');  // more than a pipe holds at once
    std::thread writer([&] {
        EXPECT_TRUE(cat.write_input(text.data(), text.size()));
        cat.close_input();
    });
    const std::optional<host::ProcessEnd> end = end_within(cat, 20s);
    writer.join();
    ASSERT_TRUE(end) << "cat did not see the end of its input";
    EXPECT_EQ(end->exit_status, 0);
    EXPECT_EQ(cat.captured_output(), text);
}

TEST(ProcessTest, WritingToAProgramThatHasGoneFailsWithoutKillingUs) {
    host::Process quitter(shell("exit 0", host::Stream::Pipe));
    quitter.wait();
    const std::string text(100'000, 'q');
    EXPECT_FALSE(quitter.write_input(text.data(), text.size()));
}

TEST(ProcessTest, AKilledProgramSaysBySignalAndNoStatus) {
    struct Case {
        const char* name;
        void (*end)(host::Process&);
        const char* killed_by;
    };
    const Case cases[] = {
        {"kill", [](host::Process& process) { process.kill(); }, "signal 9 (Killed)"},
        {"SIGTERM", [](host::Process& process) { process.signal(SIGTERM); }, "signal 15 (Terminated)"},
    };
    for (const Case& c : cases) {
        host::Process sleeper(shell("exec sleep 30"));
        EXPECT_FALSE(sleeper.try_wait()) << c.name;
        c.end(sleeper);
        const std::optional<host::ProcessEnd> end = end_within(sleeper, 10s);
        ASSERT_TRUE(end) << c.name;
        EXPECT_FALSE(end->exit_status) << c.name;
        EXPECT_EQ(end->killed_by, c.killed_by) << c.name;
    }
}

TEST(ProcessTest, ItsCostIsItsOwn) {
    host::Process busy(shell("i=0; while [ $i -lt 300000 ]; do i=$((i+1)); done"));
    const host::ProcessEnd end = busy.wait();
    EXPECT_EQ(end.exit_status, 0);
    EXPECT_GT(end.cpu_seconds, 0.02);
    EXPECT_GT(end.peak_megabytes, 0.1);
    EXPECT_LT(end.peak_megabytes, 100);
}

TEST(ProcessTest, AProgramOfItsOwnGroupIsNotInOurs) {
    // The fifth field of a process's stat is its group.
    host::ProcessSetup setup = shell("cut -d' ' -f5 /proc/$$/stat /proc/$PPID/stat");
    setup.own_group = true;
    host::Process process(setup);
    ASSERT_EQ(process.wait().exit_status, 0) << process.captured_error();
    const std::vector<std::string> groups = host_test::lines_of(process.captured_output());
    ASSERT_EQ(groups.size(), 2u) << process.captured_output();
    EXPECT_EQ(std::stol(groups[0]), process.id()) << "its group is its own";
    EXPECT_NE(groups[0], groups[1]) << "it is in our group";
}

TEST(FileTest, TheModesMakeReplaceAndKeepWhatIsThere) {
    TestFolder dir;
    const fs::path path = dir / "f";
    {
        host::File made(path, host::File::Mode::Create);
        ASSERT_FALSE(made.write("abcdef", 6));
    }
    try {
        host::File again(path, host::File::Mode::Create);
        ADD_FAILURE() << "made twice";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::file_exists);
    }
    {
        // Written in place from the start, the rest kept.
        host::File in_place(path, host::File::Mode::Write);
        ASSERT_FALSE(in_place.write("XY", 2));
    }
    EXPECT_EQ(host_test::read_file(path), "XYcdef");
    {
        host::File mended(path, host::File::Mode::Mend);
        char bytes[8] = {};
        EXPECT_EQ(mended.read_at(1, bytes, sizeof bytes), 5u);
        EXPECT_EQ(std::string(bytes), "Ycdef");
        EXPECT_EQ(mended.size(), 6u);
        ASSERT_FALSE(mended.cut(4));
        EXPECT_EQ(mended.size(), 4u);
        ASSERT_FALSE(mended.close());
    }
    EXPECT_EQ(host_test::read_file(path), "XYcd");
    {
        host::File replaced(path, host::File::Mode::Replace);
        EXPECT_EQ(replaced.size(), 0u);
    }
    for (const host::File::Mode mode : {host::File::Mode::Write, host::File::Mode::Mend}) {
        EXPECT_THROW(host::File(dir / "missing", mode), std::system_error);
    }
    EXPECT_THROW(host::File(dir / "no/such/folder", host::File::Mode::Replace), std::system_error);
}

TEST(FileTest, WritingAtAnOffsetLeavesThePositionWhereItWas) {
    TestFolder dir;
    host::File file(dir / "f", host::File::Mode::Replace);
    ASSERT_FALSE(file.write("head----", 8));
    ASSERT_FALSE(file.write_at(0, "HEAD", 4));
    ASSERT_FALSE(file.write("tail", 4));
    file.close();
    EXPECT_EQ(host_test::read_file(dir / "f"), "HEAD----tail");
}

TEST(FileTest, AFullDiskIsSaidSoWithWhatWentOut) {
    host::File full("/dev/full", host::File::Mode::Write);
    size_t written = 99;
    EXPECT_EQ(full.write("abc", 3, &written), std::errc::no_space_on_device);
    EXPECT_EQ(written, 0u);
    written = 99;
    EXPECT_EQ(full.write_at(0, "abc", 3, &written), std::errc::no_space_on_device);
    EXPECT_EQ(written, 0u);
}

TEST(FileTest, AStartedProgramHoldsNoneOfOurFiles) {
    TestFolder dir;
    host::File file(dir / "ours", host::File::Mode::Replace);
    host::Process lister(shell("ls -l /proc/self/fd"));
    ASSERT_EQ(lister.wait().exit_status, 0) << lister.captured_error();
    EXPECT_EQ(lister.captured_output().find("ours"), std::string::npos) << lister.captured_output();
}

TEST(TemporaryFolderTest, EachIsNewEmptyAndNamed) {
    const fs::path first = host::make_temporary_folder("zobravine-system-test");
    const fs::path second = host::make_temporary_folder("zobravine-system-test");
    EXPECT_NE(first, second);
    for (const fs::path& folder : {first, second}) {
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(folder.filename().string().starts_with("zobravine-system-test-")) << folder;
        fs::remove(folder);
    }
}

TEST(UserConfigurationFolderTest, XdgConfigHomeWhenItIsAFullPathElseDotConfigInHome) {
    struct Case {
        const char* config_home;  // null: not set
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/srv/config", "/home/someone", "/srv/config"},
        {nullptr, "/home/someone", "/home/someone/.config"},
        {"", "/home/someone", "/home/someone/.config"},
        {"relative/config", "/home/someone", "/home/someone/.config"},  // XDG: not a full path, ignored
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> config_home = saved("XDG_CONFIG_HOME"), home = saved("HOME");
    auto set = [](const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    for (const Case& c : cases) {
        set("XDG_CONFIG_HOME", c.config_home);
        set("HOME", c.home);
        EXPECT_EQ(host::user_configuration_folder(), fs::path(c.folder))
            << (c.config_home ? c.config_home : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
    set("XDG_CONFIG_HOME", config_home ? config_home->c_str() : nullptr);
    set("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
