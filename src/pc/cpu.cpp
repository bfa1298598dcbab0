#include "cpu.h"

#include <x86emu.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "memory.h"
#include "vga.h"

namespace pc {

namespace {

constexpr uint32_t kVideoBase = 0xA0000;
constexpr uint32_t kVideoEnd = 0xB0000;
constexpr uint8_t kHlt = 0xF4;

constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return static_cast<uint32_t>(segment) * 16 + offset;
}

constexpr uint32_t kReturnStub = linear(Memory::kReturnStubSegment, 0);

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string address(uint16_t segment, uint16_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
    return text;
}

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The general registers a call hands over, each with the engine's register it goes into.
struct GeneralRegister {
    uint16_t Registers::*field;
    i386_general_register* engine;
};
std::array<GeneralRegister, 7> general_registers(x86emu_regs_t& x86) {
    return {{{&Registers::ax, &x86.gen.A},
             {&Registers::bx, &x86.gen.B},
             {&Registers::cx, &x86.gen.C},
             {&Registers::dx, &x86.gen.D},
             {&Registers::si, &x86.spc.SI},
             {&Registers::di, &x86.spc.DI},
             {&Registers::bp, &x86.spc.BP}}};
}

// Bytes per access, by the low byte of the engine's access type (8, 16, 32 bits, and a byte read
// without permission checks, which we do not make anyway).
constexpr unsigned kAccessBytes[] = {1, 2, 4, 1};

}  // namespace

Cpu::Cpu(Machine& machine) : machine_(machine), memory_(machine.memory().conventional()) {
    memory_[kReturnStub] = kHlt;
    // No memory and no port of the host is granted: every access comes to access() below,
    // which knows only conventional memory, the VGA and the machine's port bus.
    emu_ = x86emu_new(0, 0);
    emu_->_private = this;
    x86emu_set_memio_handler(emu_, &Cpu::access);
    x86emu_set_intr_handler(emu_, &Cpu::interrupt);
}

Cpu::~Cpu() { x86emu_done(emu_); }

void Cpu::stop(std::string why) {
    if (fault_.empty()) fault_ = std::move(why);
    x86emu_stop(emu_);
}

// Video memory is on the 8086's 8-bit-wide view of the VGA: a word is two byte cycles, low byte
// first, each through the graphics controller (latches, read map select, map mask, bit mask).
uint8_t Cpu::read_byte(uint32_t address) {
    if (address < Memory::kConventionalBytes) return memory_[address];
    if (address < kVideoEnd) return machine_.vga().cpu_read(static_cast<uint16_t>(address - kVideoBase));
    stop("read outside memory at " + hex(address, 5));
    return 0xFF;
}

void Cpu::write_byte(uint32_t address, uint8_t value) {
    if (address < Memory::kConventionalBytes) {
        memory_[address] = value;
    } else if (address < kVideoEnd) {
        machine_.vga().cpu_write(static_cast<uint16_t>(address - kVideoBase), value);
    } else {
        stop("write outside memory at " + hex(address, 5));
    }
}

unsigned Cpu::access(x86emu_s* emu, uint32_t address, uint32_t* value, unsigned type) {
    Cpu& cpu = *static_cast<Cpu*>(emu->_private);
    const unsigned bytes = kAccessBytes[type & 3];
    // After a fault the instruction under way still completes: it touches nothing more.
    if (cpu.callback_fault_ || !cpu.fault_.empty()) {
        *value = 0xFFFFFFFF;
        return 1;
    }
    try {
        switch (type & ~0xFFu) {
        case X86EMU_MEMIO_X:
            // Code runs from conventional memory only: a fetch from the VGA would load its latches.
            if (address + bytes > Memory::kConventionalBytes) {
                cpu.stop("code fetch outside conventional memory at " + hex(address, 5));
                *value = 0xFFFFFFFF;
                return 1;
            }
            [[fallthrough]];
        case X86EMU_MEMIO_R: {
            uint32_t read = 0;
            for (unsigned i = 0; i < bytes; ++i) read |= static_cast<uint32_t>(cpu.read_byte(address + i)) << (8 * i);
            *value = read;
            break;
        }
        case X86EMU_MEMIO_W:
            for (unsigned i = 0; i < bytes; ++i) cpu.write_byte(address + i, static_cast<uint8_t>(*value >> (8 * i)));
            break;
        // IN AX / OUT AX are two bus cycles, the low byte at the port and the high byte at
        // port + 1, with no interrupt between: the whole far call holds them back.
        case X86EMU_MEMIO_I: {
            uint32_t read = 0;
            for (unsigned i = 0; i < bytes; ++i) {
                read |= static_cast<uint32_t>(cpu.machine_.in(static_cast<uint16_t>(address + i))) << (8 * i);
            }
            *value = read;
            break;
        }
        case X86EMU_MEMIO_O:
            for (unsigned i = 0; i < bytes; ++i) {
                cpu.machine_.out(static_cast<uint16_t>(address + i), static_cast<uint8_t>(*value >> (8 * i)));
            }
            break;
        }
    } catch (...) {
        // The machine threw (a frame listener, a device): the engine is C and cannot be unwound
        // through, so the exception waits for run() to throw it once the engine has returned.
        cpu.callback_fault_ = std::current_exception();
        x86emu_stop(emu);
        *value = 0xFFFFFFFF;
        return 1;
    }
    return cpu.fault_.empty() ? 0 : 1;
}

int Cpu::interrupt(x86emu_s* emu, uint8_t number, unsigned type) {
    Cpu& cpu = *static_cast<Cpu*>(emu->_private);
    // Exceptions restart their instruction; INT n, INT 3 and INTO do not.
    if (type & INTR_MODE_RESTART) {
        const char* what = number == 0x00   ? "divide error"
                           : number == 0x06 ? "invalid opcode"
                           : number == 0x0D ? "word access past the end of a segment"
                                            : "processor exception";
        cpu.stop(std::string(what) + " (exception " + hex(number, 2) + "h)");
    } else {
        cpu.stop("INT " + hex(number, 2) + "h");
    }
    return 1;  // handled: the engine pushes nothing and takes no vector
}

void Cpu::run(FarPtr code, Registers& registers) {
    fault_.clear();
    callback_fault_ = nullptr;

    // The far CALL: CS:IP of the stop stub on the machine's stack.
    const uint16_t sp = Memory::kStackTop - 4;
    const uint32_t frame = linear(Memory::kStackSegment, sp);
    memory_[frame + 0] = 0;
    memory_[frame + 1] = 0;
    memory_[frame + 2] = static_cast<uint8_t>(Memory::kReturnStubSegment);
    memory_[frame + 3] = static_cast<uint8_t>(Memory::kReturnStubSegment >> 8);

    x86emu_regs_t& x86 = emu_->x86;
    x86emu_set_seg_register(emu_, x86.R_CS_SEL, code.segment);
    x86emu_set_seg_register(emu_, x86.R_SS_SEL, Memory::kStackSegment);
    x86emu_set_seg_register(emu_, x86.R_DS_SEL, registers.ds);
    x86emu_set_seg_register(emu_, x86.R_ES_SEL, registers.es);
    // The 32-bit registers are written whole, so nothing of an earlier run lies above bit 15.
    x86.R_EIP = code.offset;
    x86.R_ESP = sp;
    for (const auto& [field, engine] : general_registers(x86)) engine->I32_reg.e_reg = registers.*field;
    x86.R_EFLG = registers.flags;
    // The engine counts instructions in its time-stamp counter; each call gets the whole limit.
    x86.R_TSC = 0;
    emu_->max_instr = kInstructionLimit;

    const unsigned ended = x86emu_run(emu_, X86EMU_RUN_MAX_INSTR);
    if (callback_fault_) std::rethrow_exception(std::exchange(callback_fault_, nullptr));

    const auto fail_call = [&](const std::string& how) {
        fail("far call to " + address(code.segment, code.offset) + how);
    };
    if (!fault_.empty()) fail_call(": " + fault_);
    if (ended & X86EMU_RUN_MAX_INSTR) {
        fail_call(" did not return: it ran past " + std::to_string(kInstructionLimit) + " instructions");
    }
    // The HLT stops the engine with IP past it.
    if (linear(x86.R_CS, x86.R_IP) != kReturnStub + 1) {
        fail_call(" did not return: it halted at " + address(x86.R_CS, static_cast<uint16_t>(x86.R_IP - 1)));
    }
    if (x86.R_SS != Memory::kStackSegment || x86.R_SP != Memory::kStackTop) {
        fail_call(" returned with the stack at " + address(x86.R_SS, x86.R_SP) + " instead of " +
                  address(Memory::kStackSegment, Memory::kStackTop));
    }
    for (const auto& [field, engine] : general_registers(x86)) registers.*field = engine->I16_reg.x_reg;
    registers.ds = x86.R_DS;
    registers.es = x86.R_ES;
    registers.flags = static_cast<uint16_t>(x86.R_FLG);
}

}  // namespace pc
