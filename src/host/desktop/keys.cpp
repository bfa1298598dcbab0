#include "host/desktop/keys.h"

namespace host {

namespace {

// Set-1 make codes of the letter keys, 'a' to 'z', on the US layout.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

}  // namespace

std::optional<PcKey> key_by_name(std::string_view name) {
    if (name == "esc") return PcKey{27, 0x01};
    if (name == "space") return PcKey{32, 0x39};
    if (name == "enter") return PcKey{13, 0x1C};
    if (name.size() != 1) return std::nullopt;
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return PcKey{static_cast<uint8_t>(c), kLetterScan[c - 'a']};
    // The digit row runs 1 to 9 from scan code 0x02, with 0 after 9.
    if (c >= '1' && c <= '9') return PcKey{static_cast<uint8_t>(c), static_cast<uint8_t>(0x02 + (c - '1'))};
    if (c == '0') return PcKey{'0', 0x0B};
    return std::nullopt;
}

}  // namespace host
