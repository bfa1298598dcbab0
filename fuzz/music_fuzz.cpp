// Any bytes as the song: the load converts them, then the player ticks a few thousand times. Every
// event it plays must lie among the converted ones (no read outside music_buffer, whatever run
// of zero delays the file holds), and each tick must come back.
#include "loader_fuzz.h"
#include "music/music.h"

namespace {

constexpr int kTicks = 4000;
// A pass of zero delays with a single delay somewhere plays 16 357 events a tick; past this
// many register writes the input has shown what it can.
constexpr long kWriteBudget = 200000;

pc::MachineConfig fast_card() {
    pc::MachineConfig config;
    config.opl_core = pc::OplCore::Woody;
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pc::Machine machine(fast_card());
    static std::vector<int16_t> sound;
    machine.bios().set_echo(false);
    machine.set_picture_wanted(false);  // nothing looks at the screen
    const std::string& file = fuzz_input_file(data, size);
    long writes = 0;
    // At the register write of an event music_pos is still that event's offset.
    machine.set_port_monitor([&](const pc::Machine::PortAccess& access) {
        if (!access.write || access.port != 0x388 || music_buffer == FarPtr{}) return;
        if (music_pos > kMusicWrapOffset || music_pos % 3 != 0) std::abort();
        ++writes;
    });
    const int status = machine.run([&] {
        if (music_mode == 0) adlib_detect();  // once: it finds the card and waits its 2 seconds
        if (music_mode == 0) std::abort();
        music_buffer = far_calloc(kMusicBufferSize, 1);
        music_wait = 0;
        music_load(file.c_str());
        for (int tick = 0; tick < kTicks && writes < kWriteBudget; ++tick) {
            music_step();
            if (music_pos > kMusicWrapOffset) std::abort();
        }
        music_stop();
        return 0;
    });
    machine.set_port_monitor(nullptr);
    if (status != 0) std::abort();
    // The card keeps every write until its sound is taken.
    sound.clear();
    machine.take_audio(sound);
    return 0;
}
