// The window: the monitor's picture scaled into a resizable 4:3 area, with the inspector's panel
// beside it when it is on; the keyboard, split into the PC's keys and the host's own; and the
// pacing of virtual time to the wall clock.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/study/canvas.h"
#include "host/desktop/keys.h"
#include "host/desktop/pacer.h"
#include "pc/machine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

// Keys the host keeps for itself: they never reach the PC.
enum class HostKey {
    Help,
    Quit,
    VolumeDown,
    VolumeUp,
    Mute,
    Pause,
    Step,
    GoToScene,
    PreviousScene,
    NextScene,
    Inspector,
    InspectorView,
    SaveFrame,
};

struct WindowInput {
    std::vector<PcKey> pc_keys;
    std::vector<HostKey> host_keys;
    bool closed = false;
    bool resized = false;  // the window changed its size or went to or from full screen
};

struct WindowSettings {
    std::optional<int> scale;  // multiples of 640 x 480; default: what fits the desktop
    bool fullscreen = false;
    bool panel = false;  // opens with room for the inspector's panel
};

struct WindowSize {
    int width, height;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// An area of the window, in its pixels.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

class Window {
public:
    explicit Window(const WindowSettings& settings);  // throws std::runtime_error when no window can be opened
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The events that came in; Alt+Enter (full screen) is handled here.
    WindowInput pump();
    // The picture (`width` x `height`, 0x00RRGGBB) and, when given, the inspector's panel beside it.
    void show(const uint32_t* pixels, int width, int height, const Image* panel);
    // Memory a picture of `width` x `height` can be drawn into so that show() has nothing to
    // copy: the window's own surface, when it has exactly that size and pixel format and no
    // panel beside it; else null. Valid until the next call of show() or of this.
    uint32_t* picture_memory(int width, int height);
    // What picture_memory() gave last (null when it gave none).
    const uint32_t* picture_memory_given() const { return given_; }
    // The panel comes or goes: the window takes the size it opens at with the panel (its top-left
    // corner where it was, the whole of it on the desktop), or goes back to the size it had
    // before the panel came; in full screen the picture makes room instead.
    void set_panel(bool shown);
    // Sleeps until the frame at virtual time `frame_time` is due on the wall clock.
    void pace(pc::Nanos frame_time);
    // The next frame is due at once and the clocks are tied anew there (after a pause or a seek).
    void untie_clock() { pacer_ = Pacer(); }
    // The frames that came more than one refresh after they were due (see Pacer::late).
    uint64_t dropped_frames() const { return dropped_frames_; }

private:
    void toggle_fullscreen();
    bool fullscreen() const;
    // Without a renderer: the picture drawn on the window's own surface.
    void show_on_surface(const uint32_t* pixels, int width, int height, const Image* panel);
    SDL_Texture* texture_for(SDL_Texture*& texture, int& texture_width, int& texture_height, int width, int height);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_texture_ = nullptr;
    int picture_texture_width_ = 0, picture_texture_height_ = 0;
    SDL_Texture* panel_texture_ = nullptr;
    int panel_texture_width_ = 0, panel_texture_height_ = 0;
    bool panel_ = false;
    std::optional<int> scale_;  // --scale, which the panel keeps where the desktop holds it
    std::optional<WindowSize> size_before_panel_;
    // The picture and the panel shrunk for a window smaller than they are (the surface's
    // scaling only drops dots; this averages them).
    Image shrunk_picture_, shrunk_panel_;
    uint32_t* given_ = nullptr;
    Pacer pacer_;
    uint64_t dropped_frames_ = 0;
};

// Where a picture goes in a window of `width` x `height`: the largest centred 4:3 area, cut
// down to a whole multiple of 640 x 480 when the window holds one, so that every source pixel
// gets the same number of screen pixels.
Viewport fit_viewport(int window_width, int window_height);

// The picture and the inspector's panel in a window of `width` x `height`, laid out as the
// widened screenshot is: the 4:3 picture and the square panel side by side at one height, the
// largest the window holds, centred. From the panel's own height up, the picture is at a whole
// multiple of 640 x 480; below it, the two are shrunk alike.
struct PanelLayout {
    Viewport picture;
    Viewport panel;
    friend bool operator==(const PanelLayout&, const PanelLayout&) = default;
};
PanelLayout panel_layout(int window_width, int window_height);

// The window the picture and the panel open in on a desktop of that size: with a scale, the
// picture at that many times 640 x 480 if that fits; else the largest layout that fits in about
// 90% of the desktop (the rest is for the window manager's frame).
WindowSize window_with_panel(int desktop_width, int desktop_height, std::optional<int> scale);

// The largest scale whose 640 x 480 multiple fits in about 80% of a desktop of that size.
int scale_for_desktop(int desktop_width, int desktop_height);

}  // namespace host
