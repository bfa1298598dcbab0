// The demo loaded afresh: after a whole loop of the sequence and more, demo_load puts every
// global back as the process loaded it, so that a second run in the same process (the window's
// replay from power-on, when it goes back to a scene) shows and sounds as the first did.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "host/host_support.h"
#include "host/program/run.h"

namespace {

// Past the restart at the end of the first loop (frame 18 942) into the second loop's first scene.
constexpr uint64_t kFrames = 19'000;

void play(const std::string& trace, const std::string& wav, const host::Program& program) {
    host::Options options;
    options.headless = true;
    options.frames = kFrames;
    options.keys = host::parse_key_list("400:space,800:space");
    options.trace = trace;
    options.wav = wav;
    // One of the two cores that draw their noise from the C library's rand(): each card powered
    // on must sound as the first one did.
    options.machine.opl_core = pc::OplCore::Mame;
    options.data_dir = ZOBRAVINE_DATA_DIR;
    host::enter_data_directory(options);
    ASSERT_EQ(host::run(options, program), 0);
}

TEST(LoadTest, ASecondRunLoadedAfreshShowsAndSoundsAsTheFirst) {
    TestFolder dir;
    // The first run as the process loaded the demo; the second after demo_load.
    play(dir / "first.jsonl", dir / "first.wav", demo_main);
    play(dir / "second.jsonl", dir / "second.wav", [](int argc, char** argv) {
        demo_load();
        return demo_main(argc, argv);
    });
    const std::string first = host_test::read_file(dir / "first.jsonl");
    ASSERT_EQ(host_test::whole_lines(dir / "first.jsonl"), kFrames);
    EXPECT_NE(first.find("\"scene_state\":29"), std::string::npos) << "the first loop ended and restarted";
    EXPECT_TRUE(first == host_test::read_file(dir / "second.jsonl"));
    EXPECT_TRUE(host_test::read_file(dir / "first.wav") == host_test::read_file(dir / "second.wav"));
}

}  // namespace
