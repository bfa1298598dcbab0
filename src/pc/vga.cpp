#include "vga.h"

#include <algorithm>
#include <cstring>

#include "console_font.h"
#include "vga_modes.h"
#include "vga_registers.h"

namespace pc {

namespace {

constexpr uint8_t rotate_right(uint8_t value, int count) {
    count &= 7;
    return count == 0 ? value : static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

int64_t ceil_div(int64_t numerator, int64_t denominator) {
    return numerator >= 0 ? (numerator + denominator - 1) / denominator : -((-numerator) / denominator);
}

}  // namespace

Vga::Vga(Machine& machine) : machine_(machine) {
    set_bios_mode(0x03);
    // Power-on: the raster is at the top of frame 0.
    timing_ = derive_timing();
    top_ns_ = machine_.now();
    top_rem_ = 0;
    update_frame_times();
    schedule_from(0, machine_.now());
}

Vga::~Vga() = default;

uint8_t* Vga::plane(int k) {
    // The caller writes through the pointer now: the lines already passed keep the old bytes.
    picture_changes();
    return planes_[k & 3].data();
}

const uint8_t* Vga::dac() const { return dac_.data(); }

void Vga::scan_into(uint32_t* pixels, int width, int height) {
    target_ = pixels;
    target_width_ = width;
    target_height_ = height;
}

bool Vga::text_mode() const { return (attr_[kAttrModeControl] & kAttrModeGraphics) == 0; }

// ---------------------------------------------------------------------------------------------
// BIOS mode set

void Vga::set_bios_mode(uint8_t mode) {
    const VgaModeRegisters* registers = bios_mode_registers(mode);
    if (registers == nullptr) return;
    picture_changes();

    misc_ = registers->misc_output;
    seq_.fill(0);
    gc_.fill(0);
    crtc_.fill(0);
    attr_.fill(0);
    std::copy(registers->sequencer.begin(), registers->sequencer.end(), seq_.begin());
    std::copy(registers->crtc.begin(), registers->crtc.end(), crtc_.begin());
    std::copy(registers->graphics.begin(), registers->graphics.end(), gc_.begin());
    std::copy(registers->attribute.begin(), registers->attribute.end(), attr_.begin());
    seq_index_ = gc_index_ = crtc_index_ = 0;
    attr_expect_data_ = false;
    attr_index_ = kAttrIndexPaletteSource;

    dac_ = bios_default_dac(mode);
    dac_write_index_ = dac_read_index_ = 0;
    dac_write_component_ = dac_read_component_ = 0;
    dac_pixel_mask_ = 0xFF;
    dac_colours_dirty_ = true;
    dac_written_.set();  // the mode set loads every entry

    for (auto& bytes : planes_) bytes.fill(0);
    latches_.fill(0);
    if (mode == 0x03) {
        // Blank cells (space, light grey on black) over the 32 KB text window at B8000, and the
        // console font in plane 2, glyph c at 32c, where the character generator reads it.
        for (size_t cell = 0; cell < 0x4000; ++cell) {
            planes_[0][2 * cell] = ' ';
            planes_[1][2 * cell] = 0x07;
        }
        for (int code = 0; code < 256; ++code) {
            const uint8_t* glyph = console_glyph(static_cast<uint8_t>(code));
            std::memcpy(&planes_[2][32 * code], glyph, kConsoleGlyphHeight);
        }
    }
    retime();
}

// ---------------------------------------------------------------------------------------------
// Raster timing

Vga::Timing Vga::derive_timing() const {
    Timing t;
    // The miscellaneous output's clock select picks the crystal; the clocking mode can halve it.
    const int clock_select = (misc_ & kMiscClockSelect) >> kMiscClockSelectShift;
    t.dot_clock_hz = clock_select == 1 ? kClock28322kHz : kClock25175kHz;
    if (seq_[kSeqClockingMode] & kClockingHalfClock) t.dot_clock_hz /= 2;
    t.char_dots = (seq_[kSeqClockingMode] & kClockingEightDot) ? 8 : 9;
    t.line_dots = (crtc_[kCrtcHorizontalTotal] + 5) * t.char_dots;
    t.display_dots = std::min((crtc_[kCrtcHorizontalDisplayEnd] + 1) * t.char_dots, t.line_dots);

    const int vertical_total = crtc_vertical_total(crtc_);
    const int display_end = crtc_vertical_display_end(crtc_);
    const int retrace_start = crtc_vertical_retrace_start(crtc_);
    t.total_lines = vertical_total + 2;
    t.display_lines = std::min(display_end + 1, t.total_lines);
    // A retrace start beyond the total would never come; the tube would lose sync. Keep one
    // retrace a frame so that frames go on being counted.
    t.retrace_start = std::min(retrace_start, t.total_lines - 1);
    // The retrace ends when the line counter's low four bits equal the vertical retrace end's.
    const int length = ((crtc_[kCrtcVerticalRetraceEnd] & kRetraceEndMask) - (retrace_start & kRetraceEndMask)) &
                       kRetraceEndMask;
    t.retrace_lines = length == 0 ? 16 : length;
    return t;
}

bool Vga::Timing::operator==(const Timing& other) const = default;

Nanos Vga::dot_time(int64_t dot) const {
    return top_ns_ + ceil_div(top_rem_ + dot * kSecond, timing_.dot_clock_hz);
}

int64_t Vga::dots_since_top(Nanos t) const {
    return ((t - top_ns_) * timing_.dot_clock_hz - top_rem_) / kSecond;
}

void Vga::update_frame_times() {
    const int64_t line = timing_.line_dots;
    retrace_begin_ = dot_time(timing_.retrace_start * line);
    retrace_end_ = dot_time((timing_.retrace_start + timing_.retrace_lines) * line);
    display_end_time_ = dot_time(timing_.display_lines * line);
}

void Vga::retime() {
    const Timing timing = derive_timing();
    if (timing == timing_) return;

    // Where the raster is now, in the old geometry; it carries on from the same line and dot.
    const Nanos now = machine_.now();
    const int64_t position = std::max<int64_t>(0, dots_since_top(now));
    int64_t line = position / timing_.line_dots;
    int64_t dot = position % timing_.line_dots;
    timing_ = timing;
    line = std::min<int64_t>(line, timing_.total_lines - 1);
    dot = std::min<int64_t>(dot, timing_.line_dots - 1);

    // The new top lies (line * line_dots + dot) dots before now.
    const int64_t span = (line * timing_.line_dots + dot) * kSecond;
    const int64_t whole = ceil_div(span, timing_.dot_clock_hz);
    top_ns_ = now - whole;
    top_rem_ = whole * timing_.dot_clock_hz - span;
    update_frame_times();
    // A raster that now sits above the retrace start meets a retrace again in this frame, and
    // the CRTC latches the start address there as at any retrace.
    if (line < timing_.retrace_start) retrace_done_ = false;
    scan_line_end_ = scan_line_begin_;  // forget the scan line found in the old geometry
    schedule_from(std::min<int>(next_line_, static_cast<int>(line) + 1), now);
}

uint8_t Vga::read_input_status(Nanos& holds_until) {
    attr_expect_data_ = false;
    const Nanos now = machine_.now();
    if (now < display_end_time_) {
        if (now < scan_line_begin_ || now >= scan_line_end_) find_scan_line(now);
        if (now < scan_line_blank_) {
            holds_until = scan_line_blank_;
            return 0x00;
        }
        holds_until = scan_line_end_;
        return 0x01;
    }
    if (now < retrace_begin_) {
        holds_until = retrace_begin_;
        return 0x01;
    }
    if (now < retrace_end_) {
        holds_until = retrace_end_;
        return 0x09;
    }
    // Blank to the next frame's top, which is an event of the raster.
    holds_until = kNever;
    return 0x01;
}

void Vga::find_scan_line(Nanos now) {
    const int64_t line = dots_since_top(now) / timing_.line_dots;
    scan_line_begin_ = dot_time(line * timing_.line_dots);
    scan_line_blank_ = dot_time(line * timing_.line_dots + timing_.display_dots);
    scan_line_end_ = dot_time((line + 1) * timing_.line_dots);
}

void Vga::schedule_from(int line, Nanos now) {
    int next;
    if (line == 0) {
        next = 0;
    } else if (rendering_ && line < timing_.display_lines) {
        next = line;
    } else if (!retrace_done_) {
        next = std::max(line, timing_.retrace_start);
    } else {
        next = timing_.total_lines;
    }
    next_line_ = next;
    const Nanos due = dot_time(static_cast<int64_t>(next) * timing_.line_dots);
    line_event_time_ = std::max(due, now);
    // A line that only scans waits until something could change what it shows (scanned_line_
    // catches up) or until the next frame top or retrace, which the machine must see on time.
    // Lines a new geometry left behind are due at once and go through the machine in turn.
    const bool scan_only = next != 0 && next < timing_.total_lines && rendering_ && next < timing_.display_lines &&
                           (retrace_done_ || next < timing_.retrace_start);
    lazy_line_ = scan_only && due >= now;
    if (lazy_line_) {
        // The lines after a scan-only one scan too, up to the retrace or, past it, the total.
        const int visible = retrace_done_ ? timing_.total_lines : timing_.retrace_start;
        next_event_ = dot_time(static_cast<int64_t>(visible) * timing_.line_dots);
    } else {
        next_event_ = line_event_time_;
    }
}

void Vga::line_event() {
    const Nanos now = line_event_time_;
    int line = next_line_;
    if (line >= timing_.total_lines) {
        // The vertical total: the next frame's top is here.
        const int64_t span = static_cast<int64_t>(timing_.total_lines) * timing_.line_dots * kSecond + top_rem_;
        top_ns_ += span / timing_.dot_clock_hz;
        top_rem_ = span % timing_.dot_clock_hz;
        update_frame_times();
        line = 0;
    }
    if (line == 0) begin_frame();
    if (rendering_ && line < timing_.display_lines) render_line(line);
    if (!retrace_done_ && line >= timing_.retrace_start) vertical_retrace(now);
    schedule_from(line + 1, now);
}

void Vga::scan_passed_lines(Nanos now) {
    while (lazy_line_ && line_event_time_ <= now) line_event();
}

void Vga::picture_changes() {
    scan_passed_lines(machine_.now());
    ++picture_version_;
}

void Vga::run_event(Nanos now) {
    scan_passed_lines(now);
    line_event();
}

void Vga::begin_frame() {
    retrace_done_ = false;
    top_start_ = latched_start_;
    top_pan_ = attr_[kAttrHorizontalPixelPanning];
    top_line_compare_ = line_compare();
    top_max_scan_ = crtc_[kCrtcMaximumScanLine] & kMaximumScanLineMask;
    rendering_ = machine_.picture_wanted();
    if (rendering_) start_scan();
}

void Vga::vertical_retrace(Nanos now) {
    // The CRTC takes the start address for the next frame as the retrace begins.
    latched_start_ = crtc_start_address(crtc_);
    retrace_done_ = true;

    Frame frame;
    frame.number = frame_number_;
    frame.time = now;
    frame.graphics = !text_mode();
    frame.start = top_start_;
    frame.pan = top_pan_;
    frame.line_compare = top_line_compare_;
    frame.max_scan = top_max_scan_;
    frame.dac = dac_.data();
    frame.width = frame.graphics ? 640 : 720;
    frame.height = frame.graphics ? 480 : 400;
    if (machine_.picture_wanted()) {
        if (!rendering_) {
            // Pictures were asked for during this frame: scan it whole with what is in force now.
            start_scan();
            for (int line = 0; line < timing_.display_lines; ++line) render_line(line);
        }
        frame.pixels = finished_picture(frame.width, frame.height);
    }
    rendering_ = false;
    ++frame_number_;
    machine_.frame_ready(frame);
    dac_written_.reset();
}

uint16_t Vga::line_compare() const { return crtc_line_compare(crtc_); }

// ---------------------------------------------------------------------------------------------
// Ports

uint8_t Vga::read_port(uint16_t port) {
    switch (port) {
    case kInputStatus1: {
        Nanos holds_until;
        return read_input_status(holds_until);
    }
    case kAttributeAddressPort: return attr_index_;
    case kAttributeDataReadPort: return attr_[attr_index_ & 0x1F];
    case kMiscOutputWritePort: return 0x00;  // input status 0: no switch sense, no CRT interrupt
    case kSequencerIndexPort: return seq_index_;
    case kSequencerDataPort: return seq_[seq_index_];
    case kDacPixelMaskPort: return dac_pixel_mask_;
    case kDacReadIndexPort: return dac_state_read_ ? 0x03 : 0x00;
    case kDacWriteIndexPort: return dac_write_index_;
    case kDacDataPort: return read_dac();
    case kFeatureControlReadPort: return feature_;
    case kMiscOutputReadPort: return misc_;
    case kGraphicsIndexPort: return gc_index_;
    case kGraphicsDataPort: return gc_[gc_index_];
    case kCrtcIndexPort: return crtc_index_;
    case kCrtcDataPort: return crtc_[crtc_index_];
    default: return 0xFF;
    }
}

void Vga::write_port(uint16_t port, uint8_t value) {
    picture_changes();
    switch (port) {
    case kAttributeAddressPort: write_attribute(value); break;
    case kMiscOutputWritePort:
        misc_ = value;
        retime();
        break;
    case kSequencerIndexPort: seq_index_ = value & 0x07; break;
    case kSequencerDataPort:
        seq_[seq_index_] = value;
        if (seq_index_ == kSeqClockingMode) retime();
        break;
    case kDacPixelMaskPort:
        dac_pixel_mask_ = value;
        dac_colours_dirty_ = true;
        break;
    case kDacReadIndexPort:
        dac_read_index_ = value;
        dac_read_component_ = 0;
        dac_state_read_ = true;
        break;
    case kDacWriteIndexPort:
        dac_write_index_ = value;
        dac_write_component_ = 0;
        dac_state_read_ = false;
        break;
    case kDacDataPort: write_dac(value); break;
    case kGraphicsIndexPort: gc_index_ = value & 0x0F; break;
    case kGraphicsDataPort: gc_[gc_index_] = value; break;
    case kCrtcIndexPort: crtc_index_ = value & 0x1F; break;
    case kCrtcDataPort: write_crtc(value); break;
    case kFeatureControlWritePort: feature_ = value; break;
    default: break;  // the attribute data read port ignores writes; 0x3C3 is the wake-up bit
    }
}

void Vga::write_crtc(uint8_t value) {
    const uint8_t index = crtc_index_;
    // The vertical retrace end's protect bit keeps 0x00-0x07 as they are, all but the line
    // compare's bit 8 in the overflow.
    if (index <= kCrtcOverflow && (crtc_[kCrtcVerticalRetraceEnd] & kRetraceEndProtect)) {
        if (index != kCrtcOverflow) return;
        value = static_cast<uint8_t>((crtc_[kCrtcOverflow] & ~kOverflowLineCompare8) | (value & kOverflowLineCompare8));
    }
    crtc_[index] = value;
    switch (index) {
    case kCrtcHorizontalTotal:
    case kCrtcHorizontalDisplayEnd:
    case kCrtcVerticalTotal:
    case kCrtcOverflow:
    case kCrtcVerticalRetraceStart:
    case kCrtcVerticalRetraceEnd:
    case kCrtcVerticalDisplayEnd: retime(); break;
    default: break;
    }
}

void Vga::write_attribute(uint8_t value) {
    if (!attr_expect_data_) {
        attr_index_ = value & 0x3F;
    } else {
        attr_[attr_index_ & 0x1F] = value;
    }
    attr_expect_data_ = !attr_expect_data_;
}

void Vga::write_dac(uint8_t value) {
    // The DAC takes an entry once all three components are in, then moves to the next entry.
    dac_write_pending_[dac_write_component_] = value & 0x3F;
    if (++dac_write_component_ < 3) return;
    std::copy(dac_write_pending_.begin(), dac_write_pending_.end(), &dac_[3 * dac_write_index_]);
    dac_written_.set(dac_write_index_);
    dac_colours_dirty_ = true;
    dac_write_component_ = 0;
    ++dac_write_index_;
}

uint8_t Vga::read_dac() {
    const uint8_t value = dac_[3 * dac_read_index_ + dac_read_component_];
    if (++dac_read_component_ == 3) {
        dac_read_component_ = 0;
        ++dac_read_index_;
    }
    return value;
}

// ---------------------------------------------------------------------------------------------
// CPU access to A000

bool Vga::maps_a000() const {
    // Memory map select 0 and 1 decode A0000, 2 and 3 only B0000 / B8000.
    return ((gc_[kGcMiscellaneous] >> kMemoryMapShift) & 3) <= 1;
}

uint8_t Vga::cpu_read(uint16_t offset) {
    if (!maps_a000()) return 0xFF;
    uint16_t address = offset;
    int plane = gc_[kGcReadMapSelect] & 3;
    if (seq_[kSeqMemoryMode] & kMemoryChain4) {
        // Chain-4: the low two address bits pick the plane.
        plane = offset & 3;
        address = offset & 0xFFFC;
    } else if (gc_[kGcGraphicsMode] & kGraphicsHostOddEven) {
        // Odd/even: the low address bit picks plane 0/1 (or 2/3 with read map select bit 1).
        plane = (plane & 2) | (offset & 1);
        address = offset & 0xFFFE;
    }
    for (int k = 0; k < 4; ++k) latches_[k] = planes_[k][address];
    if (gc_[kGcGraphicsMode] & kGraphicsReadMode1) {
        // Read mode 1: a bit is set where every plane not masked out by colour don't care
        // matches colour compare.
        uint8_t match = 0xFF;
        for (int k = 0; k < 4; ++k) {
            if (!((gc_[kGcColourDontCare] >> k) & 1)) continue;
            const uint8_t want = ((gc_[kGcColourCompare] >> k) & 1) ? 0xFF : 0x00;
            match &= static_cast<uint8_t>(~(latches_[k] ^ want));
        }
        return match;
    }
    return latches_[plane];
}

void Vga::cpu_write(uint16_t offset, uint8_t value) {
    if (!maps_a000()) return;
    picture_changes();
    uint16_t address = offset;
    uint8_t planes = seq_[kSeqMapMask] & 0x0F;
    if (seq_[kSeqMemoryMode] & kMemoryChain4) {
        planes &= static_cast<uint8_t>(1u << (offset & 3));
        address = offset & 0xFFFC;
    } else if (!(seq_[kSeqMemoryMode] & kMemoryOddEvenOff)) {
        planes &= (offset & 1) ? 0x0A : 0x05;
        address = offset & 0xFFFE;
    }
    if (planes == 0) return;

    const uint8_t write_mode = gc_[kGcGraphicsMode] & kGraphicsWriteMode;
    const uint8_t bit_mask = gc_[kGcBitMask];
    if (write_mode == 1) {
        for (int k = 0; k < 4; ++k) {
            if ((planes >> k) & 1) planes_[k][address] = latches_[k];
        }
        return;
    }
    const uint8_t rotated = rotate_right(value, gc_[kGcDataRotate] & kRotateCount);
    const uint8_t function = (gc_[kGcDataRotate] >> kLogicalOperationShift) & 3;
    uint8_t mask = bit_mask;
    if (write_mode == 3) mask &= rotated;
    for (int k = 0; k < 4; ++k) {
        if (!((planes >> k) & 1)) continue;
        uint8_t data;
        if (write_mode == 2) {
            data = ((value >> k) & 1) ? 0xFF : 0x00;
        } else if (write_mode == 3 || ((gc_[kGcEnableSetReset] >> k) & 1)) {
            data = ((gc_[kGcSetReset] >> k) & 1) ? 0xFF : 0x00;
        } else {
            data = rotated;
        }
        const uint8_t latch = latches_[k];
        switch (function) {
        case 1: data &= latch; break;
        case 2: data |= latch; break;
        case 3: data ^= latch; break;
        default: break;
        }
        planes_[k][address] = static_cast<uint8_t>((data & mask) | (latch & ~mask));
    }
}

// ---------------------------------------------------------------------------------------------
// Scanout

void Vga::start_scan() {
    native_width_ = timing_.display_dots;
    native_height_ = timing_.display_lines;
    if (target_ != nullptr && target_width_ == native_width_ && target_height_ == native_height_) {
        scan_ = target_;
    } else {
        // Every line of the display is scanned again, so a picture of the same size is reused.
        const size_t size = static_cast<size_t>(native_width_) * native_height_;
        if (native_.size() != size) native_.assign(size, 0);
        scan_ = native_.data();
    }
    row_address_ = top_start_;
    row_scan_ = crtc_[kCrtcPresetRowScan] & kPresetRowScanMask;
    second_scan_ = false;
    below_split_ = false;
    last_scanned_line_ = -1;
}

uint16_t Vga::memory_address(uint16_t character_address) const {
    if (crtc_[kCrtcUnderlineLocation] & kUnderlineDoubleword) {
        // Doubleword mode: the address rotated left by two.
        return static_cast<uint16_t>((character_address << 2) | (character_address >> 14));
    }
    if (!(crtc_[kCrtcModeControl] & kModeControlByteMode)) {
        // Word mode: shifted left by one, bit 0 from bit 13 or (address wrap select) bit 15.
        const int wrap_bit = (crtc_[kCrtcModeControl] & kModeControlAddressWrap) ? 15 : 13;
        return static_cast<uint16_t>((character_address << 1) | ((character_address >> wrap_bit) & 1));
    }
    return character_address;
}

void Vga::refresh_dac_colours() {
    if (!dac_colours_dirty_) return;
    for (int entry = 0; entry < 256; ++entry) {
        uint32_t rgb = 0;
        for (int component = 0; component < 3; ++component) {
            const uint8_t v = dac_[3 * entry + component];
            rgb = (rgb << 8) | static_cast<uint32_t>((v << 2) | (v >> 4));
        }
        dac_colours_[entry] = rgb;
    }
    for (int pixel = 0; pixel < 256; ++pixel) {
        const uint64_t rgb = dac_colours_[pixel & dac_pixel_mask_];
        dac_dot_pairs_[pixel] = rgb | rgb << 32;
    }
    dac_colours_dirty_ = false;
}

uint32_t Vga::attribute_colour(uint8_t pixel) const {
    // The 4-bit pixel through colour plane enable and the palette registers, with the top bits
    // of the DAC index from colour select.
    const uint8_t palette = attr_[(pixel & attr_[kAttrColourPlaneEnable]) & 0x0F];
    const uint8_t colour_select = attr_[kAttrColourSelect];
    uint8_t index = static_cast<uint8_t>((palette & 0x3F) | ((colour_select & 0x0C) << 4));
    if (attr_[kAttrModeControl] & kAttrModeColourSelect54) {
        index = static_cast<uint8_t>((index & 0xCF) | ((colour_select & 0x03) << 4));
    }
    return dac_colours_[index & dac_pixel_mask_];
}

void Vga::render_line(int line) {
    if (line >= native_height_) return;
    uint32_t* out = scan_ + static_cast<size_t>(line) * native_width_;
    const bool unpanned = below_split_ && (attr_[kAttrModeControl] & kAttrModePanBelowSplitOff);
    // A graphics line shows the same as the line above it when it fetches the same row with
    // nothing changed in between (the maximum scan line repeats each row): copy it.
    const bool same_as_above = !text_mode() && last_scanned_line_ == line - 1 &&
                               last_scanned_version_ == picture_version_ && last_row_address_ == row_address_ &&
                               last_unpanned_ == unpanned;
    last_scanned_line_ = line;
    last_scanned_version_ = picture_version_;
    last_row_address_ = row_address_;
    last_unpanned_ = unpanned;
    if (same_as_above) {
        std::copy(out - native_width_, out, out);
    } else if ((seq_[kSeqClockingMode] & kClockingScreenOff) || !(attr_index_ & kAttrIndexPaletteSource)) {
        // The clocking mode's screen off, or a clear palette address source, which hands the
        // palette to the CPU, blanks the picture.
        std::fill(out, out + native_width_, 0u);
    } else {
        refresh_dac_colours();
        if (text_mode()) {
            render_text_line(out, unpanned);
        } else if (attr_[kAttrModeControl] & kAttrModeEightBitColour) {
            render_256_colour_line(out, unpanned);
        } else {
            render_16_colour_line(out, unpanned);
        }
    }
    advance_row_counters(line);
}

void Vga::advance_row_counters(int line) {
    if (line == line_compare()) {
        // The line compare: from the next scan line on, the display restarts at address 0.
        row_address_ = 0;
        row_scan_ = 0;
        second_scan_ = false;
        below_split_ = true;
        return;
    }
    if (crtc_[kCrtcMaximumScanLine] & kMaximumScanLineDoubleScan) {
        // Double scanning: the row scan counter moves every second line.
        second_scan_ = !second_scan_;
        if (second_scan_) return;
    }
    if (row_scan_ >= (crtc_[kCrtcMaximumScanLine] & kMaximumScanLineMask)) {
        row_scan_ = 0;
        row_address_ = static_cast<uint16_t>(row_address_ + 2 * crtc_[kCrtcOffset]);
    } else {
        ++row_scan_;
    }
}

void Vga::render_256_colour_line(uint32_t* out, bool unpanned) {
    // Each character clock fetches one byte from each plane: four pixels, two dots each. The
    // pixel panning counts half pixels here; the preset row scan's byte panning whole fetches.
    const int skip = unpanned ? 0 : (attr_[kAttrHorizontalPixelPanning] & 7) >> 1;
    const int byte_panning = (crtc_[kCrtcPresetRowScan] >> kBytePanningShift) & 3;
    uint16_t character = static_cast<uint16_t>(row_address_ + (unpanned ? 0 : byte_panning));
    const uint8_t mask = dac_pixel_mask_;
    const uint8_t* plane0 = planes_[0].data();
    const uint8_t* plane1 = planes_[1].data();
    const uint8_t* plane2 = planes_[2].data();
    const uint8_t* plane3 = planes_[3].data();
    int x = 0;
    // The pixels of planes `first` to 3 at `address`, as far as the line goes.
    const auto fetch_part = [&](uint16_t address, int first) {
        for (int k = first; k < 4 && x < native_width_; ++k) {
            const uint32_t rgb = dac_colours_[planes_[k][address] & mask];
            out[x++] = rgb;
            if (x < native_width_) out[x++] = rgb;
        }
    };
    if (skip != 0) fetch_part(memory_address(character++), skip);
    // The whole fetches, the picture's whole cost: each pixel's two dots in one store.
    const uint64_t* dots = dac_dot_pairs_.data();
    const auto fetch = [&](uint16_t address) {
        const uint64_t pairs[4] = {dots[plane0[address]], dots[plane1[address]], dots[plane2[address]],
                                   dots[plane3[address]]};
        std::memcpy(out + x, pairs, sizeof pairs);
        x += 8;
    };
    const int whole = (native_width_ - x) / 8;
    if (!(crtc_[kCrtcUnderlineLocation] & kUnderlineDoubleword) && (crtc_[kCrtcModeControl] & kModeControlByteMode)) {
        // Byte addressing, as in mode X and mode 13h.
        for (int i = 0; i < whole; ++i) fetch(character++);
    } else {
        for (int i = 0; i < whole; ++i) fetch(memory_address(character++));
    }
    if (x < native_width_) fetch_part(memory_address(character), 0);
}

void Vga::render_16_colour_line(uint32_t* out, bool unpanned) {
    const int shift = unpanned ? 0 : attr_[kAttrHorizontalPixelPanning] & 7;
    const int char_dots = timing_.char_dots;
    for (int x = 0; x < native_width_; ++x) {
        const int dot = x + shift;
        const uint16_t address = memory_address(static_cast<uint16_t>(row_address_ + dot / char_dots));
        const int bit = 7 - std::min(dot % char_dots, 7);
        uint8_t pixel = 0;
        for (int k = 0; k < 4; ++k) pixel |= static_cast<uint8_t>(((planes_[k][address] >> bit) & 1) << k);
        out[x] = attribute_colour(pixel);
    }
}

void Vga::render_text_line(uint32_t* out, bool unpanned) {
    const int char_dots = timing_.char_dots;
    int shift = 0;
    if (!unpanned) {
        const int pan = attr_[kAttrHorizontalPixelPanning] & 0x0F;
        // 9-dot characters pan 8, 0, 1, ..., 7 for 0 to 8 dots.
        shift = char_dots == 9 ? (pan < 8 ? pan + 1 : 0) : pan & 7;
    }
    // Character map select: map A for attribute bit 3 set, map B for clear; map n sits at 16 KB
    // steps, maps 4-7 between them at 8 KB.
    const auto map_base = [](int map) { return (map & 3) * 0x4000 + ((map & 4) ? 0x2000 : 0); };
    const uint8_t select = seq_[kSeqCharacterMapSelect];
    const int map_a = map_base(((select >> 3) & 4) | ((select >> 2) & 3));
    const int map_b = map_base(((select >> 2) & 4) | (select & 3));

    const uint16_t cursor = crtc_cursor_location(crtc_);
    const int cursor_start = crtc_[kCrtcCursorStart] & kCursorScanLineMask;
    const int cursor_end = crtc_[kCrtcCursorEnd] & kCursorScanLineMask;
    // The cursor blinks every 8 frames, blinking characters every 16.
    const bool cursor_on = !(crtc_[kCrtcCursorStart] & kCursorDisable) && (frame_number_ & 8) == 0 &&
                           row_scan_ >= cursor_start && row_scan_ <= cursor_end;
    const bool blink_phase_off = (frame_number_ & 16) != 0;
    const bool blink_enabled = attr_[kAttrModeControl] & kAttrModeBlink;
    const bool line_graphics = attr_[kAttrModeControl] & kAttrModeLineGraphics;

    const int cells = (native_width_ + shift + char_dots - 1) / char_dots;
    for (int c = 0; c < cells; ++c) {
        const uint16_t character_address = static_cast<uint16_t>(row_address_ + c);
        const uint16_t address = memory_address(character_address);
        const uint8_t code = planes_[0][address];
        const uint8_t attribute = planes_[1][address];
        uint8_t background = blink_enabled ? (attribute >> 4) & 0x07 : attribute >> 4;
        uint8_t foreground = attribute & 0x0F;
        if (blink_enabled && (attribute & 0x80) && blink_phase_off) foreground = background;
        const int base = (attribute & 0x08) ? map_a : map_b;
        unsigned bits = planes_[2][(base + 32 * code + row_scan_) & 0xFFFF];
        // The ninth dot repeats the eighth for the line-drawing characters 0xC0-0xDF.
        bits <<= 1;
        if (line_graphics && code >= 0xC0 && code <= 0xDF) bits |= (bits >> 1) & 1;
        if (cursor_on && character_address == cursor) bits = 0x1FF;
        const uint32_t ink = attribute_colour(foreground);
        const uint32_t paper = attribute_colour(background);
        for (int d = 0; d < char_dots; ++d) {
            const int x = c * char_dots + d - shift;
            if (x < 0 || x >= native_width_) continue;
            const bool on = (bits >> (8 - d)) & 1;
            out[x] = on ? ink : paper;
        }
    }
}

const uint32_t* Vga::finished_picture(int width, int height) {
    // The monitor shows the native raster (dots x scan lines) on its fixed picture: mode X's
    // 640 x 480 and text's 720 x 400 fill it exactly, other geometries are stretched.
    if (native_width_ == width && native_height_ == height) return scan_;
    picture_.assign(static_cast<size_t>(width) * height, 0u);
    if (native_width_ == 0 || native_height_ == 0) return picture_.data();
    for (int y = 0; y < height; ++y) {
        const uint32_t* from = scan_ + static_cast<size_t>(y * native_height_ / height) * native_width_;
        uint32_t* to = &picture_[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) to[x] = from[x * native_width_ / width];
    }
    return picture_.data();
}

}  // namespace pc
