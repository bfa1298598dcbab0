// CONTRACT (to be filled in): the 8086 (Unicorn in 16-bit real mode).
#pragma once

#include "machine.h"

namespace pc {

class Cpu {
public:
    explicit Cpu(Machine& machine);
    ~Cpu();
    // Runs the code at `code` until its RETF, registers in and out.
    void run(FarPtr code, Registers& registers);
};

}  // namespace pc
