/*
 * Takes a snapshot of the emulated video and sound hardware at a frame and draws it as a panel of
 * three columns: video memory, then the DAC with the watched values and the sound chip, then the
 * VGA registers. capture_hardware() reads the machine and works out which spans of memory are on
 * screen; the drawing functions see only the HardwareState it returns. draw_inspector() calls them
 * in turn on one Image, and widened_picture() sets that panel beside the frame. The layout is
 * fixed by constants, except in the middle column, where draw_state() returns the y at which the
 * sound section may begin. The register values of the frame before come from the caller and serve
 * to mark changes.
 */
#include "host/study/inspector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/study/scene_names.h"
#include "pc/adlib.h"
#include "pc/vga_registers.h"

namespace host {

namespace {

constexpr int kMargin = 12;
constexpr int kTitleHeight = 24;
constexpr int kLine = 18;

// The planes: four strips of 80 bytes a row, 820 rows (the last one 16 bytes), each with a
// gutter on either side for the marks.
constexpr int kStripBytes = 80;
// Rounded up so that the short last row counts: 819 full rows hold 65,520 bytes, and the 16 left
// take one more.
constexpr int kStripRows = (65536 + kStripBytes - 1) / kStripBytes;
// The 256-colour view lays out the CRTC's own rows (84 bytes in mode X: the 336-pixel virtual
// line), so that pictures in memory show unsheared; wider rows than fit fall back to 80.
constexpr int kWidestPixelRow = 92;
constexpr int kGutter = 5;
constexpr int kStripGap = 8;
// 5 + 80 + 5 + 8 = 98 dots from one strip to the next. The last strip needs no gap after it, so
// the four take 4 * 98 - 8 = 384.
constexpr int kStripPitch = kGutter + kStripBytes + kGutter + kStripGap;
constexpr int kPlanesX = kMargin;
constexpr int kPlanesWidth = 4 * kStripPitch - kStripGap;
constexpr int kStripsY = 84;

// The DAC grid, the scene and the sound under it.
constexpr int kMiddleX = kPlanesX + kPlanesWidth + 16;
// The DAC grid sets this width: 8 dots for the row labels and 16 cells of 16 dots make 264.
constexpr int kColumnWidth = 264;
constexpr int kCell = 16;
constexpr int kGridX = kMiddleX + 8;
constexpr int kGridY = kMargin + kTitleHeight + 26;

// The registers.
constexpr int kRightX = kMiddleX + kColumnWidth + 8;

// `digits` is a minimum: a larger value prints all its digits. The buffer has room for the 8 that
// a 32-bit value can need.
std::string hex(unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

void title(Image& panel, int x, int y, int width, const std::string& text) {
    bevel_box(panel, x, y, width, kTitleHeight);
    draw_text_shadowed(panel, x + 8, y + 4, text, ink::kWhite);
}

// DAC components have 6 bits. Repeating the top two bits at the bottom makes 63 become 255 rather
// than 252: the entry 23, 23, 63 comes out as 0x5D5DFF, the window blue.
uint32_t dac_colour(const uint8_t* dac, uint8_t entry) {
    auto widen = [](uint8_t v) { return static_cast<uint32_t>(((v & 63) << 2) | ((v & 63) >> 4)); };
    return (widen(dac[3 * entry]) << 16) | (widen(dac[3 * entry + 1]) << 8) | widen(dac[3 * entry + 2]);
}

// Plane bytes a row of the view: 80 for the strips, the CRTC's row for the 256-colour view.
int row_width(const HardwareState& state, PlaneView view) {
    // A row under 80 bytes would need more than kStripRows rows, and one over 92 would push the
    // right gutter out of the column. The result is therefore 80 to 92, never 0, and callers can
    // divide by it even when the CRTC offset is 0.
    if (view == PlaneView::Pixels && state.row_bytes >= kStripBytes && state.row_bytes <= kWidestPixelRow) {
        return state.row_bytes;
    }
    return kStripBytes;
}

// The rows of the view a span of offsets covers, as [first, last] pairs (two when it wraps).
std::vector<std::pair<int, int>> span_rows(MemorySpan span, uint32_t row_bytes) {
    std::vector<std::pair<int, int>> rows;
    if (span.length == 0) return rows;
    // A span longer than a plane covers all of it, so one wrap is the most that can happen.
    const uint32_t length = std::min<uint32_t>(span.length, 65536);
    const uint32_t begin = span.begin & 0xFFFF;
    const uint32_t end = begin + length;  // exclusive, may pass 65536
    // The - 1 turns an exclusive end into the last byte's row. With 80 bytes a row, 100 bytes from
    // 65,520 end at 65,620: row 819 first, then the wrapped part, rows 0 to 1.
    rows.emplace_back(static_cast<int>(begin / row_bytes), static_cast<int>((std::min<uint32_t>(end, 65536) - 1) / row_bytes));
    if (end > 65536) rows.emplace_back(0, static_cast<int>((end - 65536 - 1) / row_bytes));
    return rows;
}

// The columns where the marks go: the gutters on both sides of each strip, or of the one block of
// pixels, as (x, width).
std::vector<std::pair<int, int>> gutters(PlaneView view, int row_bytes) {
    // Left and right gutters alternate in the list, and bar() in draw_planes() picks a side by
    // even or odd index, so keep that order. Each is 4 dots wide and stops one dot short of the
    // memory, which leaves room for the ticks to reach out by one.
    if (view == PlaneView::Pixels) {
        return {{kPlanesX, kGutter - 1}, {kPlanesX + kGutter + 4 * row_bytes + 1, kGutter - 1}};
    }
    std::vector<std::pair<int, int>> columns;
    for (int k = 0; k < 4; ++k) {
        const int x = kPlanesX + k * kStripPitch;
        columns.push_back({x, kGutter - 1});
        columns.push_back({x + kGutter + kStripBytes + 1, kGutter - 1});
    }
    return columns;
}

void draw_planes(Image& panel, const HardwareState& state, PlaneView view) {
    title(panel, kPlanesX, kMargin, kPlanesWidth,
          view == PlaneView::Planes ? "VIDEO MEMORY  planes" : "VIDEO MEMORY  256 colours");
    // This shows the CRTC's own row length, which may differ from the one the view is laid out
    // with.
    std::string line = "start " + hex(state.start, 4) + "  split " + std::to_string(state.line_compare) +
                       "  row " + std::to_string(state.row_bytes);
    draw_text(panel, kPlanesX + 2, kMargin + kTitleHeight + 6, line, ink::kLightGrey);

    auto colour_of = [&](uint8_t byte) {
        // With 256 colours a byte is a DAC index and takes its real colour. Otherwise it is a
        // pattern of bits, drawn as a grey: 0x80 becomes 0x808080.
        return state.dac_indexed_planes ? dac_colour(state.dac, byte) : (uint32_t{byte} * 0x010101u);
    };
    for (int k = 0; k < 4; ++k) {
        if (view == PlaneView::Planes) {
            const int x = kPlanesX + k * kStripPitch + kGutter;
            draw_text(panel, x + (kStripBytes - text_width("plane 0")) / 2, kStripsY - 20,
                      "plane " + std::to_string(k), ink::kLightGrey);
        }
        const uint8_t* bytes = state.planes[k];
        // A plane with no memory behind it leaves the panel's ground showing.
        if (bytes == nullptr) continue;
        for (uint32_t offset = 0; offset < 65536; ++offset) {
            const PanelPoint at = plane_byte_position(state, view, k, static_cast<uint16_t>(offset));
            // at() does not clip, so the panel must reach down to y = 84 + 819 = 903, the row of
            // the last bytes.
            panel.at(at.x, at.y) = colour_of(bytes[offset]);
        }
    }
    const int row_bytes = row_width(state, view);
    if (view == PlaneView::Pixels) {
        const std::string caption = "all 64 K, " + std::to_string(4 * row_bytes) + " pixels a row";
        draw_text(panel, kPlanesX + kGutter + (4 * row_bytes - text_width(caption)) / 2, kStripsY - 20, caption,
                  ink::kLightGrey);
    }

    // The marks: bars in the gutters for the spans, ticks across the gutters and gaps for the
    // start address and the split.
    const auto columns = gutters(view, row_bytes);
    auto bar = [&](MemorySpan span, uint32_t colour, bool left) {
        for (const auto& [first, last] : span_rows(span, static_cast<uint32_t>(row_bytes))) {
            for (size_t c = left ? 0 : 1; c < columns.size(); c += 2) {
                fill_rect(panel, columns[c].first, kStripsY + first, columns[c].second, last - first + 1, colour);
            }
        }
    };
    // Both window spans start at offset 0 in the right gutters, so the dim full area has to go
    // first or it would hide the part shown. The picture above the split has the left gutters,
    // where an overlap with the window stays visible.
    bar(state.window_area, 0x24546A, false);
    bar(state.window_shown, ink::kCyan, false);
    bar(state.shown, ink::kGreen, true);
    auto tick = [&](uint32_t offset, uint32_t colour) {
        // The offset wraps like the memory does, so a span that ends at 65,536 puts its tick on
        // row 0.
        const int row = static_cast<int>((offset & 0xFFFF) / static_cast<uint32_t>(row_bytes));
        for (const auto& [x, width] : columns) fill_rect(panel, x - 1, kStripsY + row, width + 2, 2, colour);
    };
    if (state.shown.length > 0) {
        // The split tick marks the first byte past what is shown above the split. The start tick
        // is drawn second and wins where both fall on the same row.
        tick(state.shown.begin + state.shown.length, ink::kRed);
        tick(state.shown.begin, ink::kHighlight);
    }

    // The key to the marks.
    const int y = kStripsY + kStripRows + 10;
    int x = kPlanesX;
    auto key = [&](uint32_t colour, const char* text) {
        fill_rect(panel, x, y + 4, 10, 8, colour);
        // x moves past each label, so the entries follow one another whatever their length.
        x = draw_text(panel, x + 14, y, text, ink::kLightGrey) + 12;
    };
    key(ink::kGreen, "shown");
    key(ink::kCyan, "window");
    key(ink::kHighlight, "start");
    key(ink::kRed, "split");
}

// Compact ranges of the entries written, "1-16, 250-255", or a count when that is too long.
std::string written_list(const std::bitset<256>& written, size_t room) {
    std::string list;
    // `entry` is the first of a run and `last` grows to its end. Entries 3, 4, 5 and 9 give "3-5,
    // 9"; a run of one has no dash.
    for (int entry = 0; entry < 256;) {
        if (!written[entry]) {
            ++entry;
            continue;
        }
        int last = entry;
        while (last + 1 < 256 && written[last + 1]) ++last;
        if (!list.empty()) list += ", ";
        list += std::to_string(entry);
        if (last > entry) {
            list += '-';
            list += std::to_string(last);
        }
        entry = last + 1;
    }
    // Only the finished list can be measured; one character too many and the count stands in for
    // all of it.
    if (list.size() > room) list = std::to_string(written.count()) + " entries";
    return list.empty() ? "none" : list;
}

void draw_dac(Image& panel, const HardwareState& state) {
    title(panel, kMiddleX, kMargin, kColumnWidth, "DAC");
    for (int i = 0; i < 16; ++i) {
        draw_text(panel, kGridX + i * kCell + 4, kGridY - 18, hex(i, 1), ink::kGrey);
        draw_text(panel, kGridX - 10, kGridY + i * kCell, hex(i, 1), ink::kGrey);
    }
    // The row is the high hex digit and the column the low one, as labelled: entry 0xFA is in row
    // F, column A.
    for (int entry = 0; entry < 256; ++entry) {
        const int x = kGridX + (entry % 16) * kCell;
        const int y = kGridY + (entry / 16) * kCell;
        fill_rect(panel, x + 1, y + 1, kCell - 2, kCell - 2, state.dac ? dac_colour(state.dac, static_cast<uint8_t>(entry)) : 0);
        if (state.dac_written[entry]) {
            // The black line inside the white one keeps the mark visible around a white or very
            // light entry.
            outline_rect(panel, x, y, kCell, kCell, ink::kWhite);
            outline_rect(panel, x + 1, y + 1, kCell - 2, kCell - 2, ink::kBlack);
        }
    }
    const int y = kGridY + 16 * kCell + 6;
    const int x = draw_text(panel, kMiddleX + 2, y, "written ", ink::kLightGrey);
    // The room is what is left of the column in glyphs: (676 - 478) / 8 = 24 characters.
    draw_text(panel, x, y, written_list(state.dac_written, static_cast<size_t>((kMiddleX + kColumnWidth - x) / kGlyphWidth)),
              state.dac_written.any() ? ink::kWhite : ink::kGrey);
}

// Minutes are not folded into hours. 83,456 ms becomes "1:23.456".
std::string clock_text(pc::Nanos time) {
    const int64_t ms = time / 1'000'000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

// Returns the y below the last row, which moves down by 18 dots for each watched value.
int draw_state(Image& panel, const HardwareState& state, int y) {
    title(panel, kMiddleX, y, kColumnWidth, "DEMO");
    y += kTitleHeight + 8;
    auto row = [&](const std::string& name, const std::string& value, const std::string& note = "") {
        draw_text(panel, kMiddleX + 2, y, name, ink::kLightGrey);
        // Values start 13 glyphs in, so a name of up to 12 characters keeps a space before its
        // value. The note follows the value, wherever that ends.
        const int x = draw_text(panel, kMiddleX + 2 + 13 * kGlyphWidth, y, value, ink::kWhite);
        if (!note.empty()) draw_text(panel, x + kGlyphWidth, y, note, ink::kCyan);
        y += kLine;
    };
    row("frame", std::to_string(state.frame));
    row("time", clock_text(state.time));
    for (const HardwareState::Watch& watch : state.watches) {
        // This one name is matched as text: a watch renamed in the program would still show its
        // number but lose its meaning.
        const std::string note =
            watch.name == "scene_state" ? scene_state_meaning(static_cast<uint16_t>(watch.value)) : "";
        row(watch.name, std::to_string(watch.value), note);
    }
    return y;
}

// The YM3812's channel frequency: F-number x 49 716 Hz / 2^(20 - block).
double channel_hertz(const std::array<uint8_t, 256>& opl, int channel) {
    // The F-number has 10 bits: eight in 0xA0 + channel and the top two in bits 0-1 of 0xB0 +
    // channel, whose bits 2-4 are the block. 0x44 and 0x32 give F-number 580 in block 4, and 580 *
    // 49716 / 65536 is about 440 Hz. An F-number of 0 gives 0 Hz.
    const int fnumber = opl[0xA0 + channel] | ((opl[0xB0 + channel] & 3) << 8);
    const int block = (opl[0xB0 + channel] >> 2) & 7;
    return fnumber * static_cast<double>(pc::kOplSampleRate) / static_cast<double>(1 << (20 - block));
}

// Rounds to the nearest semitone, counted as MIDI does with A4 = 440 Hz = 69: 69 % 12 picks "A"
// and 69 / 12 - 1 is octave 4. `hertz` must be above 0 for the logarithm.
std::string note_name(double hertz) {
    static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int midi = static_cast<int>(std::lround(69 + 12 * std::log2(hertz / 440.0)));
    // The lowest F-numbers fall far below note 0; leaving here keeps the index into kNames from
    // going negative.
    if (midi < 0 || midi > 127) return "";
    return std::string(kNames[midi % 12]) + std::to_string(midi / 12 - 1);
}

void draw_opl(Image& panel, const HardwareState& state, int y) {
    title(panel, kMiddleX, y, kColumnWidth, "OPL2");
    y += kTitleHeight + 8;
    if (!state.has_opl) {
        draw_text(panel, kMiddleX + 2, y, "no sound card", ink::kGrey);
        return;
    }
    const bool rhythm = state.opl[0xBD] & 0x20;
    constexpr int kBarX = kMiddleX + 22;
    constexpr int kBarWidth = 120;
    for (int channel = 0; channel < 9; ++channel) {
        const bool key_on = state.opl[0xB0 + channel] & 0x20;
        const double hertz = channel_hertz(state.opl, channel);
        // Rhythm mode gives channels 6 to 8, shown as 7 to 9, to the drums, so their numbers turn
        // cyan.
        const bool drum = rhythm && channel >= 6;
        draw_text(panel, kMiddleX + 2, y, std::to_string(channel + 1), drum ? ink::kCyan : ink::kLightGrey);
        fill_rect(panel, kBarX, y + 2, kBarWidth, 12, 0x0A0A20);
        outline_rect(panel, kBarX - 1, y + 1, kBarWidth + 2, 14, ink::kDarkGrey);
        // A channel with no frequency set keeps an empty bar, since log2 of 0 has no finite value.
        if (hertz > 0) {
            // C1 to C8 on a scale of octaves.
            const double octaves = std::log2(hertz / 32.7) / 7.0;
            // 440 Hz lies 3.75 of the 7 octaves up and fills 64 of 120 dots. Below C1 the
            // logarithm is negative, and the clamp leaves one dot; from C8 on the bar is full. A
            // released key keeps its length and only dims.
            const int length = std::clamp(static_cast<int>(octaves * kBarWidth), 1, kBarWidth);
            fill_rect(panel, kBarX, y + 2, length, 12, key_on ? ink::kGreen : 0x2E4A2E);
            char text[16];
            // A fixed width of five keeps the note names in line below one another.
            std::snprintf(text, sizeof text, "%5.0f", hertz);
            const int x = draw_text(panel, kBarX + kBarWidth + 6, y, text, key_on ? ink::kWhite : ink::kGrey);
            draw_text(panel, x + kGlyphWidth, y, note_name(hertz), key_on ? ink::kWhite : ink::kGrey);
        }
        y += kLine + 2;
    }
    // Rhythm mode: register 0xBD bits 4-0 strike the bass drum, snare, tom, cymbal and hi-hat.
    int x = draw_text(panel, kMiddleX + 2, y + 4, "rhythm", rhythm ? ink::kCyan : ink::kGrey) + 8;
    static const char* const kDrums[] = {"BD", "SD", "TT", "CY", "HH"};
    for (int d = 0; d < 5; ++d) {
        // d = 0 tests bit 4, the bass drum, and d = 4 tests bit 0, the hi-hat. The bits count only
        // while rhythm mode is on.
        const bool struck = rhythm && (state.opl[0xBD] & (0x10 >> d));
        fill_rect(panel, x, y + 2, 28, 20, struck ? ink::kHighlight : 0x0A0A20);
        outline_rect(panel, x, y + 2, 28, 20, rhythm ? ink::kGrey : ink::kDarkGrey);
        draw_text(panel, x + 6, y + 4, kDrums[d], struck ? ink::kBlack : (rhythm ? ink::kLightGrey : ink::kDarkGrey));
        x += 34;
    }
}

// The index serves twice: as the hex number in the label and as the subscript into the matching
// array of the register file.
struct NamedRegister {
    uint8_t index;
    const char* name;
};

// The registers the demo programs (and those its mode relies on), by their names in the VGA
// references.
constexpr NamedRegister kSequencer[] = {
    {pc::kSeqClockingMode, "clocking mode"}, {pc::kSeqMapMask, "map mask"}, {pc::kSeqMemoryMode, "memory mode"}};
constexpr NamedRegister kGraphics[] = {
    {pc::kGcReadMapSelect, "read map select"}, {pc::kGcGraphicsMode, "graphics mode"}, {pc::kGcBitMask, "bit mask"}};
constexpr NamedRegister kAttribute[] = {{pc::kAttrModeControl, "mode control"},
                                        {pc::kAttrHorizontalPixelPanning, "pixel panning"}};
// Rows appear in this order. Each one added lengthens the right column by 18 dots, towards the
// hint drawn at its foot.
constexpr NamedRegister kCrtc[] = {
    {pc::kCrtcVerticalTotal, "vertical total"},
    {pc::kCrtcOverflow, "overflow"},
    {pc::kCrtcMaximumScanLine, "max scan line"},
    {pc::kCrtcCursorStart, "cursor start"},
    {pc::kCrtcStartAddressHigh, "start addr high"},
    {pc::kCrtcStartAddressLow, "start addr low"},
    {pc::kCrtcVerticalRetraceStart, "v retrace start"},
    {pc::kCrtcVerticalRetraceEnd, "v retrace end"},
    {pc::kCrtcVerticalDisplayEnd, "v display end"},
    {pc::kCrtcOffset, "offset"},
    {pc::kCrtcUnderlineLocation, "underline loc"},
    {pc::kCrtcVerticalBlankStart, "v blank start"},
    {pc::kCrtcVerticalBlankEnd, "v blank end"},
    {pc::kCrtcModeControl, "mode control"},
    {pc::kCrtcLineCompare, "line compare"},
};

void draw_registers(Image& panel, const HardwareState& state) {
    title(panel, kRightX, kMargin, kColumnWidth, "VGA REGISTERS");
    int y = kMargin + kTitleHeight + 8;
    auto value_row = [&](const std::string& label, uint8_t now, uint8_t before) {
        draw_text(panel, kRightX + 10, y, label, ink::kLightGrey);
        const int x = kRightX + kColumnWidth - 2 - 3 * kGlyphWidth;
        // Only the values at the two captures are compared: a register changed and put back in
        // between is not marked. The box has 4 dots on either side of the two digits, 4 + 16 + 4 =
        // 24.
        if (now != before) {
            fill_rect(panel, x - 4, y, 3 * kGlyphWidth, kGlyphHeight, ink::kHighlight);
            draw_text(panel, x, y, hex(now, 2), ink::kBlack);
        } else {
            draw_text(panel, x, y, hex(now, 2), ink::kWhite);
        }
        y += kLine;
    };
    // The register arrays are taken as auto because each group passes its own one; `y` is shared
    // with value_row(), which moves it on.
    auto group = [&](const char* heading, const NamedRegister* registers, size_t count, const auto& now,
                     const auto& before) {
        draw_text_shadowed(panel, kRightX + 2, y, heading, ink::kCyan);
        y += kLine;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t index = registers[i].index;
            value_row(hex(index, 2) + " " + registers[i].name, now[index], before[index]);
        }
        y += 6;
    };
    const pc::Vga::RegisterFile& now = state.registers;
    const pc::Vga::RegisterFile& before = state.previous;
    draw_text_shadowed(panel, kRightX + 2, y, "misc output", ink::kCyan);
    y += kLine;
    value_row("3C2 clock, sync", now.misc_output, before.misc_output);
    y += 6;
    group("sequencer", kSequencer, std::size(kSequencer), now.sequencer, before.sequencer);
    group("graphics", kGraphics, std::size(kGraphics), now.graphics, before.graphics);
    group("attribute", kAttribute, std::size(kAttribute), now.attribute, before.attribute);
    group("CRTC", kCrtc, std::size(kCrtc), now.crtc, before.crtc);
    fill_rect(panel, kRightX + kColumnWidth - 2 - 3 * kGlyphWidth - 4, y + 4, 3 * kGlyphWidth, kGlyphHeight,
              ink::kHighlight);
    draw_text(panel, kRightX + 2, y + 4, "changed this frame", ink::kLightGrey);
}

}  // namespace

// Where a plane's byte lands in the panel. For plane 2, offset 1000: as planes it is row 12,
// column 40, at (253, 96); as pixels with 84 bytes a row it is row 11, column 76, at (323, 95). In
// the pixel view the four planes at one offset are four neighbouring dots.
PanelPoint plane_byte_position(const HardwareState& state, PlaneView view, int plane, uint16_t offset) {
    const int row_bytes = row_width(state, view);
    const int row = offset / row_bytes;
    const int column = offset % row_bytes;
    if (view == PlaneView::Pixels) return {kPlanesX + kGutter + 4 * column + (plane & 3), kStripsY + row};
    return {kPlanesX + (plane & 3) * kStripPitch + kGutter + column, kStripsY + row};
}

HardwareState capture_hardware(pc::Machine& machine, const pc::Frame& frame, const pc::Vga::RegisterFile& previous) {
    const pc::Vga& vga = machine.vga();
    HardwareState state;
    state.frame = frame.number;
    state.time = frame.time;
    state.start = frame.start;
    state.line_compare = frame.line_compare;
    // The planes and the DAC are taken as the pointers the VGA gives; nothing here copies the
    // bytes behind them.
    for (int k = 0; k < 4; ++k) state.planes[k] = vga.plane_bytes(k);
    state.dac = vga.dac();
    state.dac_written = vga.dac_written();
    state.registers = vga.register_file();
    state.previous = previous;
    const auto& crtc = state.registers.crtc;
    // Text modes are ruled out by frame.graphics; in them the planes hold characters and fonts,
    // not colours.
    state.dac_indexed_planes =
        frame.graphics && (state.registers.attribute[pc::kAttrModeControl] & pc::kAttrModeEightBitColour);

    // The display's rows: the vertical display end is the last line shown, each row lasts the
    // maximum scan line plus one lines, twice as many when double scanning; a row fetches the
    // horizontal display end plus one character clocks and the next begins two offsets on.
    const int display_lines = pc::crtc_vertical_display_end(crtc) + 1;
    const uint8_t max_scan = crtc[pc::kCrtcMaximumScanLine];
    const int row_lines =
        ((max_scan & pc::kMaximumScanLineMask) + 1) * ((max_scan & pc::kMaximumScanLineDoubleScan) ? 2 : 1);
    // The line that matches the line compare still belongs to the upper part, hence the + 1. A
    // compare value past the last line leaves all lines above, and the window gets no rows.
    const int lines_above = std::min(display_lines, frame.line_compare + 1);
    // Rounds up, since a row cut short by the split or the display's end is still fetched. With 2
    // lines a row, 400 lines are 200 rows, and 0 lines are 0 rows.
    auto rows = [&](int lines) { return (lines + row_lines - 1) / row_lines; };
    const uint32_t step = vga.memory_address(1);  // 1, 2 or 4 plane bytes a character clock
    // Counted in character clocks, like `fetch`; both become plane bytes when multiplied by
    // `step`.
    const uint32_t pitch = 2u * crtc[pc::kCrtcOffset];
    const uint32_t fetch = crtc[pc::kCrtcHorizontalDisplayEnd] + 1u;
    auto span = [&](uint16_t first, int row_count) {
        if (row_count <= 0) return MemorySpan{vga.memory_address(first), 0};
        // The last row ends with its fetch, not at the next row's start. 200 rows with a pitch of
        // 84 and a fetch of 80 take 199 * 84 + 80 = 16,796 bytes at one byte a clock.
        return MemorySpan{vga.memory_address(first), ((row_count - 1) * pitch + fetch) * step};
    };
    state.row_bytes = static_cast<uint16_t>(pitch * step);
    state.shown = span(frame.start, rows(lines_above));
    // The VGA restarts at address 0 below the split, so both window spans begin there. This one is
    // as long as the whole display, the most a window could fill wherever the split stands.
    state.window_area = span(0, rows(display_lines));
    state.window_shown = span(0, rows(display_lines - lines_above));

    for (const pc::Machine::Watch& watch : machine.watches()) {
        // The watched memory is read as 16 bits, and the sign decides what it means: 0xFFFF is -1
        // or 65535. The value is copied, so it stays that of this frame.
        const int value = watch.is_signed ? *static_cast<const int16_t*>(watch.value)
                                          : *static_cast<const uint16_t*>(watch.value);
        state.watches.push_back({watch.name, value});
    }
    if (const pc::AdLib* card = machine.adlib()) {
        state.has_opl = true;
        state.opl = card->registers();
    }
    return state;
}

Image draw_inspector(const HardwareState& state, PlaneView view) {
    Image panel(kPanelWidth, kPanelHeight, ink::kNight);
    draw_planes(panel, state, view);
    draw_dac(panel, state);
    // The 34 dots clear the "written" line under the DAC grid, which starts 6 dots below it and is
    // 16 high.
    const int y = draw_state(panel, state, kGridY + 16 * kCell + 34);
    draw_opl(panel, state, y + 12);
    draw_registers(panel, state);
    draw_text(panel, kRightX + 2, kPanelHeight - kMargin - kGlyphHeight, "F10 planes / 256 colours",
              ink::kGrey);
    return panel;
}

Image widened_picture(const pc::Frame& frame, const Image& panel) {
    Image picture(kWidenedWidth, kWidenedHeight, ink::kBlack);
    // A frame without pixels leaves its side black, and the panel is still shown.
    if (frame.pixels != nullptr) {
        blit_scaled(picture, 0, 0, kWidenedPictureWidth, kWidenedHeight, frame.pixels, frame.width, frame.height);
    }
    // The copy stops at the smaller of the two heights and widths, so a panel of another size is
    // cut, or leaves black beside or below it.
    for (int y = 0; y < std::min(panel.height, kWidenedHeight); ++y) {
        std::copy_n(panel.pixels.begin() + static_cast<ptrdiff_t>(y) * panel.width, std::min(panel.width, kPanelWidth),
                    &picture.at(kWidenedPictureWidth, y));
    }
    return picture;
}

}  // namespace host
