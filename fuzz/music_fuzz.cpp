// Any bytes as the song: the load converts them, then the player ticks a few thousand times. Every
// event it plays must lie among the converted ones (no read outside music_buffer, whatever run
// of zero delays the file holds), and each tick must come back.
#include "loader_fuzz.h"
#include "music/music.h"

namespace {

constexpr int kTicks = 4000;
// A pass of zero delays with a single delay somewhere plays every event of the pass in one tick.
// Past the wrap the player is where it started (offset 0, the same events, the same delays), so
// a pass and the first writes after its wrap show every offset the input can reach.
constexpr long kWriteBudget = kMusicEventCount + 2;

pc::MachineConfig fast_card() {
    pc::MachineConfig config;
    config.opl_core = pc::OplCore::Woody;
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pc::Machine machine(fast_card());
    static std::vector<int16_t> sound;
    prepare_for_input(machine);
    const std::string& file = fuzz_input_file(data, size);
    long writes = 0;
    bool playable = false;
    // At the register write of an event music_pos is still that event's offset.
    machine.set_port_monitor([&](const pc::Machine::PortAccess& access) {
        if (!access.write || access.port != 0x388 || music_buffer == FarPtr{}) return;
        if (music_pos > kMusicWrapOffset || music_pos % 3 != 0) std::abort();
        ++writes;
    });
    const int status = machine.run([&] {
        if (music_mode == 0) {  // once: it finds the card and waits its 2 seconds
            adlib_detect();
            machine.bios().clear_console_log();
        }
        if (music_mode == 0) std::abort();
        music_buffer = far_calloc(kMusicBufferSize, 1);
        music_wait = 0;
        music_load(file.c_str());
        playable = music_playable;
        for (int tick = 0; tick < kTicks && writes < kWriteBudget; ++tick) {
            music_step();
            if (music_pos > kMusicWrapOffset) std::abort();
        }
        music_stop();
        return 0;
    });
    machine.set_port_monitor(nullptr);
    // A song it cannot use is played as silence after one line of warning; never an exit.
    const std::string& console = machine.bios().console_log();
    const std::string warning_end = "; playing without music.\n";
    const bool warned = console.rfind(file + ": ", 0) == 0 && console.find('\n') == console.size() - 1 &&
                        console.ends_with(warning_end);
    if (status != 0 || (playable ? !console.empty() : !warned)) std::abort();
    // The card keeps every write until its sound is taken.
    sound.clear();
    machine.take_audio(sound);
    return 0;
}
