// The VGA's ports, register indices and register bits, by their names in the VGA references, and
// the CRTC fields that its registers hold in pieces (the vertical values of ten bits, the start
// address and cursor location of sixteen).
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// ---- Ports (the CRTC and input status 1 at their colour addresses, 0x3Dx)
constexpr uint16_t kAttributeAddressPort = 0x3C0;  // index, then data, steered by a flip-flop
constexpr uint16_t kAttributeDataReadPort = 0x3C1;
constexpr uint16_t kMiscOutputWritePort = 0x3C2;  // read: input status 0
constexpr uint16_t kSequencerIndexPort = 0x3C4;
constexpr uint16_t kSequencerDataPort = 0x3C5;
constexpr uint16_t kDacPixelMaskPort = 0x3C6;
constexpr uint16_t kDacReadIndexPort = 0x3C7;  // read: the DAC state
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kFeatureControlReadPort = 0x3CA;
constexpr uint16_t kMiscOutputReadPort = 0x3CC;
constexpr uint16_t kGraphicsIndexPort = 0x3CE;
constexpr uint16_t kGraphicsDataPort = 0x3CF;
constexpr uint16_t kCrtcIndexPort = 0x3D4;
constexpr uint16_t kCrtcDataPort = 0x3D5;
constexpr uint16_t kFeatureControlWritePort = 0x3DA;  // read: input status 1

// ---- Miscellaneous output
constexpr uint8_t kMiscClockSelect = 0x0C;  // bits 2-3: 0 the 25.175 MHz crystal, 1 the 28.322 MHz one
constexpr int kMiscClockSelectShift = 2;
constexpr int64_t kClock25175kHz = 25'175'000;  // in Hz: 640 and 320 pixel modes
constexpr int64_t kClock28322kHz = 28'322'000;  // in Hz: 720 and 360 pixel modes

// ---- Sequencer
constexpr uint8_t kSeqClockingMode = 0x01;
constexpr uint8_t kClockingEightDot = 0x01;    // 8-dot characters, else 9
constexpr uint8_t kClockingHalfClock = 0x08;   // the dot clock divided by two
constexpr uint8_t kClockingScreenOff = 0x20;
constexpr uint8_t kSeqMapMask = 0x02;          // bits 0-3: the planes a CPU write reaches
constexpr uint8_t kSeqCharacterMapSelect = 0x03;
constexpr uint8_t kSeqMemoryMode = 0x04;
constexpr uint8_t kMemoryOddEvenOff = 0x04;    // odd/even host memory write addressing disable
constexpr uint8_t kMemoryChain4 = 0x08;

// ---- Graphics controller
constexpr uint8_t kGcSetReset = 0x00;
constexpr uint8_t kGcEnableSetReset = 0x01;
constexpr uint8_t kGcColourCompare = 0x02;
constexpr uint8_t kGcDataRotate = 0x03;        // bits 0-2 rotate count, bits 3-4 logical operation
constexpr uint8_t kRotateCount = 0x07;
constexpr int kLogicalOperationShift = 3;
constexpr uint8_t kGcReadMapSelect = 0x04;     // bits 0-1
constexpr uint8_t kGcGraphicsMode = 0x05;
constexpr uint8_t kGraphicsWriteMode = 0x03;   // bits 0-1
constexpr uint8_t kGraphicsReadMode1 = 0x08;
constexpr uint8_t kGraphicsHostOddEven = 0x10;
constexpr uint8_t kGcMiscellaneous = 0x06;     // bits 2-3 memory map select
constexpr int kMemoryMapShift = 2;
constexpr uint8_t kGcColourDontCare = 0x07;
constexpr uint8_t kGcBitMask = 0x08;

// ---- CRT controller
constexpr uint8_t kCrtcHorizontalTotal = 0x00;       // in character clocks, less 5
constexpr uint8_t kCrtcHorizontalDisplayEnd = 0x01;  // the last character clock shown
constexpr uint8_t kCrtcVerticalTotal = 0x06;         // in scan lines, less 2
constexpr uint8_t kCrtcOverflow = 0x07;
constexpr uint8_t kOverflowVerticalTotal8 = 0x01;
constexpr uint8_t kOverflowVerticalDisplayEnd8 = 0x02;
constexpr uint8_t kOverflowVerticalRetraceStart8 = 0x04;
constexpr uint8_t kOverflowLineCompare8 = 0x10;
constexpr uint8_t kOverflowVerticalTotal9 = 0x20;
constexpr uint8_t kOverflowVerticalDisplayEnd9 = 0x40;
constexpr uint8_t kOverflowVerticalRetraceStart9 = 0x80;
constexpr uint8_t kCrtcPresetRowScan = 0x08;
constexpr uint8_t kPresetRowScanMask = 0x1F;
constexpr int kBytePanningShift = 5;                 // bits 5-6: whole character clocks
constexpr uint8_t kCrtcMaximumScanLine = 0x09;
constexpr uint8_t kMaximumScanLineMask = 0x1F;       // the scan lines a row repeats, less 1
constexpr uint8_t kMaximumScanLineLineCompare9 = 0x40;
constexpr uint8_t kMaximumScanLineDoubleScan = 0x80;
constexpr uint8_t kCrtcCursorStart = 0x0A;
constexpr uint8_t kCursorScanLineMask = 0x1F;        // in the cursor start and end registers
constexpr uint8_t kCursorDisable = 0x20;
constexpr uint8_t kCrtcCursorEnd = 0x0B;
constexpr uint8_t kCrtcStartAddressHigh = 0x0C;
constexpr uint8_t kCrtcStartAddressLow = 0x0D;
constexpr uint8_t kCrtcCursorLocationHigh = 0x0E;
constexpr uint8_t kCrtcCursorLocationLow = 0x0F;
constexpr uint8_t kCrtcVerticalRetraceStart = 0x10;
constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;
constexpr uint8_t kRetraceEndMask = 0x0F;            // matched against the line counter's low bits
constexpr uint8_t kRetraceEndProtect = 0x80;         // CRTC 0x00-0x07 take no writes
constexpr uint8_t kCrtcVerticalDisplayEnd = 0x12;    // the last scan line shown
constexpr uint8_t kCrtcOffset = 0x13;                // a row's pitch, in words
constexpr uint8_t kCrtcUnderlineLocation = 0x14;
constexpr uint8_t kUnderlineDoubleword = 0x40;
constexpr uint8_t kCrtcVerticalBlankStart = 0x15;    // not modelled: the picture has no border to blank
constexpr uint8_t kCrtcVerticalBlankEnd = 0x16;
constexpr uint8_t kCrtcModeControl = 0x17;
constexpr uint8_t kModeControlAddressWrap = 0x20;    // word mode's bit 0 from address bit 15, else 13
constexpr uint8_t kModeControlByteMode = 0x40;       // else word mode
constexpr uint8_t kCrtcLineCompare = 0x18;

// ---- Attribute controller
// The index byte's palette address source bit: clear, the palette belongs to the CPU and the
// screen is blanked.
constexpr uint8_t kAttrIndexPaletteSource = 0x20;
constexpr uint8_t kAttrModeControl = 0x10;
constexpr uint8_t kAttrModeGraphics = 0x01;
constexpr uint8_t kAttrModeLineGraphics = 0x04;      // the ninth dot of 0xC0-0xDF repeats the eighth
constexpr uint8_t kAttrModeBlink = 0x08;
constexpr uint8_t kAttrModePanBelowSplitOff = 0x20;  // pixel panning mode
constexpr uint8_t kAttrModeEightBitColour = 0x40;
constexpr uint8_t kAttrModeColourSelect54 = 0x80;    // palette bits 5-4 from colour select bits 1-0
constexpr uint8_t kAttrColourPlaneEnable = 0x12;
constexpr uint8_t kAttrHorizontalPixelPanning = 0x13;
constexpr uint8_t kAttrColourSelect = 0x14;

// ---- The CRTC's fields in pieces
using CrtcRegisters = std::array<uint8_t, 32>;

constexpr int crtc_vertical_total(const CrtcRegisters& crtc) {
    const uint8_t overflow = crtc[kCrtcOverflow];
    return crtc[kCrtcVerticalTotal] | ((overflow & kOverflowVerticalTotal8) << 8) |
           ((overflow & kOverflowVerticalTotal9) << 4);
}

constexpr int crtc_vertical_display_end(const CrtcRegisters& crtc) {
    const uint8_t overflow = crtc[kCrtcOverflow];
    return crtc[kCrtcVerticalDisplayEnd] | ((overflow & kOverflowVerticalDisplayEnd8) << 7) |
           ((overflow & kOverflowVerticalDisplayEnd9) << 3);
}

constexpr int crtc_vertical_retrace_start(const CrtcRegisters& crtc) {
    const uint8_t overflow = crtc[kCrtcOverflow];
    return crtc[kCrtcVerticalRetraceStart] | ((overflow & kOverflowVerticalRetraceStart8) << 6) |
           ((overflow & kOverflowVerticalRetraceStart9) << 2);
}

// Bit 8 in the overflow, bit 9 in the maximum scan line.
constexpr uint16_t crtc_line_compare(const CrtcRegisters& crtc) {
    return static_cast<uint16_t>(crtc[kCrtcLineCompare] | ((crtc[kCrtcOverflow] & kOverflowLineCompare8) << 4) |
                                 ((crtc[kCrtcMaximumScanLine] & kMaximumScanLineLineCompare9) << 3));
}

constexpr uint16_t crtc_start_address(const CrtcRegisters& crtc) {
    return static_cast<uint16_t>((crtc[kCrtcStartAddressHigh] << 8) | crtc[kCrtcStartAddressLow]);
}

constexpr uint16_t crtc_cursor_location(const CrtcRegisters& crtc) {
    return static_cast<uint16_t>((crtc[kCrtcCursorLocationHigh] << 8) | crtc[kCrtcCursorLocationLow]);
}

}  // namespace pc
