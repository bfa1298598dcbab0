// The BIOS keyboard type-ahead buffer: a 16-word ring at 0040:001E of which 15 words hold keys,
// so the 16th key pressed while 15 wait is dropped (the BIOS beeps instead). Each key is the
// ASCII code in the low byte and the scan code in the high byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

class Keyboard {
public:
    static constexpr size_t kCapacity = 15;

    // A key press arriving through INT 09; false when the buffer is full and the key is lost.
    bool press(uint8_t ascii, uint8_t scan_code);
    bool empty() const { return head_ == tail_; }
    size_t size() const { return (tail_ + kSlots - head_) % kSlots; }
    // Takes the oldest key (ASCII in the low byte); call only when not empty.
    uint16_t pop();
    void flush() { head_ = tail_; }

private:
    static constexpr size_t kSlots = kCapacity + 1;
    std::array<uint16_t, kSlots> ring_{};
    size_t head_ = 0;
    size_t tail_ = 0;
};

}  // namespace pc
