#include "pic.h"

namespace pc {

namespace {
constexpr uint8_t kVectorBase = 0x08;
}

int Pic::acknowledge() {
    const uint8_t pending = request_ & static_cast<uint8_t>(~mask_);
    for (int irq = 0; irq < 8; ++irq) {
        const uint8_t bit = static_cast<uint8_t>(1u << irq);
        if (in_service_ & bit) return -1;  // a request of equal or lower priority waits
        if (pending & bit) {
            request_ &= static_cast<uint8_t>(~bit);
            in_service_ |= bit;
            return kVectorBase + irq;
        }
    }
    return -1;
}

uint8_t Pic::read_port(uint16_t port) {
    if (port == 0x21) return mask_;
    return read_in_service_ ? in_service_ : request_;
}

void Pic::write_port(uint16_t port, uint8_t value) {
    if (port == 0x21) {
        mask_ = value;
        return;
    }
    if (value & 0x10) {  // ICW1: re-initialisation; the BIOS programming is kept
        in_service_ = 0;
        request_ = 0;
        return;
    }
    if ((value & 0x18) == 0x08) {  // OCW3: which register a read of 0x20 returns
        if (value & 0x02) read_in_service_ = (value & 0x01) != 0;
        return;
    }
    if ((value & 0xE0) == 0x20) {  // OCW2 non-specific EOI: the highest level in service ends
        for (int irq = 0; irq < 8; ++irq) {
            const uint8_t bit = static_cast<uint8_t>(1u << irq);
            if (in_service_ & bit) {
                in_service_ &= static_cast<uint8_t>(~bit);
                break;
            }
        }
    } else if ((value & 0xE0) == 0x60) {  // OCW2 specific EOI
        in_service_ &= static_cast<uint8_t>(~(1u << (value & 7)));
    }
}

}  // namespace pc
