// CONTRACT (to be filled in): the AdLib card (YM3812 at 0x388/0x389).
#pragma once

#include <vector>

#include "machine.h"

namespace pc {

class AdLib : public Device {
public:
    AdLib(Machine& machine, OplCore core);
    ~AdLib() override;
    uint8_t read_port(uint16_t port) override;
    void write_port(uint16_t port, uint8_t value) override;
    // Renders the mono samples (kOplSampleRate) due up to time `until` and appends them.
    void render_until(Nanos until, std::vector<int16_t>& out);
};

}  // namespace pc
