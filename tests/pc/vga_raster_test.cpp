// The VGA's raster: timing from the CRTC and clock registers, the frames handed to the host,
// and the picture scanned line by line (start address, panning, line compare, maximum scan
// line, the DAC, text cells and the cursor).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pc/console_font.h"
#include "pc/vga.h"
#include "support/machine_test.h"

namespace {

using pc::Nanos;

// 20160 is 240 rows of 84 bytes, the row pitch expected_mode_x uses. As 0x4EC0 it has both bytes
// non-zero, so a start address with either half lost shows up.
constexpr uint16_t kPlayPage = 20160;

// The 6-bit DAC value on the 8-bit output.
constexpr uint32_t widen(uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); }

class RasterTest : public MachineTest {
protected:
    struct Shown {
        uint64_t number;
        Nanos time;
        bool graphics;
        uint16_t start;
        uint8_t pan;
        uint16_t line_compare;
        uint8_t max_scan;
        int width;
        int height;
        bool has_pixels;
        // Kept only to compare addresses. The memory behind it may be scanned into again by later
        // frames, so the dots themselves are read from `picture`.
        const uint32_t* pixels;
    };

    RasterTest() {
        machine.set_frame_listener([this](const pc::Frame& f) {
            frames.push_back({f.number, f.time, f.graphics, f.start, f.pan, f.line_compare, f.max_scan, f.width,
                              f.height, f.pixels != nullptr, f.pixels});
            // The dots are copied during the call because the buffer is reused. A frame without
            // pixels leaves the previous picture in place.
            if (f.pixels) picture.assign(f.pixels, f.pixels + static_cast<size_t>(f.width) * f.height);
        });
    }

    pc::Vga& vga() { return machine.vga(); }

    // The mode X program: BIOS mode 0x13, then the demo's fifteen register writes.
    void set_mode_x() {
        // The BIOS mode sets what the later writes leave alone, among them two scan lines to a row
        // and a line compare of 0x3FF. Sequencer register 4 then turns chaining off and 0xFF02
        // opens all four planes to writes.
        bios_set_video_mode(0x13);
        outp(0x3C4, 0x04);
        outp(0x3C5, 0x06);
        outpw(0x3C4, 0xFF02);
        outp(0x3D4, 0x14);
        outp(0x3D5, 0x00);
        outp(0x3D4, 0x17);
        outp(0x3D5, 0xE3);
        // Each word carries the index in its low byte and the value in its high byte. 0x2C11 must
        // come first: it clears bit 7 of CRTC 0x11, which locks registers 0 to 7, and 0x06 and
        // 0x07 follow. Total 0x20D plus 2 gives 527 lines, retrace starts at 0x1EA = 490, and the
        // last word's low nibble 0xE ends it at 494. 0x2A13 makes rows 2 * 42 = 84 bytes apart.
        for (uint16_t word : {0x2C11, 0x0D06, 0x3E07, 0xEA10, 0xAC11, 0xDF12, 0xE715, 0x0616, 0x2A13, 0x8E11}) {
            outpw(0x3D4, word);
        }
    }

    // Bit 3 of port 0x3DA is set during vertical retrace. The loop ends because each port read
    // itself takes machine time.
    void wait_display() {
        while (inp(0x3DA) & 0x08) {
        }
    }
    void wait_retrace() {
        // Leaves a retrace already under way first, so the function returns at the start of a new
        // one and consecutive calls are one frame apart.
        wait_display();
        while (!(inp(0x3DA) & 0x08)) {
        }
    }
    // A frame is handed over when its retrace starts, so this stops at most one 50 microsecond
    // step into that retrace. If the number has already been reached, no time passes.
    void run_to_frame(uint64_t number) {
        while (frames.empty() || frames.back().number < number) machine.advance(50 * pc::kMicrosecond);
    }
    // The reference points into `frames`, which grows as the machine runs, so use it before
    // advancing again.
    const Shown& frame(uint64_t number) const {
        for (const Shown& f : frames) {
            if (f.number == number) return f;
        }
        ADD_FAILURE() << "frame " << number << " was not handed over";
        return frames.front();
    }

    // A unique colour for each DAC entry.
    void fill_distinct_dac() {
        outp(0x3C8, 0);
        for (int i = 0; i < 256; ++i) {
            outp(0x3C9, static_cast<uint8_t>(i & 63));
            outp(0x3C9, static_cast<uint8_t>(i >> 6));
            outp(0x3C9, 21);
        }
    }
    // And a pattern over all four planes.
    void fill_distinct_dac_and_pattern() {
        fill_distinct_dac();
        for (int k = 0; k < 4; ++k) {
            for (int o = 0; o < 65536; ++o) vga().plane(k)[o] = static_cast<uint8_t>(o * 5 + k * 64 + (o >> 7));
        }
    }
    uint32_t colour_of(uint8_t index) const {
        return widen(index & 63) << 16 | widen(index >> 6) << 8 | widen(21);
    }

    void set_start(uint16_t start) {
        // CRTC 0x0D takes the low byte and 0x0C the high byte: 0x4EC0 goes out as the words 0xC00D
        // and 0x4E0C.
        outpw(0x3D4, static_cast<uint16_t>((start & 0xFF) << 8 | 0x0D));
        outpw(0x3D4, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
    }
    void set_pan(uint8_t pan) {
        // Reading 0x3DA makes the next write to 0x3C0 an index; without it the index could be
        // taken as data. 0x33 is register 0x13 with bit 5 set, which keeps the picture on. In mode
        // X a pan of 2 is one pixel.
        inp(0x3DA);
        outp(0x3C0, 0x33);
        outp(0x3C0, pan);
    }
    // The split the demo sets: line compare with all ten bits, and below it no panning.
    void set_line_compare(uint16_t line, bool unpanned_below) {
        outpw(0x3D4, static_cast<uint16_t>((line & 0xFF) << 8 | 0x18));
        outp(0x3D4, 0x07);
        // Bit 8 of the line goes to bit 4 of CRTC 0x07, and bit 9 to bit 6 of 0x09. The other bits
        // hold vertical timing and the row height, so they are read back and kept. The lock in
        // CRTC 0x11 doesn't cover this one bit of 0x07, so no unlocking is needed.
        outp(0x3D5, static_cast<uint8_t>((inp(0x3D5) & ~0x10) | ((line >> 4) & 0x10)));
        outp(0x3D4, 0x09);
        outp(0x3D5, static_cast<uint8_t>((inp(0x3D5) & ~0x40) | ((line >> 3) & 0x40)));
        inp(0x3DA);
        outp(0x3C0, 0x30);
        // Reading 0x3C1 doesn't flip the index/data state of 0x3C0, so the write that follows is
        // still taken as data for the mode register.
        const uint8_t mode = inp(0x3C1);
        outp(0x3C0, static_cast<uint8_t>(unpanned_below ? mode | 0x20 : mode & ~0x20));
    }

    // What a real VGA in mode X shows at picture dot (x, y): each pixel two dots wide, each
    // row on max_scan + 1 scan lines; from the line after the line compare on, the rows restart
    // at offset 0 and, when asked, without the panning.
    uint32_t expected_mode_x(int x, int y, uint16_t start, int pan_pixels, int max_scan, int line_compare,
                             bool unpanned_below) {
        uint16_t base = start;
        int line = y;
        int pan = pan_pixels;
        if (y > line_compare) {
            base = 0;
            line = y - line_compare - 1;
            if (unpanned_below) pan = 0;
        }
        const int pixel = x / 2 + pan;
        const uint16_t offset = static_cast<uint16_t>(base + (line / (max_scan + 1)) * 84 + pixel / 4);
        return colour_of(machine.vga().plane(pixel & 3)[offset]);
    }

    // Compares the last picture with `expected`, reporting the first dot that differs.
    template <class Expected>
    void expect_picture(Expected expected) {
        // Guards the indexing below. A fatal failure returns only from this helper, and the
        // calling test goes on.
        ASSERT_EQ(picture.size(), 640u * 480u);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint32_t want = expected(x, y);
                if (picture[static_cast<size_t>(y) * 640 + x] != want) {
                    // FAIL returns at once, so a shifted picture gives one message instead of up
                    // to 307200.
                    FAIL() << "dot (" << x << ", " << y << ") is " << std::hex << picture[y * 640 + x]
                           << ", expected " << want;
                }
            }
        }
    }

    std::vector<Shown> frames;
    // The last picture that came with pixels, row after row without gaps.
    std::vector<uint32_t> picture;
};

// ---- Timing --------------------------------------------------------------------------------

struct TimingCase {
    const char* name;
    int mode;  // 0x03, 0x13, or -1 for mode X
    uint16_t port = 0;  // then this word out to this port, when there is one
    uint16_t word = 0;
    double hertz;
    // Retrace lines times dots per line, divided by the clock in MHz: 4 * 800 / 25.175 is about
    // 127.1 microseconds.
    double retrace_us;
};

class RasterTimingTest : public RasterTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(RasterTimingTest, InputStatusBit3GivesTheFrameRateAndRetraceOfTheRegisters) {
    const TimingCase& c = GetParam();
    if (c.mode < 0) {
        set_mode_x();
    } else {
        bios_set_video_mode(static_cast<uint8_t>(c.mode));
    }
    if (c.port != 0) outpw(c.port, c.word);
    wait_retrace();
    const Nanos first = machine.now();
    wait_display();
    const double retrace_us = static_cast<double>(machine.now() - first) / pc::kMicrosecond;
    for (int i = 0; i < 120; ++i) wait_retrace();
    const double hertz = 120.0 * pc::kSecond / static_cast<double>(machine.now() - first);
    EXPECT_NEAR(hertz, c.hertz, 0.005);
    EXPECT_NEAR(retrace_us, c.retrace_us, 1.5);
}

// Mode X: 800 x 527 dots at 25.175 MHz, retrace lines 490-493. Text: 900 x 449 at 28.322 MHz,
// retrace lines 412-413. Mode 0x13: 800 x 449 at 25.175 MHz. The clocking mode's bit 3 halves
// the dot clock; a vertical retrace end whose low four bits are the start's ends the retrace 16
// lines on.
INSTANTIATE_TEST_SUITE_P(
    Modes, RasterTimingTest,
    ::testing::Values(TimingCase{"ModeX", -1, 0, 0, 59.7130, 4 * 800 / 25.175},
                      TimingCase{"Text", 0x03, 0, 0, 70.0866, 2 * 900 / 28.322},
                      TimingCase{"Mode13", 0x13, 0, 0, 70.0863, 2 * 800 / 25.175},
                      TimingCase{"ModeXHalfDotClock", -1, 0x3C4, 0x0901, 29.8565, 8 * 800 / 25.175},
                      TimingCase{"ModeXRetraceEndAtTheStart", -1, 0x3D4, 0x8A11, 59.7130, 16 * 800 / 25.175}),
    [](const auto& info) { return info.param.name; });

TEST_F(RasterTest, FramesAreCountedFromPowerOnInTextMode) {
    run_to_frame(3);
    ASSERT_EQ(frames.size(), 4u);
    for (uint64_t n = 0; n < 4; ++n) EXPECT_EQ(frames[n].number, n);
    // Frame 0 is the first retrace: line 412 of 900-dot lines at 28.322 MHz.
    EXPECT_NEAR(static_cast<double>(frames[0].time), 412 * 900 / 28.322e-3, 1.0);
    // Three whole text frames of 449 lines, about 14.27 ms each.
    EXPECT_NEAR(static_cast<double>(frames[3].time - frames[0].time), 3 * 449 * 900 / 28.322e-3, 1.0);
    EXPECT_FALSE(frames[0].graphics);
    // 80 columns of nine dots by 25 rows of sixteen lines.
    EXPECT_EQ(frames[0].width, 720);
    EXPECT_EQ(frames[0].height, 400);
}

class RasterRetimeTest : public RasterTest, public ::testing::WithParamInterface<int> {};

TEST_P(RasterRetimeTest, ModeChangesMidFrameKeepTheFrameCount) {
    // Switch to mode X at a given point of a text frame (before, inside and after its retrace).
    machine.advance(GetParam() * pc::kMicrosecond);
    set_mode_x();
    // Eight frames past the switch leave only mode X frames at the end, whatever happened to the
    // frame that was cut short.
    run_to_frame(frames.empty() ? 8 : frames.back().number + 8);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].number, frames[i - 1].number + 1);
        // A switch that puts the raster back above the new retrace start meets that retrace in
        // the same pass of the line counter, a few milliseconds after the text mode's one.
        const Nanos gap = frames[i].time - frames[i - 1].time;
        EXPECT_GT(gap, 1 * pc::kMicrosecond * 1000) << "between frames " << i - 1 << " and " << i;
        EXPECT_LT(gap, 25 * pc::kMicrosecond * 1000) << "between frames " << i - 1 << " and " << i;
    }
    const Nanos last_gap = frames.back().time - frames[frames.size() - 2].time;
    // The last gap lies well after the switch and must be a plain mode X frame: 527 * 800 dots,
    // about 16.75 ms.
    EXPECT_NEAR(static_cast<double>(last_gap), 527 * 800 / 25.175e-3, 1.0);
    EXPECT_TRUE(frames.back().graphics);
}

// Microseconds of text mode before the switch. The first retrace starts after 412 * 900 dots,
// about 13092, and lasts two lines of about 32, so 13100 falls inside it.
INSTANTIATE_TEST_SUITE_P(Phases, RasterRetimeTest, ::testing::Values(0, 5000, 13100, 14000, 20000));

TEST_F(RasterTest, WithoutPicturesFramesStillCarryTheirRegisters) {
    machine.set_picture_wanted(false);
    set_mode_x();
    set_start(1234);
    wait_retrace();
    // The start address is taken over at the retrace just reached and the pan is written within
    // it, so the frame handed over at the next retrace carries both.
    set_pan(4);
    wait_retrace();
    ASSERT_GE(frames.size(), 2u);
    const Shown& shown = frames.back();
    EXPECT_FALSE(shown.has_pixels);
    EXPECT_TRUE(shown.graphics);
    EXPECT_EQ(shown.width, 640);
    EXPECT_EQ(shown.height, 480);
    EXPECT_EQ(shown.start, 1234);
    EXPECT_EQ(shown.pan, 4);
    EXPECT_EQ(shown.line_compare, 0x3FF) << "mode 0x13's line compare, all ten bits";
    EXPECT_EQ(shown.max_scan, 1);
}

TEST_F(RasterTest, InputStatusBit0MarksTheBlankPartOfEveryLineAndTheVerticalBlank) {
    set_mode_x();
    constexpr double kLineNs = 800 / 25.175e-3;
    wait_retrace();  // line 490; the next frame's top is 37 lines on
    const Nanos top = machine.now() + static_cast<Nanos>(37 * kLineNs);
    // One microsecond past the top, so that sampling starts inside the first displayed line; the
    // loop below stops the same margin before the display end.
    machine.advance(top - machine.now() + pc::kMicrosecond);
    int blank_in_display = 0;
    int reads_in_display = 0;
    const Nanos display_end = top + static_cast<Nanos>(480 * kLineNs);
    while (machine.now() < display_end - pc::kMicrosecond) {
        blank_in_display += inp(0x3DA) & 0x01;
        ++reads_in_display;
    }
    // Of a line's 800 dots 640 are shown, so a fifth of reads spread over the lines should find
    // the bit set.
    EXPECT_NEAR(static_cast<double>(blank_in_display) / reads_in_display, 160.0 / 800.0, 0.01);
    // Crosses the display end. From here to the retrace the bit must stay set, with no gaps for
    // the displayed part of a line.
    machine.advance(2 * pc::kMicrosecond);
    while (!(inp(0x3DA) & 0x08)) EXPECT_EQ(inp(0x3DA) & 0x01, 0x01) << "below the display end";
}

// ---- 256-colour scanout ----------------------------------------------------------------------

TEST_F(RasterTest, StartAddressFromTheDisplayPeriodAndPanFromTheRetraceShowOnTheSameFrame) {
    set_mode_x();
    fill_distinct_dac_and_pattern();
    wait_retrace();
    // Settles a known state first: this start is taken over at the next retrace, and the pan of 0
    // is written inside that retrace.
    set_start(kPlayPage);
    wait_retrace();
    set_pan(0);
    wait_retrace();

    // As the present does it: the start address in the display period, then wait, then pan.
    wait_display();
    set_start(kPlayPage + 1);
    const uint64_t before = frames.back().number + 1;  // the frame whose retrace comes next
    wait_retrace();
    set_pan(2);
    run_to_frame(before + 1);

    EXPECT_EQ(frame(before).start, kPlayPage) << "the frame on screen during the write";
    EXPECT_EQ(frame(before).pan, 0);
    EXPECT_EQ(frame(before + 1).start, kPlayPage + 1);
    EXPECT_EQ(frame(before + 1).pan, 2);
    // The start address moved by one byte, which is four pixels, and a pan of 2 adds one more. The
    // last two arguments before the flag are the mode's two-line rows and no split.
    expect_picture([&](int x, int y) { return expected_mode_x(x, y, kPlayPage + 1, 1, 1, 0x3FF, false); });
}

TEST_F(RasterTest, PicturesOfTheHostsSizeAreScannedIntoItsMemoryOthersIntoTheVgasOwn) {
    set_mode_x();
    fill_distinct_dac_and_pattern();
    set_start(kPlayPage + 1);
    wait_retrace();
    set_pan(2);
    // The filler can't be mistaken for a scanned dot: colour_of always ends in 0x55, and 0xDEAD
    // doesn't.
    std::vector<uint32_t> window(640 * 480, 0xDEAD);
    std::vector<uint32_t> other(640 * 400, 0xDEAD);
    vga().scan_into(window.data(), 640, 480);
    // Two frames on, because the frame under way may have begun before the new buffer was given.
    run_to_frame(frames.back().number + 2);
    EXPECT_EQ(frames.back().pixels, window.data());
    expect_picture([&](int x, int y) { return expected_mode_x(x, y, kPlayPage + 1, 1, 1, 0x3FF, false); });

    vga().scan_into(other.data(), 640, 400);
    run_to_frame(frames.back().number + 2);
    EXPECT_NE(frames.back().pixels, other.data()) << "a picture of another size";
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](uint32_t p) { return p == 0xDEAD; }));
    expect_picture([&](int x, int y) { return expected_mode_x(x, y, kPlayPage + 1, 1, 1, 0x3FF, false); });

    // Withdraws the host's memory, which is local to this test while the machine lives on in the
    // fixture. Scanning then goes back to the VGA's own buffer.
    vga().scan_into(nullptr, 0, 0);
    run_to_frame(frames.back().number + 2);
    EXPECT_NE(frames.back().pixels, window.data());
    expect_picture([&](int x, int y) { return expected_mode_x(x, y, kPlayPage + 1, 1, 1, 0x3FF, false); });
}

TEST_F(RasterTest, AStartAddressWrittenMidFrameWaitsForTheNextRetrace) {
    set_mode_x();
    fill_distinct_dac_and_pattern();
    set_start(kPlayPage);
    wait_retrace();
    run_to_frame(frames.back().number + 1);  // a whole frame shown from the play page
    const uint64_t next = frames.back().number + 1;
    machine.advance(static_cast<Nanos>((527 - 490 + 200) * 800 / 25.175e-3));  // line 200
    set_start(0);
    run_to_frame(next);
    EXPECT_EQ(frame(next).start, kPlayPage);
    expect_picture([&](int x, int y) { return expected_mode_x(x, y, kPlayPage, 0, 1, 0x3FF, false); });
    run_to_frame(next + 1);
    EXPECT_EQ(frame(next + 1).start, 0);
}

TEST_F(RasterTest, PresetRowScanStartsTheFirstRowPartWayThrough) {
    set_mode_x();
    fill_distinct_dac_and_pattern();
    set_start(kPlayPage);
    // Rows are two scan lines high, so the first row shows only its second line and each later row
    // moves up by one.
    outpw(0x3D4, 0x0108);  // CRTC 0x08: preset row scan 1
    wait_retrace();
    run_to_frame(frames.back().number + 1);
    // Scan line y shows what scan line y + 1 would show without the preset.
    expect_picture([&](int x, int y) { return expected_mode_x(x, y + 1, kPlayPage, 0, 1, 0x3FF, false); });
}

TEST_F(RasterTest, BytePanningSkipsWholeFetchesAboveTheSplitOnly) {
    set_mode_x();
    fill_distinct_dac_and_pattern();
    set_start(kPlayPage);
    set_line_compare(240, true);
    outpw(0x3D4, 0x4008);  // CRTC 0x08 bits 5-6: byte panning 2, two fetches of four pixels
    wait_retrace();
    set_pan(2);
    run_to_frame(frames.back().number + 1);
    expect_picture([&](int x, int y) { return expected_mode_x(x, y, kPlayPage, 8 + 1, 1, 240, true); });
}

struct SplitCase {
    bool unpanned_below;
    // The last scan line of the upper part; the restart at offset 0 comes one line later.
    uint16_t line_compare;
};

class RasterSplitTest : public RasterTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(RasterSplitTest, LineCompareRestartsAtOffset0AndPanningFollowsModeBit5) {
    const SplitCase& c = GetParam();
    set_mode_x();
    fill_distinct_dac_and_pattern();
    set_start(kPlayPage + 3);
    set_line_compare(c.line_compare, c.unpanned_below);
    wait_retrace();
    // Three pixels, and the start address is three bytes past the page, so the rows above the
    // split differ from those below in both base and pan.
    set_pan(6);
    run_to_frame(frames.back().number + 1);
    EXPECT_EQ(frames.back().line_compare, c.line_compare);
    expect_picture([&](int x, int y) {
        return expected_mode_x(x, y, kPlayPage + 3, 3, 1, c.line_compare, c.unpanned_below);
    });
}

// 240 is tried with and without panning below the split. With 0 only the top line comes from the
// start address; 479 and 480 leave no line on screen for the lower part.
INSTANTIATE_TEST_SUITE_P(Splits, RasterSplitTest,
                         ::testing::Values(SplitCase{true, 240}, SplitCase{false, 240}, SplitCase{true, 0},
                                           SplitCase{true, 479}, SplitCase{true, 480}));

struct RowCase {
    const char* name;
    uint8_t maximum_scan_line;  // CRTC 0x09
    int lines_a_row;
};

class RasterRowTest : public RasterTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RasterRowTest, TheMaximumScanLineAndDoubleScanningRepeatEachRow) {
    const RowCase& c = GetParam();
    set_mode_x();
    fill_distinct_dac_and_pattern();
    set_start(0);
    set_line_compare(480, true);
    outpw(0x3D4, static_cast<uint16_t>(c.maximum_scan_line << 8 | 0x09));
    wait_retrace();
    run_to_frame(frames.back().number + 1);
    EXPECT_EQ(frames.back().max_scan, c.maximum_scan_line & 0x1F);
    expect_picture([&](int x, int y) { return expected_mode_x(x, y, 0, 0, c.lines_a_row - 1, 480, true); });
}

// Bits 0-4 repeat a row that many lines more; bit 7 shows every scan line twice.
INSTANTIATE_TEST_SUITE_P(Rows, RasterRowTest,
                         ::testing::Values(RowCase{"MaximumScanLine7", 0x07, 8}, RowCase{"DoubleScan", 0x80, 2},
                                           RowCase{"DoubleScanOfTwoLines", 0x81, 4}),
                         [](const auto& info) { return info.param.name; });

TEST_F(RasterTest, ADacChangeInTheMiddleOfTheFrameShowsFromThatLine) {
    set_mode_x();
    // With every byte 0x10 the whole screen shows one DAC entry, so a change of colour can only
    // come from the DAC write.
    for (int k = 0; k < 4; ++k) std::fill(vga().plane(k), vga().plane(k) + 65536, uint8_t{0x10});
    outp(0x3C8, 0x10);
    for (uint8_t v : {63, 0, 0}) outp(0x3C9, v);
    wait_retrace();
    // Retrace starts at line 490: 37 lines to the next top, then 240.5 more.
    machine.advance(static_cast<Nanos>((527 - 490 + 240.5) * 800 / 25.175e-3));
    outp(0x3C8, 0x10);
    for (uint8_t v : {0, 0, 63}) outp(0x3C9, v);
    run_to_frame(frames.back().number + 1);
    ASSERT_EQ(picture.size(), 640u * 480u);
    EXPECT_EQ(picture[100 * 640 + 10], 0xFF0000u);
    EXPECT_EQ(picture[240 * 640 + 10], 0xFF0000u) << "line 240 was scanned before the write";
    EXPECT_EQ(picture[241 * 640 + 10], 0x0000FFu);
    EXPECT_EQ(picture[479 * 640 + 639], 0x0000FFu);
}

struct BlankCase {
    const char* name;
    void (*blank)();
    void (*show)();
};

class RasterBlankTest : public RasterTest, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(RasterBlankTest, TheScreenIsBlankUntilShownAgain) {
    set_mode_x();
    fill_distinct_dac_and_pattern();
    GetParam().blank();
    wait_retrace();
    run_to_frame(frames.back().number + 1);
    expect_picture([](int, int) { return 0u; });

    GetParam().show();
    wait_retrace();
    run_to_frame(frames.back().number + 1);
    EXPECT_EQ(picture[0], colour_of(vga().plane(0)[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Blanking, RasterBlankTest,
    ::testing::Values(
        // An attribute index without bit 5: the palette belongs to the CPU.
        BlankCase{"ClearPaletteAddressSource",
                  [] {
                      inp(0x3DA);
                      outp(0x3C0, 0x13);
                  },
                  [] {
                      inp(0x3DA);
                      outp(0x3C0, 0x20);
                  }},
        // Clocking mode bit 5.
        BlankCase{"ScreenOff", [] { outpw(0x3C4, 0x2101); }, [] { outpw(0x3C4, 0x0101); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(RasterTest, ChainedMode13ScansTheBytesTheCpuWroteInOrder) {
    bios_set_video_mode(0x13);
    outp(0x3C8, 200);
    for (uint8_t v : {63, 63, 0}) outp(0x3C9, v);
    // Pixels 10 and 11 of row 100, written as the consecutive bytes of a chained mode.
    video_write(100 * 320 + 10, 200);
    video_write(100 * 320 + 11, 15);
    run_to_frame(frames.empty() ? 1 : frames.back().number + 2);
    ASSERT_EQ(picture.size(), 640u * 480u);
    // 400 scan lines on a 480-line picture: row 100 covers picture lines 240-242.
    EXPECT_EQ(picture[240 * 640 + 20], 0xFFFF00u);
    // Picture line y shows scan line y * 400 / 480: 242 gives 201, the second line of row 100,
    // while 239 gives 199 in row 99. Across, each pixel covers two dots, so pixel 10 is dots 20
    // and 21.
    EXPECT_EQ(picture[242 * 640 + 21], 0xFFFF00u);
    EXPECT_EQ(picture[241 * 640 + 22], 0xFFFFFFu);
    EXPECT_EQ(picture[241 * 640 + 19], 0x000000u);
    EXPECT_EQ(picture[239 * 640 + 20], 0x000000u);
}

TEST_F(RasterTest, SixteenColourPlanarScanoutTakesOneBitFromEachPlane) {
    set_mode_x();
    set_start(0);
    inp(0x3DA);
    outp(0x3C0, 0x30);
    outp(0x3C0, 0x01);  // attribute mode: graphics, 4-bit pixels through the palette
    // Bit 7 is the leftmost dot and plane k supplies bit k of the colour. Dot 0 is set in planes 0
    // and 2, so 1 + 4 = 5; dot 1 only in plane 2, so 4.
    vga().plane(0)[0] = 0x80;
    vga().plane(2)[0] = 0xC0;
    vga().plane(3)[1] = 0x01;
    wait_retrace();
    run_to_frame(frames.back().number + 1);
    ASSERT_EQ(picture.size(), 640u * 480u);
    EXPECT_EQ(picture[0], 0xAA00AAu) << "planes 0 and 2: colour 5, magenta";
    EXPECT_EQ(picture[1], 0xAA0000u) << "plane 2 only: colour 4, red";
    EXPECT_EQ(picture[2], 0x000000u);
    EXPECT_EQ(picture[640 + 0], 0xAA00AAu) << "each row on two scan lines";
    EXPECT_EQ(picture[15], 0x555555u) << "plane 3 at byte 1, dot 7: colour 8, dark grey";
    EXPECT_EQ(picture[2 * 640], 0x000000u) << "the next row is 84 bytes on";
}

struct AttributeColourCase {
    const char* name;
    uint8_t mode_control;        // attribute 0x10
    uint8_t colour_plane_enable;  // attribute 0x12
    uint8_t colour_select;       // attribute 0x14
    uint8_t pixel_mask;          // 0x3C6
    uint8_t dac_entry;           // what pixel 5 shows
};

class RasterAttributeColourTest : public RasterTest, public ::testing::WithParamInterface<AttributeColourCase> {};

TEST_P(RasterAttributeColourTest, AFourBitPixelReachesTheDacThroughTheAttributeRegisters) {
    const AttributeColourCase& c = GetParam();
    set_mode_x();
    fill_distinct_dac();
    set_start(0);
    for (const auto& [index, value] : {std::pair<uint8_t, uint8_t>{0x30, c.mode_control},
                                       {0x32, c.colour_plane_enable},
                                       {0x34, c.colour_select}}) {
        inp(0x3DA);
        outp(0x3C0, index);
        outp(0x3C0, value);
    }
    outp(0x3C6, c.pixel_mask);
    vga().plane(0)[0] = 0x80;  // the first pixel: planes 0 and 2, colour 5 (palette register 5 holds 5)
    vga().plane(2)[0] = 0x80;
    wait_retrace();
    run_to_frame(frames.back().number + 1);
    ASSERT_EQ(picture.size(), 640u * 480u);
    EXPECT_EQ(picture[0], colour_of(c.dac_entry));
}

// Colour plane enable masks the pixel; colour select gives the DAC index bits 7-6 (and bits 5-4
// when mode control bit 7 says so); the pixel mask masks the index.
INSTANTIATE_TEST_SUITE_P(
    Paths, RasterAttributeColourTest,
    ::testing::Values(AttributeColourCase{"Palette", 0x01, 0x0F, 0x00, 0xFF, 0x05},
                      AttributeColourCase{"ColourPlaneEnable", 0x01, 0x0B, 0x00, 0xFF, 0x01},
                      AttributeColourCase{"ColourSelectBits76", 0x01, 0x0F, 0x04, 0xFF, 0x45},
                      AttributeColourCase{"ColourSelectBits54", 0x81, 0x0F, 0x06, 0xFF, 0x65},
                      AttributeColourCase{"PixelMask", 0x01, 0x0F, 0x04, 0x03, 0x01}),
    [](const auto& info) { return info.param.name; });

// ---- Addressing -----------------------------------------------------------------------------

struct AddressingCase {
    const char* name;
    uint8_t underline_location;  // CRTC 0x14
    uint8_t mode_control;        // CRTC 0x17
    uint16_t character_address;
    uint16_t memory_address;
};

class RasterAddressingTest : public RasterTest, public ::testing::WithParamInterface<AddressingCase> {};

TEST_P(RasterAddressingTest, ACharacterAddressFetchesFromItsPlaceInThePlanes) {
    const AddressingCase& c = GetParam();
    outpw(0x3D4, static_cast<uint16_t>(c.underline_location << 8 | 0x14));
    outpw(0x3D4, static_cast<uint16_t>(c.mode_control << 8 | 0x17));
    EXPECT_EQ(vga().memory_address(c.character_address), c.memory_address);
}

// Byte mode as it is; word mode shifts left by one and brings bit 13 (bit 15 with the address
// wrap select) round to bit 0; doubleword mode rotates left by two.
INSTANTIATE_TEST_SUITE_P(
    Modes, RasterAddressingTest,
    ::testing::Values(AddressingCase{"Byte", 0x00, 0xE3, 0xC123, 0xC123},
                      AddressingCase{"WordWrap13", 0x00, 0x83, 0x2001, 0x4003},
                      AddressingCase{"WordWrap13Bit15Lost", 0x00, 0x83, 0x8001, 0x0002},
                      AddressingCase{"WordWrap15", 0x00, 0xA3, 0x8001, 0x0003},
                      AddressingCase{"WordWrap15Bit13Kept", 0x00, 0xA3, 0x2001, 0x4002},
                      AddressingCase{"Doubleword", 0x40, 0xA3, 0x4001, 0x0005},
                      AddressingCase{"DoublewordTopBits", 0x40, 0xE3, 0xC002, 0x000B}),
    [](const auto& info) { return info.param.name; });

// ---- Text -------------------------------------------------------------------------------------

class TextTest : public RasterTest {
protected:
    void put(int row, int column, uint8_t code, uint8_t attribute) {
        // Text memory uses only even offsets in each plane, the code in plane 0 and the attribute
        // at the same offset in plane 1. Cell (3, 10) is at 2 * 250 = 500.
        vga().plane(0)[2 * (row * 80 + column)] = code;
        vga().plane(1)[2 * (row * 80 + column)] = attribute;
    }
    void set_cursor(int row, int column) {
        // The cursor location counts cells and isn't doubled as in put: (5, 20) is 420 = 0x1A4,
        // sent as 0x010E and 0xA40F.
        const uint16_t location = static_cast<uint16_t>(row * 80 + column);
        outpw(0x3D4, static_cast<uint16_t>((location & 0xFF00) | 0x0E));
        outpw(0x3D4, static_cast<uint16_t>((location & 0xFF) << 8 | 0x0F));
    }
    uint32_t dot(int x, int y) const { return picture[static_cast<size_t>(y) * 720 + x]; }
    // The nine dots of scan line `line` of a cell, as ink (1) or paper (0).
    void expect_cell(int row, int column, const uint8_t* glyph, uint32_t ink, uint32_t paper) {
        for (int line = 0; line < 16; ++line) {
            for (int d = 0; d < 9; ++d) {
                // Bit 7 is the leftmost dot. The ninth is expected as paper, so this helper
                // doesn't suit line drawing characters with ink in their eighth dot.
                const bool on = d < 8 && ((glyph[line] >> (7 - d)) & 1);
                ASSERT_EQ(dot(column * 9 + d, row * 16 + line), on ? ink : paper)
                    << "cell (" << row << ", " << column << ") line " << line << " dot " << d;
            }
        }
    }
};

TEST_F(TextTest, CellsAreDrawnWithTheConsoleFontThroughTheAttributePalette) {
    put(3, 10, 'A', 0x1E);  // yellow on blue: palette 0x3E and 0x01
    put(3, 11, 'g', 0x07);
    put(24, 79, '~', 0x46);  // brown (palette 0x14) on red
    // Frame 1 is the first one scanned from top to bottom after the cells were written.
    run_to_frame(1);
    ASSERT_EQ(picture.size(), 720u * 400u);
    expect_cell(3, 10, pc::console_glyph('A'), 0xFFFF55, 0x0000AA);
    expect_cell(3, 11, pc::console_glyph('g'), 0xAAAAAA, 0x000000);
    expect_cell(24, 79, pc::console_glyph('~'), 0xAA5500, 0xAA0000);
    expect_cell(1, 0, pc::console_glyph(' '), 0xAAAAAA, 0x000000);  // (0, 0) has the cursor
}

TEST_F(TextTest, TheNinthDotRepeatsTheEighthOnlyForLineDrawingCharacters) {
    // Glyphs of our own in the character generator (plane 2, 32 bytes each): dot 7 set.
    for (uint8_t code : {0xC4, 0x80}) vga().plane(2)[32 * code + 5] = 0x01;
    // 0xC4 lies in 0xC0 to 0xDF, the codes whose ninth dot copies the eighth; 0x80 lies outside.
    // Both glyphs have the same single dot, so only the code can make the difference.
    put(1, 0, 0xC4, 0x07);
    put(1, 1, 0x80, 0x07);
    run_to_frame(1);
    EXPECT_EQ(dot(0 * 9 + 7, 16 + 5), 0xAAAAAAu);
    EXPECT_EQ(dot(0 * 9 + 8, 16 + 5), 0xAAAAAAu);
    EXPECT_EQ(dot(1 * 9 + 7, 16 + 5), 0xAAAAAAu);
    EXPECT_EQ(dot(1 * 9 + 8, 16 + 5), 0x000000u);
}

TEST_F(TextTest, CharacterMapSelectPicksTheFontByAttributeBit3) {
    outpw(0x3C4, 0x0403);  // sequencer 0x03: map A (attribute bit 3 set) is map 1, map B map 0
    for (int line = 0; line < 16; ++line) vga().plane(2)[0x4000 + 32 * 'A' + line] = 0xFF;  // map 1: a block
    put(1, 0, 'A', 0x0F);
    put(1, 1, 'A', 0x07);
    run_to_frame(1);
    const uint8_t block[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    expect_cell(1, 0, block, 0xFFFFFF, 0x000000);
    expect_cell(1, 1, pc::console_glyph('A'), 0xAAAAAA, 0x000000);
}

class TextPanTest : public TextTest, public ::testing::WithParamInterface<std::pair<uint8_t, int>> {};

TEST_P(TextPanTest, NineDotCharactersPanEightThenZeroToSeven) {
    const auto [pan, dots_left] = GetParam();
    for (int column = 0; column < 80; ++column) put(2, column, static_cast<uint8_t>('!' + column), 0x07);
    run_to_frame(1);  // the BIOS's pan of 8: no shift
    const std::vector<uint32_t> unpanned = picture;
    inp(0x3DA);
    outp(0x3C0, 0x33);
    outp(0x3C0, pan);
    run_to_frame(frames.back().number + 2);
    for (int y = 32; y < 48; ++y) {
        for (int x = 0; x + dots_left < 720; ++x) {
            ASSERT_EQ(dot(x, y), unpanned[static_cast<size_t>(y) * 720 + x + dots_left]) << "dot (" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pans, TextPanTest,
                         ::testing::Values(std::pair<uint8_t, int>{8, 0}, std::pair<uint8_t, int>{0, 1},
                                           std::pair<uint8_t, int>{3, 4}, std::pair<uint8_t, int>{7, 8}));

struct CursorCase {
    const char* name;
    uint8_t cursor_start;  // CRTC 0x0A
    uint64_t frame;
    bool visible;
};

class CursorTest : public TextTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTest, CursorCoversItsScanLinesWhenShownAndBlinks) {
    const CursorCase& c = GetParam();
    outpw(0x3D4, static_cast<uint16_t>(c.cursor_start << 8 | 0x0A));
    set_cursor(5, 20);
    run_to_frame(c.frame);
    // The cell is blank, so a visible cursor paints its lines in the cell's ink, grey, and a
    // hidden one leaves black paper.
    const uint32_t cursor_colour = c.visible ? 0xAAAAAAu : 0x000000u;
    for (int d = 0; d < 9; ++d) {
        EXPECT_EQ(dot(20 * 9 + d, 5 * 16 + 13), cursor_colour) << "dot " << d;
        EXPECT_EQ(dot(20 * 9 + d, 5 * 16 + 14), cursor_colour) << "dot " << d;
        EXPECT_EQ(dot(20 * 9 + d, 5 * 16 + 12), 0x000000u) << "above the cursor lines";
        EXPECT_EQ(dot(21 * 9 + d, 5 * 16 + 13), 0x000000u) << "the next cell";
    }
}

// The cursor is shown for eight frames and hidden for eight: frame 1 is in the first group, 9 in
// the second and 17 in the third.
INSTANTIATE_TEST_SUITE_P(Cursor, CursorTest,
                         ::testing::Values(CursorCase{"Shown", 0x0D, 1, true},
                                           CursorCase{"BlinkedOff", 0x0D, 9, false},
                                           CursorCase{"ShownAgain", 0x0D, 17, true},
                                           CursorCase{"HiddenByBit5", 0x2D, 1, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(TextTest, BlinkingCharactersVanishEveryOtherSixteenFrames) {
    // With blinking on, bit 7 no longer belongs to the paper colour, which comes from bits 4 to 6
    // and is black here.
    put(2, 2, 'B', 0x8F);  // blink, bright white on black
    run_to_frame(1);
    expect_cell(2, 2, pc::console_glyph('B'), 0xFFFFFF, 0x000000);
    // Characters blink at half the cursor's rate: frame 17 is in the second group of sixteen, so
    // only paper is left.
    run_to_frame(17);
    expect_cell(2, 2, pc::console_glyph(' '), 0xFFFFFF, 0x000000);
}

// ---- The console font ---------------------------------------------------------------------------

TEST(ConsoleFont, EveryPrintableGlyphHasInkAndAShapeOfItsOwn) {
    for (int code = 0; code < 256; ++code) {
        const uint8_t* glyph = pc::console_glyph(static_cast<uint8_t>(code));
        int ink = 0;
        for (int line = 0; line < pc::kConsoleGlyphHeight; ++line) {
            ink += __builtin_popcount(glyph[line]);
            EXPECT_EQ(glyph[line] & 0x01, 0) << "code " << code << ": column 8 keeps glyphs apart";
        }
        const bool printable = code > 0x20 && code < 0x7F;
        // Works both ways: the space, the control codes and everything from 0x7F up must be blank.
        EXPECT_EQ(ink > 0, printable) << "code " << code;
        // Only earlier printable codes are compared, so each pair is checked once and the blank
        // glyphs, which are all alike, are left out.
        for (int other = 0x21; other < code && printable; ++other) {
            EXPECT_NE(std::memcmp(glyph, pc::console_glyph(static_cast<uint8_t>(other)), 16), 0)
                << "codes " << other << " and " << code << " look the same";
        }
    }
}

TEST(ConsoleFont, CapitalsAndDigitsStandOnTheSameLinesAndDescendersGoBelow) {
    // Gives the first and last line with ink, or -1 and -1 for a blank glyph.
    const auto rows_with_ink = [](uint8_t code) {
        const uint8_t* glyph = pc::console_glyph(code);
        int top = -1, bottom = -1;
        for (int line = 0; line < 16; ++line) {
            if (glyph[line]) {
                if (top < 0) top = line;
                bottom = line;
            }
        }
        return std::pair{top, bottom};
    };
    for (uint8_t code : {'A', 'E', 'H', 'M', 'Z', '0', '8'}) EXPECT_EQ(rows_with_ink(code), std::pair(3, 12)) << code;
    for (uint8_t code : {'a', 'e', 'o', 'x'}) EXPECT_EQ(rows_with_ink(code), std::pair(6, 12)) << code;
    for (uint8_t code : {'g', 'p', 'q', 'y'}) EXPECT_EQ(rows_with_ink(code).second, 14) << code;
}

}  // namespace
