// The VGA: sequencer, graphics controller, CRTC, attribute controller, DAC and miscellaneous
// output over four 64 KB planes, with the CRT raster that scans them out. The raster runs on the
// machine's clock from the CRTC and clock registers; input status 1 (0x3DA) is computed from the
// clock on every read, and the picture is built line by line as the raster passes each line, so
// that a register change made mid-frame shows from the next scan line, as on the tube.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "machine.h"
#include "vga_registers.h"

namespace pc {

class Vga : public Device {
public:
    explicit Vga(Machine& machine);
    ~Vga() override;

    uint8_t read_port(uint16_t port) override;
    // Input status 1 (0x3DA): bit 3 vertical retrace, bit 0 display disabled (outside the
    // active picture, horizontally or vertically). A read also puts the attribute flip-flop back
    // on the index. `holds_until` is when the raster next changes the value; until then (and
    // with no port written) a read gives the same.
    uint8_t read_input_status(Nanos& holds_until);
    void write_port(uint16_t port, uint8_t value) override;
    Nanos next_event() const override { return next_event_; }
    void run_event(Nanos now) override;

    // CPU access to segment A000: latches, read modes 0 and 1, write modes 0-3 with map mask,
    // bit mask, set/reset, rotate and logical function; chain-4 and odd/even as the sequencer
    // says. Nothing answers while the memory map select is at B0000 or B8000.
    uint8_t cpu_read(uint16_t offset);
    void cpu_write(uint16_t offset, uint8_t value);

    // INT 10h AH = 0: loads the whole register set of mode 0x03 or 0x13, clears video memory.
    void set_bios_mode(uint8_t mode);
    bool text_mode() const;
    // Frames whose picture is `width` x `height` are scanned straight into `pixels` (memory of
    // the host's, such as a window's own surface) instead of the VGA's buffer, from the next
    // frame's top on; null gives the VGA its own buffer again. The memory must stay until the
    // frame after is handed over or another is given.
    void scan_into(uint32_t* pixels, int width, int height);
    // Direct access to plane k (0-3), 65536 bytes: the BIOS teletype writes text cells here.
    uint8_t* plane(int k);
    const uint8_t* dac() const;  // 768 bytes, 6-bit

    // ---- Inspection for tests, the trace and the host's inspector; none of it changes the VGA.
    struct RegisterFile {
        std::array<uint8_t, 8> sequencer{};
        std::array<uint8_t, 16> graphics{};
        std::array<uint8_t, 32> crtc{};
        std::array<uint8_t, 32> attribute{};
        uint8_t misc_output = 0;
        friend bool operator==(const RegisterFile&, const RegisterFile&) = default;
    };
    RegisterFile register_file() const { return {seq_, gc_, crtc_, attr_, misc_}; }
    const uint8_t* plane_bytes(int k) const { return planes_[k & 3].data(); }
    // The DAC entries whose three components were written since the last frame was handed over.
    const std::bitset<256>& dac_written() const { return dac_written_; }
    // Where a CRTC character address fetches from in the planes: byte, word or doubleword
    // addressing as the underline location and the CRTC mode control say.
    uint16_t memory_address(uint16_t character_address) const;
    uint8_t sequencer(uint8_t index) const { return seq_[index & 7]; }
    uint8_t graphics(uint8_t index) const { return gc_[index & 15]; }
    uint8_t crtc(uint8_t index) const { return crtc_[index & 31]; }
    uint8_t attribute(uint8_t index) const { return attr_[index & 31]; }
    uint8_t misc_output() const { return misc_; }
    uint8_t latch(int k) const { return latches_[k & 3]; }

private:
    // One complete raster geometry, derived from the CRTC, the sequencer clocking mode and the
    // clock select of the miscellaneous output.
    struct Timing {
        int64_t dot_clock_hz = kClock25175kHz;
        int char_dots = 8;
        int line_dots = 800;     // horizontal total, in dots
        int display_dots = 640;  // horizontal display end, in dots
        int total_lines = 525;
        int display_lines = 480;
        int retrace_start = 490;
        int retrace_lines = 2;
        bool operator==(const Timing& other) const;
    };
    Timing derive_timing() const;
    // A timing register changed: the raster carries on from the same line and dot in the new
    // geometry, so that the frame count is not broken.
    void retime();
    Nanos dot_time(int64_t dot) const;  // when dot `dot` of this frame comes, rounded up
    int64_t dots_since_top(Nanos t) const;
    void update_frame_times();
    void find_scan_line(Nanos now);
    // The next raster event after `line`, decided at time `now`.
    void schedule_from(int line, Nanos now);
    void line_event();
    void scan_passed_lines(Nanos now);
    // Something that may change the picture is about to happen: the lines the raster has
    // passed are scanned with what was in force until now.
    void picture_changes();
    void begin_frame();
    void vertical_retrace(Nanos now);
    uint16_t line_compare() const;

    void write_crtc(uint8_t value);
    void write_attribute(uint8_t value);
    void write_dac(uint8_t value);
    uint8_t read_dac();
    bool maps_a000() const;

    // Scanout.
    void start_scan();
    void render_line(int line);
    void render_256_colour_line(uint32_t* out, bool unpanned);
    void render_16_colour_line(uint32_t* out, bool unpanned);
    void render_text_line(uint32_t* out, bool unpanned);
    void advance_row_counters(int line);
    void refresh_dac_colours();
    uint32_t attribute_colour(uint8_t pixel) const;
    const uint32_t* finished_picture(int width, int height);

    Machine& machine_;

    std::array<std::array<uint8_t, 65536>, 4> planes_{};
    std::array<uint8_t, 4> latches_{};

    uint8_t misc_ = 0;
    uint8_t feature_ = 0;
    uint8_t seq_index_ = 0;
    std::array<uint8_t, 8> seq_{};
    uint8_t gc_index_ = 0;
    std::array<uint8_t, 16> gc_{};
    uint8_t crtc_index_ = 0;
    CrtcRegisters crtc_{};
    // Attribute controller: one port for index and data, steered by a flip-flop that a read of
    // input status 1 puts back on the index. The index byte keeps bit 5 (palette address
    // source): clear, the palette belongs to the CPU and the screen is blanked.
    uint8_t attr_index_ = 0;
    bool attr_expect_data_ = false;
    std::array<uint8_t, 32> attr_{};

    // DAC: 256 entries of 6-bit R, G, B, reached through a write index and a read index, each
    // counting the three components of an entry before it moves on.
    std::array<uint8_t, 768> dac_{};
    uint8_t dac_write_index_ = 0;
    uint8_t dac_read_index_ = 0;
    int dac_write_component_ = 0;
    int dac_read_component_ = 0;
    std::array<uint8_t, 3> dac_write_pending_{};
    uint8_t dac_pixel_mask_ = 0xFF;
    bool dac_state_read_ = false;  // 0x3C7 reads 3 after a read index was set, 0 after a write index
    bool dac_colours_dirty_ = true;
    std::bitset<256> dac_written_;
    std::array<uint32_t, 256> dac_colours_{};  // 0x00RRGGBB, the 6-bit values widened
    // What a 256-colour pixel value shows through the pixel mask: the colour on both of its
    // dots, in the order they lie in the picture.
    std::array<uint64_t, 256> dac_dot_pairs_{};

    // Raster. The top of the current frame (line 0, dot 0) lies at top_ns_ + top_rem_ / clock ns.
    Timing timing_;
    Nanos top_ns_ = 0;
    int64_t top_rem_ = 0;
    Nanos retrace_begin_ = 0;  // this frame's vertical retrace, [begin, end)
    Nanos retrace_end_ = 0;
    Nanos display_end_time_ = 0;
    // The scan line input status last looked at, [begin, end), blank from `blank` on: found
    // again once a line, not at every read.
    Nanos scan_line_begin_ = 0;
    Nanos scan_line_blank_ = 0;
    Nanos scan_line_end_ = 0;
    int next_line_ = 0;  // the line whose start line_event_time_ is
    Nanos line_event_time_ = kNever;
    bool lazy_line_ = false;  // next_line_ only scans, once something changes or the machine comes
    Nanos next_event_ = kNever;  // what the machine must see: a frame top or a retrace
    uint64_t picture_version_ = 0;  // counts the changes that may alter what a line shows
    uint64_t frame_number_ = 0;
    bool retrace_done_ = false;  // this frame's retrace has been handed over

    // The start address the CRTC took at the last vertical retrace, and what the frame on
    // screen was shown with at its top.
    uint16_t latched_start_ = 0;
    uint16_t top_start_ = 0;
    uint8_t top_pan_ = 0;
    uint16_t top_line_compare_ = 0;
    uint8_t top_max_scan_ = 0;

    // The picture being scanned: one native scan line per raster line, in dots.
    bool rendering_ = false;
    uint16_t row_address_ = 0;  // character address of the current character row
    int row_scan_ = 0;          // scan line within the row
    bool second_scan_ = false;  // double scanning: the second showing of this scan line
    bool below_split_ = false;
    // The last line scanned this frame and what it was scanned from.
    int last_scanned_line_ = -1;
    uint64_t last_scanned_version_ = 0;
    uint16_t last_row_address_ = 0;
    bool last_unpanned_ = false;
    int native_width_ = 0;
    int native_height_ = 0;
    uint32_t* scan_ = nullptr;  // where this frame's lines go: native_ or the host's memory
    std::vector<uint32_t> native_;
    uint32_t* target_ = nullptr;  // the host's memory for pictures of its size (scan_into)
    int target_width_ = 0;
    int target_height_ = 0;
    std::vector<uint32_t> picture_;
};

}  // namespace pc
