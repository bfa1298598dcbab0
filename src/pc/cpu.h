// The 8086: libx86emu, a real-mode x86 interpreter, over the machine's conventional memory (read
// and written in place), with segment A000 onto the VGA's CPU reads and writes and IN/OUT on the
// port bus. It keeps no copy of memory and no translated code, so what the program writes is
// what runs next.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "machine.h"

struct x86emu_s;

namespace pc {

class Cpu {
public:
    // A block that has not returned after this many instructions is taken for a runaway.
    static constexpr uint64_t kInstructionLimit = 1'000'000;

    explicit Cpu(Machine& machine);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // Far-calls the code at `code` and runs it until its RETF, registers in and out. SS:SP is
    // the machine's own stack, holding the far return address to the stop stub. A fault, a
    // runaway or a return anywhere else throws std::runtime_error with a one-line message.
    void run(FarPtr code, Registers& registers);

private:
    // The engine's one door to memory and ports: code fetches, data reads and writes, IN, OUT.
    static unsigned access(x86emu_s* emu, uint32_t address, uint32_t* value, unsigned type);
    // INT n, INTO, a divide error, an invalid opcode: none is part of a routine's contract.
    static int interrupt(x86emu_s* emu, uint8_t number, unsigned type);
    uint8_t read_byte(uint32_t address);
    void write_byte(uint32_t address, uint8_t value);
    // Ends the run at the end of the instruction under way, for `why` (a line of its own).
    void stop(std::string why);

    Machine& machine_;
    uint8_t* memory_;  // conventional memory, linear address 0
    x86emu_s* emu_ = nullptr;
    std::string fault_;                  // why the engine stopped before the stub, if it did
    std::exception_ptr callback_fault_;  // what the machine threw inside an access, for run()
};

}  // namespace pc
