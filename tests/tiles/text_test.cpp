// The font loader, the text colours and print_text: glyphs repacked at font_base, opaque
// 8 x 8 cells copied with the latches, at most 40 a call.
#include "tiles_machine.h"

namespace {

// The print tests put made-up glyphs straight into the planes instead of calling load_font, so a
// fault in the loader cannot hide one in print_text. Each test then reads back which glyph a cell
// holds and which offsets changed.
class TextTest : public TilesMachineTest {
protected:
    // Glyph g, byte i of plane k: plane 0's first byte names the glyph.
    static uint8_t glyph_pattern(unsigned g, unsigned i, unsigned k) { return uint8_t(g * 3 + 41 * i + 67 * k * (i + 1)); }

    // Each glyph takes 16 bytes in each plane, so the 64 glyphs span 1024 offsets from font_base.
    void fill_glyph_store() {
        for (unsigned g = 0; g < 64; ++g) {
            for (unsigned i = 0; i < 16; ++i) {
                for (unsigned k = 0; k < 4; ++k) plane(int(k))[uint16_t(font_base + 16 * g + i)] = glyph_pattern(g, i, k);
            }
        }
    }

    // The glyph whose cell sits at video offset d, or -1.
    int glyph_at(uint16_t d) {
        // At most one glyph can match: byte 0 of plane 0 is 3 * g, at most 189 for g = 63, so it
        // never wraps to a repeated value.
        for (int g = 0; g < 64; ++g) {
            bool match = true;
            for (unsigned i = 0; i < 16 && match; ++i) {
                for (unsigned k = 0; k < 4 && match; ++k) {
                    match = plane(int(k))[uint16_t(d + 84 * (i / 2) + i % 2)] == glyph_pattern(unsigned(g), i, k);
                }
            }
            if (match) return g;
        }
        return -1;
    }

    // What print_text must change: 8 lines of 2 bytes a character from d on.
    static std::vector<uint32_t> cell_offsets(uint16_t d, size_t characters) {
        std::vector<uint32_t> offsets;
        for (size_t c = 0; c < characters; ++c) {
            for (uint16_t y = 0; y < 8; ++y) {
                for (uint16_t b = 0; b < 2; ++b) offsets.push_back(uint16_t(d + 2 * c + 84 * y + b));
            }
        }
        // Offsets are built character by character, but changed_offsets returns them ascending, so
        // they must be sorted before the two lists can be compared.
        std::sort(offsets.begin(), offsets.end());
        return offsets;
    }
};

TEST_F(TextTest, FontGlyphsAreNumberedFromTheTopLeftAndStoredPlanar) {
    // 64 x 64: eight glyphs a row, eight rows, its own colours ignored.
    const BmpFixture bmp = picture_fixture(64, 64, scrambled, 256);
    bmp.write("maps/0_font.bmp");
    std::memset(palette, 0x15, sizeof palette);
    fill_video(1);
    const std::vector<uint8_t> before = video_snapshot();
    load_font("maps/0_font.bmp");
    for (unsigned g = 0; g < 64; ++g) {
        for (unsigned y = 0; y < 8; ++y) {
            for (unsigned j = 0; j < 2; ++j) {
                for (unsigned k = 0; k < 4; ++k) {
                    const int x = int(8 * (g % 8) + 4 * j + k), row = int(8 * (g / 8) + y);
                    ASSERT_EQ(plane(int(k))[uint16_t(font_base + 16 * g + 2 * y + j)], scrambled(x, row))
                        << "glyph " << g << " line " << y << " pixel " << x;
                }
            }
        }
    }
    for (uint32_t o : changed_offsets(before, video_snapshot())) ASSERT_TRUE(o >= font_base && o < font_base + 64 * 16u) << o;
    EXPECT_EQ(std::vector<uint8_t>(palette, palette + 768), std::vector<uint8_t>(768, 0x15));
}

TEST_F(TextTest, LoadingIsPrintedAt4032InTheWindowAnd24192OnThePlayPage) {
    fill_glyph_store();
    struct Case {
        uint8_t window_flag;
        uint16_t offset;
    };
    for (const Case c : {Case{1, 4032}, Case{0, 24192}}) {
        fill_video(c.offset);
        // The random fill covers the glyph store too, so the glyphs are rewritten after it, and
        // before the snapshot so that they do not count as changes.
        fill_glyph_store();
        const std::vector<uint8_t> before = video_snapshot();
        print_text(0, 6, "LOADING", c.window_flag);
        const char* word = "LOADING";
        for (int i = 0; i < 7; ++i) EXPECT_EQ(glyph_at(uint16_t(c.offset + 2 * i)), word[i] - 32) << i;
        EXPECT_EQ(changed_offsets(before, video_snapshot()), cell_offsets(c.offset, 7));
        EXPECT_EQ(machine.vga().sequencer(2) & 0x0F, 0x0F);
        EXPECT_EQ(machine.vga().graphics(8), 0xFF);
    }
}

TEST_F(TextTest, AtMostFortyCharactersAreDrawnAndTheRestOfTheRowIsLeftAlone) {
    struct Case {
        std::string text;
        uint16_t column, row;
        size_t drawn;
    };
    // The 40 spaces must change every byte of their cells, which shows that a space is copied like
    // other glyphs and not skipped.
    const Case cases[] = {
        {std::string(55, 'A'), 0, 3, 40},
        {"HELLO", 10, 29, 5},
        {"", 4, 2, 0},
        {std::string(40, ' '), 0, 0, 40},
    };
    for (const Case& c : cases) {
        fill_video(uint32_t(c.text.size()));
        fill_glyph_store();
        const std::vector<uint8_t> before = video_snapshot();
        print_text(c.column, c.row, c.text.c_str(), 0);
        // A column is 2 bytes and a row 8 lines: column 10, row 29 gives 84 * 472 + 20 = 39668.
        const uint16_t d = uint16_t(84 * (8 * c.row + 240) + 2 * c.column);
        EXPECT_EQ(changed_offsets(before, video_snapshot()), cell_offsets(d, c.drawn)) << '"' << c.text << '"';
        for (size_t i = 0; i < c.drawn; ++i) ASSERT_EQ(glyph_at(uint16_t(d + 2 * i)), c.text[i] - 32) << i;
    }
}

TEST_F(TextTest, CodesBelowTheSpacePrintAsSpaces) {
    fill_glyph_store();
    print_text(0, 0, "\x01Z\x1f", 1);
    // A cell left all zero would not pass as glyph 0, whose second byte in plane 0 is 41.
    EXPECT_EQ(glyph_at(0), 0);
    EXPECT_EQ(glyph_at(2), 'Z' - 32);
    EXPECT_EQ(glyph_at(4), 0);
}

TEST_F(TextTest, TextColoursGoToEntries250To255WithTheDacBlank) {
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i % 61);
    outp(0x3C8, 0);
    // A non-zero DAC beforehand makes the blanking visible at the end.
    for (int i = 0; i < 768; ++i) outp(0x3C9, 33);
    set_text_colours();
    for (int i = 0; i < 750; ++i) ASSERT_EQ(palette[i], i % 61) << i;
    // Three bytes an entry, red first: entry 250 is 23, 23, 63 and entry 255 is black.
    const uint8_t expected[18] = {23, 23, 63, 63, 63, 63, 49, 49, 49, 35, 35, 35, 17, 17, 17, 0, 0, 0};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(palette[750 + i], expected[i]) << i;
    EXPECT_EQ(std::vector<uint8_t>(machine.vga().dac(), machine.vga().dac() + 768), std::vector<uint8_t>(768, 0));
}

}  // namespace
