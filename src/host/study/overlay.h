// What the host draws over the picture in the window (never into video memory, never into a
// screenshot or a recording): the list of host keys, the pause badge, the seek progress, F5's
// scene prompt, a passing notice, the volume.
#pragma once

#include <optional>
#include <string>

#include "host/study/canvas.h"

namespace host {

// The host keys in a window panel, in the middle of the picture.
void draw_host_keys(Image& picture);
// A small panel in the top-right corner, "PAUSED  frame 1234".
void draw_badge(Image& picture, const std::string& text);
// F5's prompt in the middle: the number typed so far and the scenes by number.
void draw_scene_prompt(Image& picture, const std::string& typed);
// A line in a small panel near the bottom, for a moment.
void draw_notice(Image& picture, const std::string& text);
// A panel in the top-left corner for a moment after the volume changed: the level as a bar of
// ten steps and in percent, or "MUTED".
void draw_volume(Image& picture, int percent, bool muted);
// A panel in the middle with a line of text and, when the end is known, a bar filled to `done`
// (0 to 1).
void draw_progress(Image& picture, const std::string& text, std::optional<double> done);

}  // namespace host
