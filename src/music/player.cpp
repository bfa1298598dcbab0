// The IMF song: loaded once into music_buffer as 3-byte events and stepped at 60 ticks a
// second, either from INT 1Ch with the interval timer sped up or once per displayed frame.
#include <cstdio>

#include "music/music.h"
#include "state/state.h"

uint16_t music_pos = 0;
uint16_t music_wait = 0;
bool music_playable = false;

namespace {

constexpr uint8_t kTimerTickInterrupt = 0x1C;
constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;  // OCW2: non-specific EOI
constexpr uint16_t kPitChannel0Port = 0x40;
constexpr uint16_t kPitControlPort = 0x43;
constexpr uint8_t kPitChannel0Mode3 = 0x36;  // channel 0, low then high byte, square wave, binary

static_assert(sizeof(MusicEvent) == 3, "events lie 3 bytes apart in music_buffer");

uint8_t* music_bytes() { return far_bytes(music_buffer); }
const MusicEvent& event_at(uint16_t offset) { return *reinterpret_cast<const MusicEvent*>(music_bytes() + offset); }

// Channel 0 counts the 1 193 182 Hz input clock down from `divisor` and raises IRQ 0 at each
// terminal count; the caller has interrupts disabled so no tick sees half a divisor.
void set_timer_divisor(uint16_t divisor) {
    outp(kPitControlPort, kPitChannel0Mode3);
    outp(kPitChannel0Port, static_cast<uint8_t>(divisor));
    outp(kPitChannel0Port, static_cast<uint8_t>(divisor >> 8));
}

// Front to back: event k's bytes lie at or below record k's, so each record is read before
// anything overwrites it.
void convert_records() {
    uint8_t* bytes = music_bytes();
    MusicEvent* events = reinterpret_cast<MusicEvent*>(bytes);
    for (uint16_t k = 0; k < kMusicEventCount; ++k) {
        const uint8_t* record = bytes + 4 * k;
        events[k].reg = record[0];
        events[k].value = record[1];
        events[k].delay = record[2];
    }
}

// A pass takes the events up to and including the one at kMusicWrapOffset; without a delay
// among them the tick would never come out of its loop.
bool pass_has_a_delay() {
    for (uint16_t offset = 0; offset <= kMusicWrapOffset; offset = static_cast<uint16_t>(offset + 3)) {
        if (event_at(offset).delay != 0) return true;
    }
    return false;
}

void play_silence(const char* name, const char* fault) {
    con_printf("%s: %s; playing without music.\n", name, fault);
    music_playable = false;
}

}  // namespace

void music_load(const char* name) {
    std::FILE* file = std::fopen(name, "rb");
    opl_reset();
    music_pos = 0;
    if (file == nullptr) {
        play_silence(name, "cannot be opened");
        return;
    }
    std::fread(music_bytes(), 1, kMusicReadSize, file);
    const bool read_failed = std::ferror(file) != 0;
    std::fclose(file);
    convert_records();
    if (read_failed) {
        play_silence(name, "cannot be read");
    } else if (!pass_has_a_delay()) {
        play_silence(name, "holds no delay between its events");
    } else {
        music_playable = true;
    }
}

void music_tick() {
    if (!music_playable) return;
    while (music_wait == 0) {
        const MusicEvent& event = event_at(music_pos);
        music_wait = event.delay;
        opl_write(event.reg, event.value);
        music_pos = static_cast<uint16_t>(music_pos + 3);
        // Once the event at kMusicWrapOffset has been taken the pass is over. Testing here rather
        // than after the loop lets a run of zero delays go on from the first event, where the
        // bytes after the converted events (unconverted records, or zeros) would otherwise be
        // played until a non-zero byte turned up, possibly past the end of the buffer.
        if (music_pos > kMusicWrapOffset) music_pos = 0;
    }
    --music_wait;
}

void music_timer_handler() {
    music_tick();
    outp(kPicCommandPort, kEndOfInterrupt);
}

void music_step() {
    if (music_mode == 0) return;
    music_tick();
}

void music_hook() {
    if (music_mode == 0) return;
    disable();
    set_vector(kTimerTickInterrupt, &music_timer_handler);
    set_timer_divisor(kTimerDivisorPlaying);
    enable();
}

void music_unhook() {
    if (music_mode == 0) return;
    disable();
    set_timer_divisor(kTimerDivisorRestore);
    set_vector(kTimerTickInterrupt, saved_timer_vector);
    enable();
}

void music_stop() {
    music_unhook();
    music_pos = 0;
    if (music_buffer) {
        far_free(music_buffer);
        music_buffer = FarPtr{};
    }
    music_playable = false;
}
