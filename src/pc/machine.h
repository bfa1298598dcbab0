// The PC the demo was written for, as software: one virtual clock, the port bus, the devices on
// it and the interrupt path. The demo reaches it only through pc.h; the host owns a Machine,
// runs the demo's entry point on it and takes frames, sound and key presses from it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc_types.h"

namespace pc {

// Virtual time in nanoseconds since power-on.
using Nanos = int64_t;
constexpr Nanos kNever = INT64_MAX;
constexpr Nanos kMicrosecond = 1000;
constexpr Nanos kSecond = 1'000'000'000;
// An ISA I/O cycle: what every IN and OUT costs.
constexpr Nanos kPortAccessCost = 1 * kMicrosecond;
// The VGA's input status 1 on the colour address: what a retrace wait polls.
constexpr uint16_t kInputStatus1 = 0x3DA;

// Thrown through the demo's code to end a run: the host asked for it (frame limit reached,
// window closed), or the program called dos_exit. Machine::run catches both.
struct StopRequested {};
struct ProgramExit {
    int status;
};

// Something on the port bus and/or on the clock. Ports not claimed by any device float.
class Device {
public:
    virtual ~Device() = default;
    virtual uint8_t read_port(uint16_t /*port*/) { return 0xFF; }
    virtual void write_port(uint16_t /*port*/, uint8_t /*value*/) {}
    // Absolute time of the next thing the device must do by itself (a raster line, a timer
    // terminal count), kNever when none. Asked again after every event and every port write.
    virtual Nanos next_event() const { return kNever; }
    // The clock has reached next_event(): do what is due now.
    virtual void run_event(Nanos /*now*/) {}
};

enum class OplCore { Nuked, Mame, Woody };

struct MachineConfig {
    bool adlib = true;
    OplCore opl_core = OplCore::Nuked;
    // The card's sound core renders on a thread of its own, alongside the machine (the same
    // samples either way): for runs that go as fast as the host can.
    bool sound_thread = false;
    unsigned far_heap_kb = 512;
};

// One finished frame, handed to the host when the raster enters vertical retrace.
struct Frame {
    uint64_t number = 0;  // frames since power-on, from 0
    Nanos time = 0;       // when the retrace began
    bool graphics = false;
    uint16_t start = 0;         // the start address the frame was shown with
    uint8_t pan = 0;            // attribute 0x13 as it was at the top of the frame
    uint16_t line_compare = 0;  // all ten bits
    uint8_t max_scan = 0;       // CRTC 0x09 bits 0-4
    const uint8_t* dac = nullptr;  // 768 bytes of 6-bit R, G, B at the hand-over
    int width = 0;                 // 640 x 480 for 256 colours, 720 x 400 for text
    int height = 0;
    const uint32_t* pixels = nullptr;  // 0x00RRGGBB, width x height; null unless wanted
};

class Vga;
class Pit;
class Pic;
class AdLib;
class Keyboard;
class Memory;
class Cpu;
class Bios;

constexpr int kOplSampleRate = 49716;

class Machine {
public:
    explicit Machine(const MachineConfig& config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }

    Vga& vga() { return *vga_; }
    Pit& pit() { return *pit_; }
    Pic& pic() { return *pic_; }
    AdLib* adlib() { return adlib_.get(); }  // null on a machine without the card
    Keyboard& keyboard() { return *keyboard_; }
    Memory& memory() { return *memory_; }
    Cpu& cpu() { return *cpu_; }
    Bios& bios() { return *bios_; }

    // ---- Time.
    Nanos now() const { return now_; }
    // Lets `duration` of virtual time pass: devices run their events in order, pending
    // interrupts are taken (while enabled), and a stop the host asked for is thrown.
    void advance(Nanos duration);
    // A device's next_event() may have changed outside a port write.
    void reschedule();

    // ---- The port bus; each access costs kPortAccessCost.
    uint8_t in(uint16_t port) {
        // The retrace waits poll input status 1 a million times a virtual second, and its value
        // holds for a scan line or longer: while the last poll's answer still holds and the
        // poll ends before anything else is due, a poll is the answer and a microsecond.
        if (port == kInputStatus1 && now_ < status_holds_until_) {
            now_ += kPortAccessCost;
            return status_value_;
        }
        return bus_in(port);
    }
    void out(uint16_t port, uint8_t value);
    // A 16-bit OUT: the low byte to `port`, the high byte to `port + 1`, as one instruction.
    void out_word(uint16_t port, uint16_t value);

    // A bus monitor, as a logic analyser on the ISA bus would be: sees every IN and OUT in
    // order, with the value read or written. Tests use it to check register programs.
    struct PortAccess {
        uint16_t port;
        uint8_t value;
        bool write;
    };
    void set_port_monitor(std::function<void(const PortAccess&)> monitor) {
        port_monitor_ = std::move(monitor);
        status_holds_until_ = 0;
    }

    // ---- Interrupts (the CPU's IF flag and the vector table).
    bool interrupts_enabled() const { return interrupts_enabled_; }
    void set_interrupts_enabled(bool enabled);
    InterruptHandler vector(uint8_t number) const { return vectors_[number]; }
    void set_vector(uint8_t number, InterruptHandler handler) { vectors_[number] = handler; }

    // ---- The CPU: runs code through Cpu, with interrupts and stops held back until it returns
    // (they are taken at the next instruction boundary of the C++ program).
    void far_call(FarPtr code, Registers& registers);

    // ---- Hand-offs to the host.
    void set_frame_listener(std::function<void(const Frame&)> listener) {
        frame_listener_ = std::move(listener);
    }
    void frame_ready(const Frame& frame);  // called by the VGA
    // Ends the run at the next moment the demo touches the machine (or at once when idle).
    void request_stop() {
        stop_requested_ = true;
        status_holds_until_ = 0;
    }
    bool stop_requested() const { return stop_requested_; }
    // Whether the host wants pictures; scanout is skipped otherwise (headless without output).
    void set_picture_wanted(bool wanted) { picture_wanted_ = wanted; }
    bool picture_wanted() const { return picture_wanted_; }
    // Appends the mono samples at kOplSampleRate from the last call up to now (silence on a
    // machine without the card).
    void take_audio(std::vector<int16_t>& out);

    // ---- Globals of the demo that the host shows in its trace.
    struct Watch {
        std::string name;
        const void* value;
        bool is_signed;
    };
    void add_watch(const char* name, const void* value, bool is_signed);
    const std::vector<Watch>& watches() const { return watches_; }

    // ---- Runs a program on this machine: installs it as the machine pc.h talks to, calls
    // `program`, and returns its result, the status it gave dos_exit, or 0 after a stop.
    int run(const std::function<int()>& program);

private:
    uint8_t bus_in(uint16_t port);
    void run_due_events(Nanos until);
    void take_interrupts();
    Device* device_at(uint16_t port) const { return port_map_[port]; }
    void claim_ports(Device* device, uint16_t first, uint16_t last);

    MachineConfig config_;
    Nanos now_ = 0;
    Nanos next_event_ = kNever;
    // The last input status read and the time before which a poll gets it again with nothing
    // else to do: no event due by its end, no interrupt request, no stop, no bus monitor. Every
    // port write and every event (both go through reschedule) start it afresh.
    Nanos status_holds_until_ = 0;
    uint8_t status_value_ = 0;
    bool interrupts_enabled_ = true;
    bool in_interrupt_ = false;
    class BoundaryHold;
    int held_ = 0;  // > 0 while interrupts and stops must wait for an instruction boundary
    bool stop_requested_ = false;
    bool picture_wanted_ = true;
    int64_t samples_taken_ = 0;

    std::unique_ptr<Vga> vga_;
    std::unique_ptr<Pit> pit_;
    std::unique_ptr<Pic> pic_;
    std::unique_ptr<AdLib> adlib_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<Memory> memory_;
    std::unique_ptr<Cpu> cpu_;
    std::unique_ptr<Bios> bios_;
    std::vector<Device*> timed_devices_;
    std::vector<Device*> port_map_;  // 65536 entries, null where nothing answers
    InterruptHandler vectors_[256] = {};
    std::function<void(const Frame&)> frame_listener_;
    std::function<void(const PortAccess&)> port_monitor_;
    std::vector<Watch> watches_;
};

// The machine pc.h acts on: the one whose run() is under way (tests may install one directly).
// Every port access of the demo comes through here, so the look-up is inline.
inline Machine* installed_machine = nullptr;
[[noreturn]] void no_machine_installed();
inline Machine& current_machine() {
    if (installed_machine == nullptr) no_machine_installed();
    return *installed_machine;
}
void install_machine(Machine* machine);

}  // namespace pc
