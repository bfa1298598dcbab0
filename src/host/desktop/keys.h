// The keys the host can type into the PC: the ASCII code and the set-1 scan code the keyboard
// controller would deliver for them on a US layout, as INT 09h stores them in the BIOS buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct PcKey {
    uint8_t ascii = 0;
    uint8_t scan = 0;
    friend bool operator==(PcKey, PcKey) = default;
};

// "esc", "space", "enter", "a"-"z" or "0"-"9"; nothing for any other name.
std::optional<PcKey> key_by_name(std::string_view name);

}  // namespace host
