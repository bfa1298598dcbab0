// The 8086: Unicorn in 16-bit real mode over the machine's conventional memory (mapped, not
// copied), with segment A000 as device memory onto the VGA and IN/OUT on the port bus.
#pragma once

#include <cstdint>
#include <exception>

#include "machine.h"

struct uc_struct;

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
    static uint64_t read_video(uc_struct* uc, uint64_t offset, unsigned size, void* self);
    static void write_video(uc_struct* uc, uint64_t offset, unsigned size, uint64_t value, void* self);
    static uint32_t port_in(uc_struct* uc, uint32_t port, int size, void* self);
    static void port_out(uc_struct* uc, uint32_t port, int size, uint32_t value, void* self);
    // Runs a callback's body; an exception is kept for run() to throw once Unicorn has returned.
    template <class Body>
    void guarded(Body&& body);
    void forget_released_code();
    void open_engine();  // the engine with memory, video memory and the port hooks in place

    Machine& machine_;
    uc_struct* uc_ = nullptr;
    std::exception_ptr callback_fault_;
};

}  // namespace pc
