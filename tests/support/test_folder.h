// A folder of a test's own for the files it writes, made fresh under the temporary directory
// with a unique name and removed with everything in it when the test ends. ctest runs every
// test in its own process, side by side, so no two tests may meet on a path.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "host/system/system.h"

// A file's place in a test's folder. Tests hand it to the host and to programs as text: a path
// is that text on POSIX, and on Windows, whose paths are wide, it converts to it (UTF-8) alike.
class TestPath : public std::filesystem::path {
public:
    TestPath(std::filesystem::path place) : std::filesystem::path(std::move(place)) {}
#ifdef _WIN32
    operator std::string() const { return string(); }
#endif
};

class TestFolder {
public:
    TestFolder() : path_(host::make_temporary_folder("zobravine-" + test_name())) {}
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    TestPath operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    // The running test's name, kept to characters a file name takes, so a listing of the
    // temporary directory says whose files are left behind by a test that crashed.
    static std::string test_name() {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "test";
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') c = '_';
        }
        return name.substr(0, 80);
    }

    std::filesystem::path path_;
};
