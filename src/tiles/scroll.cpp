// The three map scrolls: once a frame each finds the tile column or row that has just come into
// view at an edge of the play page and draws it there. Their state carries over from scene to
// scene; the map loader resets edge_x and edge_y only.
#include "display/display.h"
#include "state/state.h"
#include "state/word.h"
#include "tiles/tiles.h"

int16_t edge_x = 0, edge_y = 0, last_edge_x = 0, last_edge_y = 0;
uint16_t row_draw_phase = 0;

namespace {

constexpr int16_t kBoundary = ~15;  // clears the four low bits: a 16-pixel tile boundary
constexpr int16_t kPlayPageLine = 240;
constexpr uint16_t kViewWidth = 320;
constexpr uint16_t kViewTileColumns = 20;
constexpr uint16_t kViewTileRows = 15;
constexpr uint16_t kLoopRowCells = 20;
constexpr uint16_t kLoopCells = 1200;
constexpr int16_t kLoopBottomLine = 480;
constexpr int16_t kLoopUpperLine = 224;

void find_edges() {
    edge_x = static_cast<int16_t>(scroll_x & kBoundary);
    edge_y = static_cast<int16_t>((scroll_y + kPlayPageLine) & kBoundary);
}

// The map cell at the top-left of the view.
uint16_t view_cell() {
    const uint16_t map_row = static_cast<uint16_t>(map_y_offset + scroll_y) >> 4;
    return add16(mul16(map_row, map_width), scroll_x >> 4);
}

uint16_t word(int16_t value) { return static_cast<uint16_t>(value); }

}  // namespace

void scroll_map_edges() {
    find_edges();
    if (edge_x != last_edge_x) {
        map_cursor = view_cell();
        if (edge_x < last_edge_x) {
            draw_tile_column(word(edge_x), word(edge_y), map_cursor);
        } else {
            draw_tile_column(add16(word(edge_x), kViewWidth), word(edge_y), add16(map_cursor, kViewTileColumns));
        }
    }
    if (edge_y != last_edge_y) {
        map_cursor = view_cell();
        if (edge_y < last_edge_y) {
            draw_tile_row(word(edge_x), word(edge_y), map_cursor);
        } else {
            draw_tile_row(word(edge_x), add16(word(edge_y), kPlayPageLine),
                          add16(map_cursor, mul16(kViewTileRows, map_width)));
        }
    }
    last_edge_x = edge_x;
    last_edge_y = edge_y;
}

void scroll_map_columns_wrapped(uint16_t row) {
    find_edges();
    if (edge_x > last_edge_x) {
        const uint16_t column = add16(wrap_column, kViewTileColumns) % map_width;
        const uint16_t cell = add16(column, mul16(row, map_width));
        // The land scene's fields stand 11 tiles tall above its road.
        if (scene_state == runner_state(kSceneLand)) {
            draw_short_tile_column(add16(word(edge_x), kViewWidth), word(edge_y), cell);
        } else {
            draw_tile_column(add16(word(edge_x), kViewWidth), word(edge_y), cell);
        }
        ++wrap_column;
    }
    last_edge_x = edge_x;
}

// Each map row is drawn twice, at the bottom of the page and, at the next crossing, 240 lines
// higher, so that when the scene sets scroll_y back by 240 the page shows the same picture.
void scroll_map_rows_looped() {
    edge_y = static_cast<int16_t>(scroll_y & kBoundary);
    if (edge_y != last_edge_y) row_draw_phase = 1;
    if (row_draw_phase == 2) {
        draw_tile_row(0, word(static_cast<int16_t>(edge_y + kLoopBottomLine)), add16(map_cursor, kLoopRowCells));
        map_cursor = add16(map_cursor, kLoopRowCells);
        row_draw_phase = 0;
    }
    if (row_draw_phase == 1) {
        if (map_cursor == kLoopCells) map_cursor = 0;
        draw_tile_row(0, word(static_cast<int16_t>(edge_y + kLoopUpperLine)), map_cursor);
        row_draw_phase = 2;
    }
    last_edge_y = edge_y;
}
