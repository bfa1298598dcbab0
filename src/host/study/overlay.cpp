/*
 * Paints the host's panels straight into the Image it is given and keeps nothing between calls, so
 * a panel has to be drawn again on every fresh picture. Each function works the same way: it
 * measures its content, places the panel by the picture's centre or an edge, lays a shifted
 * shadow, then the box, then text and bars on top. Later strokes cover earlier ones, so that order
 * matters. The key list and the scene prompt take their size from their tables, while the badge,
 * the notice and the progress panel follow their text.
 */
#include "host/study/overlay.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "host/study/scene_names.h"

namespace host {

namespace {

constexpr int kPadding = 12;
constexpr int kLine = 18;

// One row of the key table; an empty key carries on the text of the row above.
struct KeyLine {
    std::string_view key;
    std::string_view what;
};

// How to quit comes first, for every moment of the demo.
constexpr KeyLine kHostKeys[] = {
    {"Ctrl+Q", "quit at once (or close the window)"},
    {"Esc", "ends the demo in its scenes;"},
    {"", "on the intro's pages: next page;"},
    {"", "paused: seen when it goes on"},
    {"F1", "these keys"},
    {"F2 / F3", "volume down / up"},
    {"F4", "mute / unmute"},
    {"Pause", "stop / go on"},
    {"F6", "one frame forward, paused"},
    {"F5", "go to scene: its number, Enter"},
    {"F7 / F8", "previous / next scene"},
    {"F9", "inspector on / off"},
    {"F10", "inspector: planes / 256 colours"},
    {"F12", "save this frame as PNG"},
    {"Alt+Enter", "full screen"},
};

}  // namespace

void draw_host_keys(Image& picture) {
    // The longest key, Alt+Enter, takes 9 glyphs, which leaves 2 as the gap before the text.
    constexpr int kKeyColumn = 11 * kGlyphWidth;
    // 34 glyphs is the longest text in the table, the one for Ctrl+Q; a longer one needs this
    // raised or it runs into the padding.
    constexpr int kWidth = 2 * kPadding + kKeyColumn + 34 * kGlyphWidth;
    // Title, a gap of 8 and a row for each entry: 24 + 18 + 8 + 15 * 18 = 320 pixels. A new key
    // makes the panel taller by itself.
    constexpr int kHeight = 2 * kPadding + kLine + 8 + static_cast<int>(std::size(kHostKeys)) * kLine;
    const int x = (picture.width - kWidth) / 2;
    const int y = (picture.height - kHeight) / 2;
    shade_rect(picture, x + 6, y + 6, kWidth, kHeight, ink::kBlack, 128);
    bevel_box(picture, x, y, kWidth, kHeight);
    draw_text_shadowed(picture, x + kPadding, y + kPadding, "HOST KEYS", ink::kWhite);
    draw_text(picture, x + kWidth - kPadding - text_width("F1 to close"), y + kPadding, "F1 to close",
              ink::kLightGrey);
    int row = y + kPadding + kLine + 8;
    for (const KeyLine& line : kHostKeys) {
        draw_text_shadowed(picture, x + kPadding, row, line.key, ink::kWhite);
        draw_text_shadowed(picture, x + kPadding + kKeyColumn, row, line.what, ink::kLightGrey, 0x2A2A80);
        row += kLine;
    }
}

void draw_badge(Image& picture, const std::string& text) {
    const int width = text_width(text) + 2 * kPadding;
    const int height = kGlyphHeight + 2 * 8;
    // The right edge stays 16 pixels from the picture's, so a longer text moves the left edge.
    const int x = picture.width - width - 16;
    const int y = 16;
    shade_rect(picture, x + 4, y + 4, width, height, ink::kBlack, 128);
    bevel_box(picture, x, y, width, height);
    draw_text_shadowed(picture, x + kPadding, y + 8, text, ink::kWhite);
}

void draw_scene_prompt(Image& picture, const std::string& typed) {
    // Rounded up, so that three columns hold every scene: 14 scenes give 16 / 3 = 5 rows.
    constexpr int kRows = (kSceneCount + 2) / 3, kColumn = 14 * kGlyphWidth;
    constexpr int kWidth = 2 * kPadding + 3 * kColumn;
    constexpr int kHeight = 2 * kPadding + kLine + 8 + kRows * kLine;
    const int x = (picture.width - kWidth) / 2;
    const int y = (picture.height - kHeight) / 2;
    shade_rect(picture, x + 6, y + 6, kWidth, kHeight, ink::kBlack, 128);
    bevel_box(picture, x, y, kWidth, kHeight);
    // The call returns where the title ended, and the typed number goes on from there; the title's
    // trailing spaces make the gap.
    const int after = draw_text_shadowed(picture, x + kPadding, y + kPadding, "GO TO SCENE  ", ink::kWhite);
    draw_text_shadowed(picture, after, y + kPadding, typed + "_", ink::kHighlight);
    draw_text(picture, x + kWidth - kPadding - text_width("Enter / Esc"), y + kPadding, "Enter / Esc", ink::kLightGrey);
    for (int scene = 0; scene < kSceneCount; ++scene) {
        char line[32];
        // The copy gives %s the closing zero it needs, and snprintf cuts a long line at 31
        // characters.
        std::snprintf(line, sizeof line, "%2d %s", scene, std::string(kSceneNames[scene]).c_str());
        // Scenes run down a column before the next one starts: with 5 rows, scene 7 lands in
        // column 1, row 2.
        const int column = x + kPadding + (scene / kRows) * kColumn;
        draw_text_shadowed(picture, column, y + kPadding + kLine + 8 + (scene % kRows) * kLine, line, ink::kLightGrey,
                           0x2A2A80);
    }
}

void draw_notice(Image& picture, const std::string& text) {
    const int width = text_width(text) + 2 * kPadding;
    const int height = kGlyphHeight + 2 * 8;
    const int x = (picture.width - width) / 2;
    const int y = picture.height - height - 24;
    shade_rect(picture, x + 4, y + 4, width, height, ink::kBlack, 128);
    bevel_box(picture, x, y, width, height);
    draw_text_shadowed(picture, x + kPadding, y + 8, text, ink::kWhite);
}

void draw_volume(Image& picture, int percent, bool muted) {
    constexpr int kSteps = 10, kStepWidth = 12, kGap = 3, kBarHeight = 16;
    const std::string label = muted ? "MUTED" : "VOLUME " + std::to_string(percent) + "%";
    const int bar_width = kSteps * (kStepWidth + kGap) - kGap;
    // Measured on the longest label for 0 to 100 percent, not the current one, so the panel keeps
    // its size as the level changes or the sound is muted.
    const int width = std::max(text_width("VOLUME 100%"), bar_width) + 2 * kPadding;
    const int height = 2 * kPadding + kGlyphHeight + 8 + kBarHeight;
    const int x = 16, y = 16;
    shade_rect(picture, x + 4, y + 4, width, height, ink::kBlack, 128);
    bevel_box(picture, x, y, width, height);
    draw_text_shadowed(picture, x + kPadding, y + kPadding, label, ink::kWhite);
    const int bar_y = y + kPadding + kGlyphHeight + 8;
    for (int step = 0; step < kSteps; ++step) {
        const int step_x = x + kPadding + step * (kStepWidth + kGap);
        // Steps grow from a third of the bar's height to all of it, as loudness does.
        const int step_height = kBarHeight / 3 + (kBarHeight - kBarHeight / 3) * step / (kSteps - 1);
        // A step lights only when its whole tenth is reached: 55 percent lights five, 9 percent
        // none.
        const bool lit = !muted && percent >= (step + 1) * (100 / kSteps);
        // Heights run from 5 pixels at step 0 to 16 at step 9; taking them off the bar's height
        // stands all steps on one floor.
        fill_rect(picture, step_x, bar_y + kBarHeight - step_height, kStepWidth, step_height,
                  lit ? ink::kWhite : ink::kDarkGrey);
    }
}

void draw_progress(Image& picture, const std::string& text, std::optional<double> done) {
    const int width = std::max(text_width(text) + 2 * kPadding, 320);
    // Without `done` the panel is 24 pixels lower in height, as it has no bar.
    const int height = 2 * kPadding + kGlyphHeight + (done ? 8 + 16 : 0);
    const int x = (picture.width - width) / 2;
    const int y = (picture.height - height) / 2;
    shade_rect(picture, x + 6, y + 6, width, height, ink::kBlack, 128);
    bevel_box(picture, x, y, width, height);
    draw_text_shadowed(picture, x + (width - text_width(text)) / 2, y + kPadding, text, ink::kWhite);
    if (!done) return;
    // A sunken bar: grey shadow edge top-left, white light edge bottom-right.
    const int bar_x = x + kPadding, bar_y = y + kPadding + kGlyphHeight + 8, bar_w = width - 2 * kPadding;
    // Each fill leaves an edge of the one before: white stays in the last column and row, grey in
    // the first.
    fill_rect(picture, bar_x, bar_y, bar_w, 16, ink::kWhite);
    fill_rect(picture, bar_x, bar_y, bar_w - 1, 15, ink::kGrey);
    fill_rect(picture, bar_x + 1, bar_y + 1, bar_w - 2, 14, ink::kDarkGrey);
    // Clamped so that the fill cannot leave the trough: at the least width of 320 the inside is
    // 294 pixels, and 0.5 fills 147.
    const int filled = static_cast<int>(std::clamp(*done, 0.0, 1.0) * (bar_w - 2));
    fill_rect(picture, bar_x + 1, bar_y + 1, filled, 14, ink::kWhite);
    fill_rect(picture, bar_x + 1, bar_y + 14, filled, 1, ink::kLightGrey);
}

}  // namespace host
