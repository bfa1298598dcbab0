// The window: the monitor's picture scaled into a resizable 4:3 area, the keyboard, and the
// pacing of virtual time to the wall clock.
#pragma once

#include <cstdint>
#include <functional>

#include "host/keys.h"
#include "host/pacer.h"
#include "pc/machine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

class Window {
public:
    Window();  // throws std::runtime_error when no window can be opened
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles the events that came in: keys go to `type_key`, Alt+Enter toggles full screen.
    // False once the user has closed the window.
    bool pump(const std::function<void(PcKey)>& type_key);
    void show(const pc::Frame& frame);
    // Sleeps until the frame at virtual time `frame_time` is due on the wall clock.
    void pace(pc::Nanos frame_time);

private:
    void toggle_fullscreen();
    // Without a renderer: the picture drawn on the window's own surface.
    void show_on_surface(const pc::Frame& frame);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    Pacer pacer_;
};

// Where a picture goes in a window of `width` x `height`: the largest centred 4:3 area, cut
// down to a whole multiple of 640 x 480 when the window holds one, so that every source pixel
// gets the same number of screen pixels.
struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};
Viewport fit_viewport(int window_width, int window_height);

}  // namespace host
