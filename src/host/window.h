// The window: the monitor's picture scaled into a resizable 4:3 area, the keyboard, and the
// sound through an SDL audio stream that resamples the OPL's 49 716 Hz to the device's rate.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/keys.h"
#include "host/pacer.h"
#include "pc/machine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_AudioStream;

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
    void play(const std::vector<int16_t>& samples);
    // Sleeps until the frame at virtual time `frame_time` is due on the wall clock.
    void pace(pc::Nanos frame_time);

private:
    void open_audio();
    void toggle_fullscreen();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    uint32_t audio_device_ = 0;
    _SDL_AudioStream* resampler_ = nullptr;
    uint32_t device_bytes_per_second_ = 0;
    std::vector<uint8_t> converted_;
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
