#include "machine.h"

#include <cstdio>

#include "adlib.h"
#include "bios.h"
#include "cpu.h"
#include "keyboard.h"
#include "memory.h"
#include "pic.h"
#include "pit.h"
#include "vga.h"

namespace pc {

void no_machine_installed() {
    std::fputs("zobravine: no machine is installed\n", stderr);
    std::abort();
}

void install_machine(Machine* machine) { installed_machine = machine; }

Machine::Machine(const MachineConfig& config) : config_(config), port_map_(65536, nullptr) {
    pic_ = std::make_unique<Pic>();
    pit_ = std::make_unique<Pit>(*this);
    vga_ = std::make_unique<Vga>(*this);
    if (config_.adlib) adlib_ = std::make_unique<AdLib>(*this, config_.opl_core, config_.sound_thread);
    keyboard_ = std::make_unique<Keyboard>();
    memory_ = std::make_unique<Memory>(config_.far_heap_kb);
    cpu_ = std::make_unique<Cpu>(*this);
    bios_ = std::make_unique<Bios>(*this);

    claim_ports(pic_.get(), 0x20, 0x21);
    claim_ports(pit_.get(), 0x40, 0x43);
    claim_ports(vga_.get(), 0x3C0, 0x3CF);
    claim_ports(vga_.get(), 0x3D4, 0x3D5);
    claim_ports(vga_.get(), 0x3DA, 0x3DA);
    if (adlib_) claim_ports(adlib_.get(), 0x388, 0x389);

    timed_devices_ = {vga_.get(), pit_.get()};
    bios_->power_on();
    reschedule();
}

Machine::~Machine() {
    if (installed_machine == this) installed_machine = nullptr;
}

void Machine::claim_ports(Device* device, uint16_t first, uint16_t last) {
    for (unsigned port = first; port <= last; ++port) port_map_[port] = device;
}

void Machine::reschedule() {
    status_holds_until_ = 0;
    next_event_ = kNever;
    for (Device* device : timed_devices_) next_event_ = std::min(next_event_, device->next_event());
}

void Machine::run_due_events(Nanos until) {
    while (next_event_ <= until) {
        now_ = next_event_;
        for (Device* device : timed_devices_) {
            if (device->next_event() <= now_) device->run_event(now_);
        }
        reschedule();
        take_interrupts();
        // A stop asked for at a frame hand-over ends the run there, not after the rest of a
        // long wait (the card test's whole seconds hold dozens of frames).
        if (stop_requested_ && held_ == 0) throw StopRequested{};
    }
}

void Machine::advance(Nanos duration) {
    const Nanos target = now_ + duration;
    if (target >= next_event_) run_due_events(target);
    now_ = target;
    if (adlib_) adlib_->time_passes(now_);
    // Polling loops come through here a million times a second; with no request at the PIC
    // there is nothing to acknowledge.
    if (pic_->requests() != 0) take_interrupts();
    if (stop_requested_ && held_ == 0) throw StopRequested{};
}

void Machine::take_interrupts() {
    // The CPU samples INTR between instructions with IF set; a handler runs as through an
    // interrupt gate (IF clear) and IRET restores the flags.
    if (!interrupts_enabled_ || in_interrupt_ || held_ > 0) return;
    while (true) {
        const int vector_number = pic_->acknowledge();
        if (vector_number < 0) return;
        in_interrupt_ = true;
        interrupts_enabled_ = false;
        if (InterruptHandler handler = vectors_[vector_number]) handler();
        interrupts_enabled_ = true;
        in_interrupt_ = false;
    }
}

void Machine::set_interrupts_enabled(bool enabled) {
    interrupts_enabled_ = enabled;
}

uint8_t Machine::bus_in(uint16_t port) {
    uint8_t value;
    if (port == kInputStatus1) {
        Nanos holds_until;
        value = vga_->read_input_status(holds_until);
        if (!port_monitor_ && !stop_requested_ && pic_->requests() == 0) {
            status_holds_until_ = std::min(holds_until, next_event_ - kPortAccessCost);
            status_value_ = value;
        }
    } else {
        Device* device = device_at(port);
        value = device ? device->read_port(port) : 0xFF;
    }
    if (port_monitor_) port_monitor_({port, value, false});
    advance(kPortAccessCost);
    return value;
}

void Machine::out(uint16_t port, uint8_t value) {
    if (port_monitor_) port_monitor_({port, value, true});
    if (Device* device = device_at(port)) {
        device->write_port(port, value);
        reschedule();
    }
    advance(kPortAccessCost);
}

// Holds interrupts and stops back while the program is between two of its own instruction
// boundaries: inside a far call (the CPU engine's frames must not be unwound) or inside one 16-bit OUT.
class Machine::BoundaryHold {
public:
    explicit BoundaryHold(Machine& machine) : machine_(machine) { ++machine_.held_; }
    ~BoundaryHold() { --machine_.held_; }
    BoundaryHold(const BoundaryHold&) = delete;
    BoundaryHold& operator=(const BoundaryHold&) = delete;

private:
    Machine& machine_;
};

void Machine::out_word(uint16_t port, uint16_t value) {
    // The 8-bit bus carries a word OUT as two byte cycles, but it is one instruction: no
    // interrupt is taken between its low and its high byte.
    {
        BoundaryHold hold(*this);
        out(port, static_cast<uint8_t>(value));
    }
    out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void Machine::far_call(FarPtr code, Registers& registers) {
    {
        BoundaryHold hold(*this);
        cpu_->run(code, registers);
    }
    advance(0);
}

void Machine::frame_ready(const Frame& frame) {
    if (frame_listener_) frame_listener_(frame);
}

void Machine::take_audio(std::vector<int16_t>& out) {
    const int64_t due = static_cast<int64_t>((static_cast<__int128>(now_) * kOplSampleRate) / kSecond);
    if (adlib_) {
        adlib_->render_until(now_, out);
    } else {
        out.insert(out.end(), static_cast<size_t>(due - samples_taken_), int16_t{0});
    }
    samples_taken_ = due;
}

void Machine::add_watch(const char* name, const void* value, bool is_signed) {
    for (Watch& watch : watches_) {
        if (watch.name == name) {
            watch.value = value;
            watch.is_signed = is_signed;
            return;
        }
    }
    watches_.push_back({name, value, is_signed});
}

int Machine::run(const std::function<int()>& program) {
    Machine* previous = installed_machine;
    installed_machine = this;
    int status = 0;
    try {
        status = program();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    } catch (const StopRequested&) {
        status = 0;
    }
    installed_machine = previous;
    return status;
}

}  // namespace pc
