// The map loader: the tile layer of a TMX file, read as a stream of text the way the Tiled
// editor lays it out, then the map's first screen drawn with the blitters.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "lifecycle/lifecycle.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/data_file.h"
#include "tiles/tiles.h"

uint8_t map_cells[65536];
uint16_t map_width = 0, map_height = 0;
uint16_t map_cursor = 0;
uint16_t wrap_column = 0;
uint8_t map_y_offset = 0;

namespace {

constexpr int kLayerChunk = 7;
constexpr int kChunkBuffer = 128;
constexpr int kDataTagBuffer = 64;
constexpr uint16_t kWindowMapRows = 15;
constexpr uint16_t kFirstScreenColumns = 21;
constexpr uint16_t kColumnsAfterLoad = 21;
constexpr uint16_t kTileSize = 16;
constexpr uint16_t kPlayPageLine = 240;
constexpr uint16_t k8086FirstMapRow = 15;
constexpr char kDataEndTag[] = "</data>";
static_assert(sizeof kDataEndTag == 8, "the end tag is scanned as 7 characters");

// Chunks end after a newline or after 127 characters, as fgets with a 128-byte buffer cuts them,
// so a long line counts as more than one.
void read_layer_size(DataFile& file) {
    char chunk[kChunkBuffer];
    for (int i = 0; i < kLayerChunk; ++i) {
        if (std::fgets(chunk, sizeof chunk, file.stream()) == nullptr) file.fail("ends before its layer tag");
    }
    int id = 0, width = 0, height = 0;
    char name[25];
    if (std::sscanf(chunk, " <layer id=\"%i\" name=\"%24[^\"]\" width=\"%i\" height=\"%i\"", &id, name, &width,
                    &height) != 4) {
        if (std::feof(file.stream())) file.fail("ends inside its layer tag");
        file.fail("does not have the layer tag as its seventh line");
    }
    // Every cell is a byte of map_cells, and the wrapping scroll takes columns modulo the width.
    if (width <= 0 || height <= 0) file.fail("has an empty layer");
    if (int64_t{width} * height > kMapCellCapacity) file.fail("has more than 8192 cells");
    map_width = static_cast<uint16_t>(width);
    map_height = static_cast<uint16_t>(height);

    char data_tag[kDataTagBuffer];
    if (std::fgets(data_tag, sizeof data_tag, file.stream()) == nullptr) file.fail("ends before its data");
}

// Tiled numbers tiles from 1 and writes 0 for an empty cell, so value v is slot v - 1 (and an
// empty cell slot 255). "%i" takes a leading 0 as octal and 0x as hexadecimal. A value must name
// a slot that holds a tile: anything else would draw what an earlier scene left in the slot, or,
// past 256, wrap round to a tile of another place.
void read_cells(DataFile& file) {
    const uint16_t count = mul16(map_width, map_height);
    for (uint16_t i = 0; i < count; ++i) {
        int value = 0;
        const int read = std::fscanf(file.stream(), "%i,", &value);
        if (read == EOF) file.fail("ends before its last cell");
        if (read != 1) {
            // The scan leaves the character it stopped at: the data's end tag comes too soon.
            if (std::getc(file.stream()) == '<') file.fail("has fewer cells than its layer's width x height");
            file.fail("has a cell value that cannot be read");
        }
        // The file ends right after the digits: they may be what is left of a longer value.
        if (std::feof(file.stream())) {
            file.fail(i + 1 < count ? "ends before its last cell" : "ends before the end of its data");
        }
        if (value < 0 || value > kTileSlots || (value != 0 && !tile_slot_holds_tile(static_cast<uint8_t>(value - 1)))) {
            file.fail("has a cell past its tile sheet");
        }
        map_cells[i] = static_cast<uint8_t>(static_cast<unsigned>(value) - 1u);
    }
    // The layer's width and height must account for every value: the data ends here.
    char end[sizeof kDataEndTag] = {};
    if (std::fscanf(file.stream(), " %7c", end) != 1) file.fail("ends before the end of its data");
    if (std::strcmp(end, kDataEndTag) != 0) {
        if (std::isdigit(static_cast<unsigned char>(end[0])) || end[0] == '-' || end[0] == '+') {
            file.fail("has more cells than its layer's width x height");
        }
        file.fail("does not end its data after the last cell");
    }
}

void draw_window_map() {
    map_cursor = 0;
    for (uint16_t r = 0; r < kWindowMapRows; ++r) {
        draw_tile_row(0, kTileSize * r, add16(map_cursor, mul16(r, map_width)));
    }
}

// 21 columns of 16 tiles: one tile column and one tile row more than the view shows, so that a
// scroll only ever has to add one at an edge.
void draw_first_screen(uint16_t first_cell) {
    for (uint16_t c = 0; c < kFirstScreenColumns; ++c) {
        draw_tile_column(static_cast<uint16_t>(scroll_x + kTileSize * c),
                         static_cast<uint16_t>(scroll_y + kPlayPageLine), add16(first_cell, c));
    }
}

}  // namespace

void load_map(const char* name, uint8_t window_flag) {
    DataFile file(name);
    file.seek_to(0);
    read_layer_size(file);
    read_cells(file);
    file.close();

    if (window_flag) {
        draw_window_map();
        return;
    }
    map_cursor = 0;
    wrap_column = kColumnsAfterLoad;
    scroll_x = 0;
    scroll_y = 0;
    edge_x = 0;
    edge_y = 0;
    if (scene_state == loader_state(kScene8086)) {
        draw_first_screen(add16(mul16(k8086FirstMapRow, map_width), map_cursor));
        map_y_offset = kPlayPageLine;
    } else {
        draw_first_screen(map_cursor);
        map_y_offset = 0;
    }
    if (scene_phase != k8086ReturnPhase) set_palette(palette);
}

void require_map_size(const char* name, SizeRange width, SizeRange height, const char* sizes) {
    if (map_width < width.least || map_width > width.most || map_height < height.least || map_height > height.most) {
        data_file_error_with(name, "is %u x %u tiles; this scene draws %s", map_width, map_height, sizes);
    }
}
