// A second 8086 for the CPU's differential test: Unicorn (QEMU's code generator) in 16-bit real
// mode, wired to a machine as the machine's own CPU is: conventional memory, A000:0000-FFFF onto
// the VGA's CPU reads and writes byte by byte, IN/OUT onto the port bus, the same far call to the
// same stop stub on the same stack. It is an independent implementation of the instruction set,
// so where the two disagree one of them is wrong.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/vga.h"

class UnicornCpu {
public:
    explicit UnicornCpu(pc::Machine& machine) : machine_(machine) {
        check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "opening the engine");
        // The machine's own array, mapped in place. Unicorn's accesses are not instrumented, so
        // the sanitizer build's poisoning of the free heap, which the machine's CPU honours, is
        // not seen here.
        check(uc_mem_map_ptr(uc_, 0, pc::Memory::kConventionalBytes, UC_PROT_ALL, machine.memory().conventional()),
              "mapping conventional memory");
        check(uc_mmio_map(uc_, kVideoBase, 0x10000, &UnicornCpu::read_video, this, &UnicornCpu::write_video, this),
              "mapping video memory");
        uc_hook hook;
        check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&UnicornCpu::port_in), this, 1, 0,
                          UC_X86_INS_IN),
              "hooking IN");
        check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&UnicornCpu::port_out), this, 1, 0,
                          UC_X86_INS_OUT),
              "hooking OUT");
    }
    ~UnicornCpu() { uc_close(uc_); }
    UnicornCpu(const UnicornCpu&) = delete;
    UnicornCpu& operator=(const UnicornCpu&) = delete;

    // As pc::Cpu::run: a far call to `code` that must come back to the stub with the stack as it
    // was. The run stops as it reaches the stub, which the engine can do without executing it.
    void run(FarPtr code, Registers& registers) {
        uint8_t* memory = machine_.memory().conventional();
        const uint16_t sp = pc::Memory::kStackTop - 4;
        const uint32_t frame = linear(pc::Memory::kStackSegment, sp);
        memory[frame + 0] = 0;
        memory[frame + 1] = 0;
        memory[frame + 2] = static_cast<uint8_t>(pc::Memory::kReturnStubSegment);
        memory[frame + 3] = static_cast<uint8_t>(pc::Memory::kReturnStubSegment >> 8);
        // The engine cannot see the host write code; what ran in an earlier call may have been
        // rewritten since.
        check(uc_ctl_remove_cache(uc_, 0, pc::Memory::kConventionalBytes), "dropping translated code");

        struct Value {
            int id;
            uint64_t value;
        };
        // CS first: in real mode writing it also sets the base the first fetch uses.
        Value in[] = {{UC_X86_REG_CS, code.segment},     {UC_X86_REG_IP, code.offset},
                      {UC_X86_REG_SS, pc::Memory::kStackSegment}, {UC_X86_REG_SP, sp},
                      {UC_X86_REG_AX, registers.ax},      {UC_X86_REG_BX, registers.bx},
                      {UC_X86_REG_CX, registers.cx},      {UC_X86_REG_DX, registers.dx},
                      {UC_X86_REG_SI, registers.si},      {UC_X86_REG_DI, registers.di},
                      {UC_X86_REG_BP, registers.bp},      {UC_X86_REG_DS, registers.ds},
                      {UC_X86_REG_ES, registers.es},      {UC_X86_REG_EFLAGS, registers.flags}};
        for (Value& v : in) check(uc_reg_write(uc_, v.id, &v.value), "setting a register");

        const uc_err error = uc_emu_start(uc_, linear(code.segment, code.offset),
                                          linear(pc::Memory::kReturnStubSegment, 0), 0, pc::Cpu::kInstructionLimit);
        check(error, "running the call");

        const auto read = [&](int id) {
            uint64_t value = 0;
            check(uc_reg_read(uc_, id, &value), "reading a register");
            return static_cast<uint16_t>(value);
        };
        if (linear(read(UC_X86_REG_CS), read(UC_X86_REG_IP)) != linear(pc::Memory::kReturnStubSegment, 0) ||
            read(UC_X86_REG_SS) != pc::Memory::kStackSegment || read(UC_X86_REG_SP) != pc::Memory::kStackTop) {
            throw std::runtime_error("unicorn: the call did not return to the stub with the stack as it was");
        }
        registers.ax = read(UC_X86_REG_AX);
        registers.bx = read(UC_X86_REG_BX);
        registers.cx = read(UC_X86_REG_CX);
        registers.dx = read(UC_X86_REG_DX);
        registers.si = read(UC_X86_REG_SI);
        registers.di = read(UC_X86_REG_DI);
        registers.bp = read(UC_X86_REG_BP);
        registers.ds = read(UC_X86_REG_DS);
        registers.es = read(UC_X86_REG_ES);
        registers.flags = read(UC_X86_REG_EFLAGS);
    }

private:
    static constexpr uint64_t kVideoBase = 0xA0000;

    static constexpr uint32_t linear(uint16_t segment, uint16_t offset) { return segment * 16u + offset; }

    static void check(uc_err error, const char* what) {
        if (error != UC_ERR_OK) throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(error));
    }

    static uint64_t read_video(uc_struct*, uint64_t offset, unsigned size, void* self) {
        pc::Machine& machine = static_cast<UnicornCpu*>(self)->machine_;
        uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) {
            value |= static_cast<uint64_t>(machine.vga().cpu_read(static_cast<uint16_t>(offset + i))) << (8 * i);
        }
        return value;
    }
    static void write_video(uc_struct*, uint64_t offset, unsigned size, uint64_t value, void* self) {
        pc::Machine& machine = static_cast<UnicornCpu*>(self)->machine_;
        for (unsigned i = 0; i < size; ++i) {
            machine.vga().cpu_write(static_cast<uint16_t>(offset + i), static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    static uint32_t port_in(uc_struct*, uint32_t port, int size, void* self) {
        pc::Machine& machine = static_cast<UnicornCpu*>(self)->machine_;
        uint32_t value = 0;
        for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(machine.in(static_cast<uint16_t>(port + i))) << (8 * i);
        return value;
    }
    static void port_out(uc_struct*, uint32_t port, int size, uint32_t value, void* self) {
        pc::Machine& machine = static_cast<UnicornCpu*>(self)->machine_;
        for (int i = 0; i < size; ++i) machine.out(static_cast<uint16_t>(port + i), static_cast<uint8_t>(value >> (8 * i)));
    }

    pc::Machine& machine_;
    uc_struct* uc_ = nullptr;
};
