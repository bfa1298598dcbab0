// First cut of the song: chip set-up and one bass phrase, enough for the player to loop.
#include "song/song.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace data {
namespace {

struct Record {
    uint8_t reg;
    uint8_t value;
    uint16_t delay;
};

void write_records(const std::filesystem::path& file, const std::vector<Record>& records) {
    std::ofstream out(file, std::ios::binary);
    for (const Record& r : records) {
        const char bytes[4] = {char(r.reg), char(r.value), char(r.delay & 0xFF), char(r.delay >> 8)};
        out.write(bytes, 4);
    }
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void write_song(const std::filesystem::path& file) {
    std::vector<Record> song = {
        {0x01, 0x20, 0}, {0xBD, 0x00, 0},
        // Channel 0: a plucked FM bass, modulator feedback 5.
        {0x20, 0x21, 0}, {0x23, 0x21, 0}, {0x40, 0x18, 0}, {0x43, 0x00, 0},
        {0x60, 0xF4, 0}, {0x63, 0xF6, 0}, {0x80, 0x55, 0}, {0x83, 0x57, 0},
        {0xE0, 0x00, 0}, {0xE3, 0x00, 0}, {0xC0, 0x0A, 0},
    };
    const uint16_t fnums[4] = {0x157, 0x181, 0x1CA, 0x202};
    for (uint16_t f : fnums) {
        song.push_back({0xA0, uint8_t(f & 0xFF), 0});
        song.push_back({0xB0, uint8_t(0x20 | (2 << 2) | (f >> 8)), 21});
        song.push_back({0xB0, uint8_t((2 << 2) | (f >> 8)), 7});
    }
    write_records(file, song);
}

}  // namespace data
