// --start: the frames before it run as fast as the host can, with their sound rendered and
// nothing written, so that from it on the demo shows and plays exactly what a run from power-on
// shows and plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

using host_test::ProcessResult;
using host_test::run_process;

const std::string kDemo = ZOBRAVINE_BINARY;
const std::string kProgram = ZOBRAVINE_TEST_PROGRAM;

long long number_after(const std::string& line, const std::string& key) {
    return std::atoll(line.c_str() + line.find("\"" + key + "\":") + key.size() + 3);
}

TEST(SeekTest, FromTheStartFrameOnTheDemoShowsAndPlaysWhatARunFromPowerOnDoes) {
    constexpr long long kStart = 2000;
    constexpr long long kFrames = kStart + 3600;  // a minute of mode X after it
    TestFolder dir;
    auto run = [&](const std::string& name, bool seek) {
        std::vector<std::string> command{kDemo, "--headless", "--keys", "400:space,800:space", "--frames",
                                         std::to_string(kFrames), "--trace", dir / (name + ".jsonl"),
                                         "--wav", dir / (name + ".wav")};
        if (seek) command.insert(command.end(), {"--start", std::to_string(kStart)});
        const ProcessResult result = run_process(command);
        ASSERT_EQ(result.status, 0) << result.err;
    };
    run("plain", false);
    run("seek", true);

    const auto plain = host_test::lines_of(host_test::read_file(dir / "plain.jsonl"));
    const auto seek = host_test::lines_of(host_test::read_file(dir / "seek.jsonl"));
    ASSERT_EQ(plain.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(seek.size(), static_cast<size_t>(kFrames - kStart));
    // Every frame from the start on, its picture CRC first of all, as the plain run has it.
    EXPECT_EQ(number_after(seek.front(), "frame"), kStart);
    EXPECT_EQ(seek.front(), plain[kStart]);
    EXPECT_TRUE(std::equal(seek.begin(), seek.end(), plain.begin() + kStart)) << "a later frame differs";

    // The sound from the start frame's hand-over on: the plain run's samples, each of them.
    const host_test::Sound plain_sound = host_test::read_wav(dir / "plain.wav");
    const host_test::Sound seek_sound = host_test::read_wav(dir / "seek.wav");
    ASSERT_GT(seek_sound.samples.size(), static_cast<size_t>(60 * seek_sound.rate));
    ASSERT_LT(seek_sound.samples.size(), plain_sound.samples.size());
    const size_t lead = plain_sound.samples.size() - seek_sound.samples.size();
    EXPECT_TRUE(std::equal(seek_sound.samples.begin(), seek_sound.samples.end(), plain_sound.samples.begin() + lead));
    // And it begins where the frame before the start was handed over.
    const double lead_seconds = static_cast<double>(number_after(plain[kStart - 1], "time_us")) / 1e6;
    EXPECT_NEAR(static_cast<double>(lead), lead_seconds * plain_sound.rate, 1.0);
}

TEST(SeekTest, ASeekLongerThanASecondSaysHowItGoesOnStandardError) {
    TestFolder dir;
    const ProcessResult result =
        run_process({kProgram, "--headless", "--no-adlib", "--start", "60000", "--frames", "60001", "--trace", dir / "t.jsonl"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("zobravine: seeking to frame 60000: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("%)"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("done, 60000 frames in "), std::string::npos) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
    EXPECT_EQ(host_test::whole_lines(dir / "t.jsonl"), 1u);
}

TEST(SeekTest, AShortSeekIsQuietAndAProgramEndingBeforeTheStartSaysSo) {
    const ProcessResult quiet = run_process({kProgram, "--headless", "--start", "50", "--frames", "60"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");

    TestFolder dir;
    const ProcessResult early = run_process({kProgram, "--headless", "--start", "50", "--wav", dir / "s.wav", "where"});
    EXPECT_EQ(early.status, 7);
    EXPECT_NE(early.err.find("ended before frame 50"), std::string::npos) << early.err;
    EXPECT_TRUE(host_test::read_wav(dir / "s.wav").samples.empty());
}

}  // namespace
