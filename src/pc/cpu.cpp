#include "cpu.h"

#include <unicorn/unicorn.h>

#include <cstdio>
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

// The registers that go in and come back, in one order for the batch calls.
constexpr int kRegisterCount = 9;
constexpr int kGeneralRegisters[kRegisterCount] = {
    UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI,
    UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_DS, UC_X86_REG_ES,
};

}  // namespace

Cpu::Cpu(Machine& machine) : machine_(machine) {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "opening the engine");
    Memory& memory = machine_.memory();
    memory.conventional()[kReturnStub] = kHlt;
    check(uc_mem_map_ptr(uc_, 0, Memory::kConventionalBytes, UC_PROT_ALL, memory.conventional()),
          "mapping conventional memory");
    check(uc_mmio_map(uc_, kVideoBase, kVideoBytes, &Cpu::read_video, this, &Cpu::write_video, this),
          "mapping video memory");
    uc_hook hook;
    check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Cpu::port_in), this, 1, 0, UC_X86_INS_IN),
          "hooking IN");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Cpu::port_out), this, 1, 0, UC_X86_INS_OUT),
          "hooking OUT");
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
// freed and handed out again, so those paragraphs are forgotten before the next run.
void Cpu::forget_released_code() {
    const Memory::Range released = machine_.memory().take_released();
    if (released.begin != released.end) {
        check(uc_ctl_remove_cache(uc_, static_cast<uint64_t>(released.begin), static_cast<uint64_t>(released.end)),
              "forgetting released code");
    }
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

    // CS goes first: in real mode writing it also sets the segment base the fetch uses.
    uint64_t cs = code.segment, ip = code.offset, ss = Memory::kStackSegment, sp_value = sp;
    uint64_t flags = registers.flags;
    check(uc_reg_write(uc_, UC_X86_REG_CS, &cs), "setting CS");
    uint64_t values[kRegisterCount] = {registers.ax, registers.bx, registers.cx, registers.dx, registers.si,
                                       registers.di, registers.bp, registers.ds, registers.es};
    void* pointers[kRegisterCount];
    for (int i = 0; i < kRegisterCount; ++i) pointers[i] = &values[i];
    check(uc_reg_write_batch(uc_, const_cast<int*>(kGeneralRegisters), pointers, kRegisterCount),
          "setting the registers");
    check(uc_reg_write(uc_, UC_X86_REG_SS, &ss), "setting SS");
    check(uc_reg_write(uc_, UC_X86_REG_SP, &sp_value), "setting SP");
    check(uc_reg_write(uc_, UC_X86_REG_IP, &ip), "setting IP");
    check(uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags), "setting the flags");

    const uc_err error = uc_emu_start(uc_, linear(code.segment, code.offset), kReturnStub, 0, kInstructionLimit);
    if (callback_fault_) std::rethrow_exception(std::exchange(callback_fault_, nullptr));

    uint64_t end_cs = 0, end_ip = 0, end_sp = 0, end_ss = 0;
    uc_reg_read(uc_, UC_X86_REG_CS, &end_cs);
    uc_reg_read(uc_, UC_X86_REG_IP, &end_ip);
    uc_reg_read(uc_, UC_X86_REG_SS, &end_ss);
    uc_reg_read(uc_, UC_X86_REG_SP, &end_sp);
    const std::string where = address(static_cast<uint16_t>(end_cs), static_cast<uint16_t>(end_ip));
    const std::string call = "far call to " + address(code.segment, code.offset);
    if (error != UC_ERR_OK) fail(call + ": " + uc_strerror(error) + " at " + where);
    if (linear(static_cast<uint16_t>(end_cs), static_cast<uint16_t>(end_ip)) != kReturnStub) {
        fail(call + " did not return: stopped at " + where + " (limit " + std::to_string(kInstructionLimit) +
             " instructions)");
    }
    if (end_ss != Memory::kStackSegment || end_sp != Memory::kStackTop) {
        fail(call + " returned with the stack at " +
             address(static_cast<uint16_t>(end_ss), static_cast<uint16_t>(end_sp)) + " instead of " +
             address(Memory::kStackSegment, Memory::kStackTop));
    }

    check(uc_reg_read_batch(uc_, const_cast<int*>(kGeneralRegisters), pointers, kRegisterCount),
          "reading the registers");
    uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
    registers.ax = static_cast<uint16_t>(values[0]);
    registers.bx = static_cast<uint16_t>(values[1]);
    registers.cx = static_cast<uint16_t>(values[2]);
    registers.dx = static_cast<uint16_t>(values[3]);
    registers.si = static_cast<uint16_t>(values[4]);
    registers.di = static_cast<uint16_t>(values[5]);
    registers.bp = static_cast<uint16_t>(values[6]);
    registers.ds = static_cast<uint16_t>(values[7]);
    registers.es = static_cast<uint16_t>(values[8]);
    registers.flags = static_cast<uint16_t>(flags);
}

}  // namespace pc
