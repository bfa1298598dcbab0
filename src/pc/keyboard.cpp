#include "keyboard.h"

namespace pc {

bool Keyboard::press(uint8_t ascii, uint8_t scan_code) {
    const size_t next = (tail_ + 1) % kSlots;
    if (next == head_) return false;
    ring_[tail_] = static_cast<uint16_t>(ascii | (scan_code << 8));
    tail_ = next;
    return true;
}

uint16_t Keyboard::pop() {
    const uint16_t key = ring_[head_];
    head_ = (head_ + 1) % kSlots;
    return key;
}

}  // namespace pc
