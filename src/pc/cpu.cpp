#include "cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "memory.h"
#include "vga.h"

namespace pc {

namespace {

constexpr uint64_t kVideoBase = 0xA0000;
constexpr uint64_t kVideoBytes = 0x10000;
constexpr uint8_t kHlt = 0xF4;

constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return static_cast<uint32_t>(segment) * 16 + offset;
}

constexpr uint32_t kReturnStub = linear(Memory::kReturnStubSegment, 0);

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

void check(uc_err error, const char* what) {
    if (error != UC_ERR_OK) fail(std::string("cpu: ") + what + ": " + uc_strerror(error));
}

std::string address(uint16_t segment, uint16_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
    return text;
}

// The registers a run sets, in the order they are written: CS first, since in real mode
// writing it also sets the segment base the first fetch uses. Reading them back in the same
// order gives the run's end state.
enum Slot { kCs, kIp, kSs, kSp, kAx, kBx, kCx, kDx, kSi, kDi, kBp, kDs, kEs, kFlags, kSlots };
int kRegisterIds[kSlots] = {
    UC_X86_REG_CS, UC_X86_REG_IP, UC_X86_REG_SS, UC_X86_REG_SP, UC_X86_REG_AX,
    UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI, UC_X86_REG_DI,
    UC_X86_REG_BP, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_EFLAGS,
};

}  // namespace

Cpu::Cpu(Machine& machine) : machine_(machine) {
    machine_.memory().conventional()[kReturnStub] = kHlt;
    open_engine();
}

void Cpu::open_engine() {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "opening the engine");
    Memory& memory = machine_.memory();
    check(uc_mem_map_ptr(uc_, 0, Memory::kConventionalBytes, UC_PROT_ALL, memory.conventional()),
          "mapping conventional memory");
    check(uc_mmio_map(uc_, kVideoBase, kVideoBytes, &Cpu::read_video, this, &Cpu::write_video, this),
          "mapping video memory");
    uc_hook hook;
    check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Cpu::port_in), this, 1, 0, UC_X86_INS_IN),
          "hooking IN");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Cpu::port_out), this, 1, 0, UC_X86_INS_OUT),
          "hooking OUT");
    // A run ends at the stub's HLT, not at an exit address: after every run the engine drops
    // what it translated at its exit address and translates it afresh at the next, and the
    // dropped code stays in its code buffer, a few hundred bytes a run until the engine closes.
    check(uc_ctl_exits_enable(uc_), "ending runs at the stub");
}

Cpu::~Cpu() {
    if (uc_) uc_close(uc_);
}

template <class Body>
void Cpu::guarded(Body&& body) {
    if (callback_fault_) return;
    try {
        body();
    } catch (...) {
        callback_fault_ = std::current_exception();
        uc_emu_stop(uc_);
    }
}

// A word access on the 8086's 8-bit-wide view of the VGA is two byte cycles, low byte first.
uint64_t Cpu::read_video(uc_struct*, uint64_t offset, unsigned size, void* self) {
    Cpu& cpu = *static_cast<Cpu*>(self);
    uint64_t value = 0;
    cpu.guarded([&] {
        for (unsigned i = 0; i < size; ++i) {
            value |= static_cast<uint64_t>(cpu.machine_.vga().cpu_read(static_cast<uint16_t>(offset + i))) << (8 * i);
        }
    });
    return value;
}

void Cpu::write_video(uc_struct*, uint64_t offset, unsigned size, uint64_t value, void* self) {
    Cpu& cpu = *static_cast<Cpu*>(self);
    cpu.guarded([&] {
        for (unsigned i = 0; i < size; ++i) {
            cpu.machine_.vga().cpu_write(static_cast<uint16_t>(offset + i), static_cast<uint8_t>(value >> (8 * i)));
        }
    });
}

// IN AX / OUT AX are two bus cycles: the low byte at the port, the high byte at port + 1.
uint32_t Cpu::port_in(uc_struct*, uint32_t port, int size, void* self) {
    Cpu& cpu = *static_cast<Cpu*>(self);
    uint32_t value = 0;
    cpu.guarded([&] {
        for (int i = 0; i < size; ++i) {
            value |= static_cast<uint32_t>(cpu.machine_.in(static_cast<uint16_t>(port + i))) << (8 * i);
        }
    });
    return value;
}

void Cpu::port_out(uc_struct*, uint32_t port, int size, uint32_t value, void* self) {
    Cpu& cpu = *static_cast<Cpu*>(self);
    cpu.guarded([&] {
        for (int i = 0; i < size; ++i) {
            cpu.machine_.out(static_cast<uint16_t>(port + i), static_cast<uint8_t>(value >> (8 * i)));
        }
    });
}

// The engine keeps what it translated from memory it fetched code from, and the program writes
// its code with plain host stores the engine never sees. Code only changes where a block was
// freed and handed out again, so after a release the next run starts on a fresh engine. (Taking
// only the released range out of the engine's cache would leave those translations in its code
// buffer: a loop of the demo, which loads and frees its sprite sheets scene by scene, would add
// megabytes until the engine closed.)
void Cpu::forget_released_code() {
    const Memory::Range released = machine_.memory().take_released();
    if (released.begin == released.end) return;
    uc_close(uc_);
    uc_ = nullptr;
    open_engine();
}

void Cpu::run(FarPtr code, Registers& registers) {
    forget_released_code();
    callback_fault_ = nullptr;

    // The far CALL: CS:IP of the stop stub on the machine's stack.
    uint8_t* memory = machine_.memory().conventional();
    const uint16_t sp = Memory::kStackTop - 4;
    const uint32_t frame = linear(Memory::kStackSegment, sp);
    memory[frame + 0] = 0;
    memory[frame + 1] = 0;
    memory[frame + 2] = static_cast<uint8_t>(Memory::kReturnStubSegment);
    memory[frame + 3] = static_cast<uint8_t>(Memory::kReturnStubSegment >> 8);

    // Values are read and written through 64-bit slots: the engine stores 16 or 32 bits of each.
    uint64_t values[kSlots] = {code.segment, code.offset, Memory::kStackSegment, sp,
                               registers.ax, registers.bx, registers.cx, registers.dx,
                               registers.si, registers.di, registers.bp, registers.ds,
                               registers.es, registers.flags};
    void* slots[kSlots];
    for (int i = 0; i < kSlots; ++i) slots[i] = &values[i];
    check(uc_reg_write_batch(uc_, kRegisterIds, slots, kSlots), "setting the registers");

    // With no exit address the `until` argument is not used: the run goes on to the stub's HLT.
    const uc_err error = uc_emu_start(uc_, linear(code.segment, code.offset), 0, 0, kInstructionLimit);
    if (callback_fault_) std::rethrow_exception(std::exchange(callback_fault_, nullptr));

    std::fill(std::begin(values), std::end(values), 0);
    check(uc_reg_read_batch(uc_, kRegisterIds, slots, kSlots), "reading the registers");
    const auto word = [&](Slot slot) { return static_cast<uint16_t>(values[slot]); };
    const auto fail_call = [&](const std::string& how) {
        fail("far call to " + address(code.segment, code.offset) + how);
    };
    // After a fault or the instruction limit the engine's IP is not a real-mode offset, so the
    // message names the call and what went wrong, not where.
    if (error != UC_ERR_OK) fail_call(std::string(": ") + uc_strerror(error));
    // The HLT stops the engine with IP past it.
    if (linear(word(kCs), word(kIp)) != kReturnStub + 1) {
        fail_call(" did not return: it halted or ran past " + std::to_string(kInstructionLimit) + " instructions");
    }
    if (word(kSs) != Memory::kStackSegment || word(kSp) != Memory::kStackTop) {
        fail_call(" returned with the stack at " + address(word(kSs), word(kSp)) + " instead of " +
                  address(Memory::kStackSegment, Memory::kStackTop));
    }
    registers.ax = word(kAx);
    registers.bx = word(kBx);
    registers.cx = word(kCx);
    registers.dx = word(kDx);
    registers.si = word(kSi);
    registers.di = word(kDi);
    registers.bp = word(kBp);
    registers.ds = word(kDs);
    registers.es = word(kEs);
    registers.flags = word(kFlags);
}

}  // namespace pc
