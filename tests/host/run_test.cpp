// Headless runs of small programs through host::run: frame limit, scripted keys, trace,
// screenshots, sound, determinism and the failure paths.
#include "host/program/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host_support.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "test_program.h"

namespace {


host::Options headless(uint64_t frames) {
    host::Options options;
    options.headless = true;
    options.frames = frames;
    return options;
}

// The numbers after "name": in each trace line.
std::vector<long long> field(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<long long> values;
    const std::string key = "\"" + name + "\":";
    for (const std::string& line : lines) {
        const size_t at = line.find(key);
        values.push_back(at == std::string::npos ? LLONG_MIN : std::atoll(line.c_str() + at + key.size()));
    }
    return values;
}

TEST(RunTest, FrameLimitEndsTheRunAfterThatManyFramesWithStatusZero) {
    TestFolder dir;
    host::Options options = headless(30);
    options.trace = dir / "t.jsonl";
    EXPECT_EQ(host::run(options, test_program::main), 0);
    const auto lines = host_test::lines_of(host_test::read_file(options.trace));
    ASSERT_EQ(lines.size(), 30u);
    const auto frames = field(lines, "frame");
    const auto times = field(lines, "time_us");
    for (size_t n = 0; n < lines.size(); ++n) {
        EXPECT_EQ(frames[n], static_cast<long long>(n));
        if (n > 0) {
            EXPECT_GT(times[n], times[n - 1]);
        }
        // Every registered watch, in registration order.
        EXPECT_NE(lines[n].find("\"watch\":{\"frames_drawn\":"), std::string::npos) << lines[n];
        EXPECT_NE(lines[n].find(",\"last_key\":-1}}"), std::string::npos) << lines[n];
    }
    // The program counts the retraces it waited for: it saw nearly every frame.
    EXPECT_GE(field(lines, "frames_drawn").back(), 25);
    EXPECT_NE(lines.back().find("\"mode\":\"graphics\""), std::string::npos);
}

// Polls the BIOS buffer every microsecond and notes when each key turned up.
struct SeenKey {
    pc::Nanos time;
    uint8_t ascii;
    uint8_t scan;
};
std::vector<SeenKey> seen_keys;

int poll_keys(int, char**) {
    pc::Machine& machine = pc::current_machine();
    while (true) {
        inp(0x3DA);
        while (!machine.keyboard().empty()) {
            const uint16_t key = machine.keyboard().pop();
            seen_keys.push_back({machine.now(), static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8)});
        }
    }
}

TEST(RunTest, ScriptedKeysArriveAtTheHandOverOfTheirFrame) {
    TestFolder dir;
    seen_keys.clear();
    host::Options options = headless(20);
    options.trace = dir / "t.jsonl";
    options.keys = host::parse_key_list("3:esc,7:a,7:enter,12:0");
    EXPECT_EQ(host::run(options, poll_keys), 0);
    const auto times = field(host_test::lines_of(host_test::read_file(options.trace)), "time_us");
    ASSERT_EQ(times.size(), 20u);

    struct Expected {
        size_t frame;
        uint8_t ascii, scan;
    };
    const Expected expected[] = {{3, 27, 0x01}, {7, 'a', 0x1E}, {7, 13, 0x1C}, {12, '0', 0x0B}};
    ASSERT_EQ(seen_keys.size(), std::size(expected));
    for (size_t i = 0; i < seen_keys.size(); ++i) {
        const long long seen_us = seen_keys[i].time / 1000;
        EXPECT_GE(seen_us, times[expected[i].frame]) << "key " << i << " came before its frame";
        EXPECT_LT(seen_us, times[expected[i].frame + 1]) << "key " << i << " came a frame late";
        EXPECT_EQ(seen_keys[i].ascii, expected[i].ascii);
        EXPECT_EQ(seen_keys[i].scan, expected[i].scan);
    }
}

struct Outputs {
    std::string trace, wav, screenshot;
};

Outputs run_with_keys(const TestFolder& dir, const std::string& name, const std::string& keys) {
    host::Options options = headless(60);
    options.trace = dir / (name + ".jsonl");
    options.wav = dir / (name + ".wav");
    options.screenshots.push_back({50, dir / (name + ".png")});
    if (!keys.empty()) options.keys = host::parse_key_list(keys);
    EXPECT_EQ(host::run(options, test_program::main), 0);
    return {host_test::read_file(options.trace), host_test::read_file(options.wav),
            host_test::read_file(options.screenshots[0].file)};
}

TEST(RunTest, SameKeysGiveByteIdenticalTracesPicturesAndSamples) {
    TestFolder dir;
    const Outputs first = run_with_keys(dir, "first", "20:a,40:space");
    const Outputs second = run_with_keys(dir, "second", "20:a,40:space");
    ASSERT_FALSE(first.trace.empty());
    ASSERT_GT(first.wav.size(), 44u);
    ASSERT_FALSE(first.screenshot.empty());
    EXPECT_TRUE(first.trace == second.trace);
    EXPECT_TRUE(first.wav == second.wav);
    EXPECT_TRUE(first.screenshot == second.screenshot);

    // The keys reached the program: it shows the last one it read.
    const auto last_key = field(host_test::lines_of(first.trace), "last_key");
    EXPECT_EQ(last_key[20], -1);
    EXPECT_EQ(last_key[25], 'a');
    EXPECT_EQ(last_key[45], ' ');
    const Outputs unkeyed = run_with_keys(dir, "unkeyed", "");
    EXPECT_FALSE(unkeyed.trace == first.trace);
}

TEST(RunTest, EscapeEndsTheProgramItselfWithItsStatus) {
    TestFolder dir;
    host::Options options = headless(1000);
    options.trace = dir / "t.jsonl";
    options.keys = host::parse_key_list("30:esc");
    EXPECT_EQ(host::run(options, test_program::main), 0);
    const auto lines = host_test::lines_of(host_test::read_file(options.trace));
    // Read in the frame after its hand-over; the program then returns to text mode and ends.
    EXPECT_GE(lines.size(), 31u);
    EXPECT_LE(lines.size(), 33u);
}

TEST(RunTest, ScreenshotShowsWhatTheProgramDrewAndTheCycleMovingOn) {
    TestFolder dir;
    host::Options options = headless(45);
    options.screenshots = {{40, dir / "a.png"}, {41, dir / "b.png"}};
    ASSERT_EQ(host::run(options, test_program::main), 0);
    const host_test::Picture a = host_test::read_png(dir / "a.png");
    const host_test::Picture next = host_test::read_png(dir / "b.png");
    ASSERT_EQ(a.width, 640);
    ASSERT_EQ(a.height, 480);
    ASSERT_EQ(next.width, 640);

    // Mode X on the monitor: each pixel two dots wide and two scan lines high.
    for (int y = 2 * test_program::kSplitRow; y < 480; ++y) {
        const int stripe = (y / 2 - test_program::kSplitRow) / test_program::kStripeHeight;
        const uint32_t want = test_program::rgb(test_program::stripe_colour(stripe));
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(a.at(x, y), want) << x << "," << y;
        }
    }
    // The bars: one colour each, all sixteen cycled colours, and one frame later every bar
    // shows its right-hand neighbour's colour.
    std::set<uint32_t> all_cycled, shown;
    for (int k = 0; k < test_program::kCycled; ++k) all_cycled.insert(test_program::rgb(test_program::cycled_colour(k)));
    auto bar = [](const host_test::Picture& picture, int b) { return picture.at(2 * test_program::kBarWidth * b, 0); };
    for (int b = 0; b < test_program::kCycled; ++b) {
        for (int y = 0; y < 2 * test_program::kSplitRow; ++y) {
            for (int x = 2 * test_program::kBarWidth * b; x < 2 * test_program::kBarWidth * (b + 1); ++x) {
                ASSERT_EQ(a.at(x, y), bar(a, b)) << x << "," << y;
            }
        }
        shown.insert(bar(a, b));
        EXPECT_EQ(bar(next, b), bar(a, (b + 1) % test_program::kCycled)) << "bar " << b;
    }
    EXPECT_EQ(shown, all_cycled);
}

TEST(RunTest, WithoutTheCardTheSoundIsSilenceOfTheRunsLength) {
    TestFolder dir;
    host::Options options = headless(40);
    options.machine.adlib = false;
    options.wav = dir / "s.wav";
    options.trace = dir / "t.jsonl";
    ASSERT_EQ(host::run(options, test_program::main), 0);
    const host_test::Sound sound = host_test::read_wav(options.wav);
    EXPECT_EQ(sound.rate, pc::kOplSampleRate);
    EXPECT_TRUE(std::all_of(sound.samples.begin(), sound.samples.end(), [](int16_t s) { return s == 0; }));
    const long long last_us = field(host_test::lines_of(host_test::read_file(options.trace)), "time_us").back();
    const long long at_last_frame = last_us * pc::kOplSampleRate / 1'000'000;
    EXPECT_GE(static_cast<long long>(sound.samples.size()), at_last_frame);
    EXPECT_LT(static_cast<long long>(sound.samples.size()), at_last_frame + pc::kOplSampleRate / 50);
}

TEST(RunTest, TheNoteStartsWhenTheTimerInterruptPlaysIt) {
    TestFolder dir;
    host::Options options = headless(40);
    options.wav = dir / "s.wav";
    ASSERT_EQ(host::run(options, test_program::main), 0);
    const host_test::Sound sound = host_test::read_wav(options.wav);
    // Twelve 60 Hz ticks after the timer is set (early in the first frames): 200 ms.
    const size_t before = pc::kOplSampleRate * 150 / 1000, after = pc::kOplSampleRate * 300 / 1000;
    ASSERT_GT(sound.samples.size(), after + 1000);
    int quiet_peak = 0, loud_peak = 0;
    for (size_t i = 0; i < before; ++i) quiet_peak = std::max(quiet_peak, std::abs(int{sound.samples[i]}));
    for (size_t i = after; i < sound.samples.size(); ++i) loud_peak = std::max(loud_peak, std::abs(int{sound.samples[i]}));
    EXPECT_LT(quiet_peak, 64);
    EXPECT_GT(loud_peak, 1000);
}

TEST(RunTest, TheOplOptionPicksTheSoundCore) {
    TestFolder dir;
    std::vector<std::vector<int16_t>> sounds;
    for (pc::OplCore core : {pc::OplCore::Nuked, pc::OplCore::Mame, pc::OplCore::Woody}) {
        host::Options options = headless(30);
        options.machine.opl_core = core;
        options.wav = dir / "s.wav";
        ASSERT_EQ(host::run(options, test_program::main), 0);
        sounds.push_back(host_test::read_wav(options.wav).samples);
        EXPECT_TRUE(std::any_of(sounds.back().begin(), sounds.back().end(), [](int16_t s) { return s != 0; }));
    }
    // The same note from three emulators: as long, never sample for sample the same.
    EXPECT_EQ(sounds[0].size(), sounds[1].size());
    EXPECT_EQ(sounds[1].size(), sounds[2].size());
    EXPECT_NE(sounds[0], sounds[1]);
    EXPECT_NE(sounds[0], sounds[2]);
    EXPECT_NE(sounds[1], sounds[2]);
}

// Asks the far heap for 100 KB and returns 1 when it got them.
int allocate_100_kb(int, char**) { return far_calloc(100, 1024) ? 1 : 0; }

TEST(RunTest, TheMemoryOptionSizesTheFarHeap) {
    struct Case {
        unsigned kb;
        int got;
    };
    for (const Case& c : {Case{64, 0}, Case{99, 0}, Case{101, 1}, Case{512, 1}}) {
        host::Options options = headless(5);
        options.machine.far_heap_kb = c.kb;
        EXPECT_EQ(host::run(options, allocate_100_kb), c.got) << c.kb << " KB";
    }
}

TEST(RunTest, AnOutputThatCannotBeWrittenStopsTheRunWithOneLine) {
    TestFolder dir;
    host::Options options = headless(200);
    options.trace = dir / "t.jsonl";
    options.screenshots = {{5, dir / "missing/shot.png"}};
    try {
        host::run(options, test_program::main);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("missing/shot.png"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    // It stopped at the failure, not at the frame limit.
    EXPECT_LE(host_test::lines_of(host_test::read_file(options.trace)).size(), 7u);
}

TEST(RunTest, OutputFilesThatCannotBeMadeFailBeforeTheProgramRuns) {
    TestFolder dir;
    for (auto set : {+[](host::Options& o, const std::string& p) { o.trace = p; },
                     +[](host::Options& o, const std::string& p) { o.wav = p; },
                     +[](host::Options& o, const std::string& p) { o.record = p; }}) {
        host::Options options = headless(10);
        set(options, dir / "missing/out");
        bool ran = false;
        try {
            host::run(options, [&](int, char**) {
                ran = true;
                return 0;
            });
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("missing/out"), std::string::npos) << error.what();
        }
        EXPECT_FALSE(ran);
    }
}

TEST(RunTest, AScreenshotThatNeverCameIsOneLineAndStatusOne) {
    // The program ends by itself (status 0) before the frame comes.
    TestFolder dir;
    host::Options options = headless(100);
    options.screenshots = {{2, dir / "early.png"}, {50, dir / "late.png"}};
    testing::internal::CaptureStderr();
    const int status = host::run(options, [](int, char**) {
        for (int frame = 0; frame < 10; ++frame) {
            while ((inp(0x3DA) & 8) == 0) {
            }
            while ((inp(0x3DA) & 8) != 0) {
            }
        }
        return 0;
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "zobravine: frame 50 never came; " + (dir / "late.png").string() + " not written\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "early.png"));
}

TEST(RunTest, AnExceptionOutOfTheProgramIsOneLineAndStatusOne) {
    const char* argv[] = {"zobravine", "--headless", "--data", ZOBRAVINE_DATA_DIR, "throw", nullptr};
    testing::internal::CaptureStderr();
    const int status = host::main(5, const_cast<char**>(argv), test_program::main);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "zobravine: the test program gave up\n");
}

TEST(RunTest, TheSceneArgumentIsTheProgramsOwnFirstArgument) {
    host::Options options = headless(10);
    options.scene = "where";
    testing::internal::CaptureStdout();
    const int status = host::run(options, test_program::main);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, test_program::kWhereStatus);
    EXPECT_NE(out.find("argv[0]=zobravine\nargv[1]=where\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("argv[2]"), std::string::npos) << out;
}

}  // namespace
