#include "host/desktop/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/desktop/sdl_subsystem.h"
#include "host/study/inspector.h"
#include "host/system/system.h"

namespace host {

namespace {

constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 480;

std::optional<HostKey> host_key(const SDL_KeyboardEvent& event) {
    // The PC has no use for Ctrl: Ctrl+Q is the host's, whatever the demo is waiting for.
    if (event.keysym.sym == SDLK_q && (event.keysym.mod & KMOD_CTRL)) return HostKey::Quit;
    switch (event.keysym.sym) {
        case SDLK_F1: return HostKey::Help;
        case SDLK_F2: return HostKey::VolumeDown;  // held down, these two go on with the key repeat
        case SDLK_F3: return HostKey::VolumeUp;
        case SDLK_F4: return HostKey::Mute;
        case SDLK_PAUSE: return HostKey::Pause;
        case SDLK_F5: return HostKey::GoToScene;
        case SDLK_F6: return HostKey::Step;  // held down, it steps on with the key repeat
        case SDLK_F7: return HostKey::PreviousScene;
        case SDLK_F8: return HostKey::NextScene;
        case SDLK_F9: return HostKey::Inspector;
        case SDLK_F10: return HostKey::InspectorView;
        case SDLK_F12: return HostKey::SaveFrame;
        default: return std::nullopt;
    }
}

std::optional<PcKey> pc_key(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_ESCAPE: return key_by_name("esc");
        case SDLK_SPACE: return key_by_name("space");
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return key_by_name("enter");
        default: break;
    }
    if ((key.sym >= SDLK_a && key.sym <= SDLK_z) || (key.sym >= SDLK_0 && key.sym <= SDLK_9)) {
        return key_by_name(std::string(1, static_cast<char>(key.sym)));
    }
    return std::nullopt;
}

// Whether OpenGL has a graphics device to draw with, unless Mesa is told to draw in software.
// Without one (Xvfb, a container, a virtual machine without 3D) OpenGL would draw on the CPU
// through Mesa's software rasterizer, whose libraries alone hold some 55 MB and take tens of
// milliseconds to start.
bool gpu_at_hand() {
    if (const char* software = SDL_getenv("LIBGL_ALWAYS_SOFTWARE"); software != nullptr && software[0] == '1') {
        return false;
    }
    return graphics_device_at_hand();
}

// Whether the renderer draws through OpenGL on the CPU (Mesa's llvmpipe, softpipe or swrast)
// although a graphics device is at hand: there SDL's own software drawing onto the X server's
// shared-memory image costs a fraction of the GL pipeline's CPU time.
bool renders_gl_on_the_cpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return false;
    constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
    const unsigned char* name = get_string(kGlRenderer);
    if (name == nullptr) return false;
    const std::string gl_renderer = reinterpret_cast<const char*>(name);
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (gl_renderer.find(software) != std::string::npos) return true;
    }
    return false;
}

// The desktop's room for windows on `display` (without the panels and docks of the desktop
// itself); a screen of 640 x 480 when the system does not say.
SDL_Rect usable_bounds(int display) {
    SDL_Rect usable{0, 0, kBaseWidth, kBaseHeight};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, kBaseWidth, kBaseHeight};
    return usable;
}

}  // namespace

int scale_for_desktop(int desktop_width, int desktop_height) {
    const int scale = std::min(desktop_width * 8 / 10 / kBaseWidth, desktop_height * 8 / 10 / kBaseHeight);
    return std::max(scale, 1);
}

PanelLayout panel_layout(int window_width, int window_height) {
    int height = std::min(window_height, window_width * 3 / 7);
    // From the panel's own size up, the picture at a whole multiple of its 480 lines (the panel
    // then at a whole or a half multiple); below it both are shrunk alike, as far as it takes.
    if (height >= kPanelHeight) height -= height % kBaseHeight;
    height -= height % 3;  // so that the picture's 4:3 width is whole
    const int picture_width = height * 4 / 3, panel_width = height * kPanelWidth / kPanelHeight;
    const int x = (window_width - picture_width - panel_width) / 2, y = (window_height - height) / 2;
    return {{x, y, picture_width, height}, {x + picture_width, y, panel_width, height}};
}

WindowSize window_with_panel(int desktop_width, int desktop_height, std::optional<int> scale) {
    auto size_of = [](const PanelLayout& layout) {
        return WindowSize{layout.picture.width + layout.panel.width, layout.picture.height};
    };
    if (scale) {
        const int height = kBaseHeight * *scale;
        const WindowSize asked = size_of(panel_layout(height * 7 / 3, height));
        if (asked.width <= desktop_width && asked.height <= desktop_height) return asked;
    }
    return size_of(panel_layout(desktop_width * 9 / 10, desktop_height * 9 / 10));
}

Viewport fit_viewport(int window_width, int window_height) {
    int height = std::min(window_height, window_width * 3 / 4);
    if (height >= kBaseHeight) height -= height % kBaseHeight;
    const int width = height * 4 / 3;
    return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

Window::Window(const WindowSettings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError() + " (try --headless)");
    }
    // With no display at all SDL falls back to a driver that draws nowhere; a window nobody
    // sees, paced to the clock, is no use: say so, unless that driver was asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        release_sdl_subsystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot open a window: no display (try --headless)");
    }
    const SDL_Rect usable = usable_bounds(0);
    scale_ = settings.scale;
    const int scale = settings.scale.value_or(scale_for_desktop(usable.w, usable.h));
    panel_ = settings.panel;
    const WindowSize size = panel_ ? window_with_panel(usable.w, usable.h, settings.scale)
                                   : WindowSize{kBaseWidth * scale, kBaseHeight * scale};
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Zobravine", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                               flags);
    // A renderer the user asks for by name is always tried.
    const bool renderer_asked_for = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (window_ != nullptr && (renderer_asked_for || gpu_at_hand())) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ != nullptr && !renderer_asked_for && renders_gl_on_the_cpu(renderer_)) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    SDL_Surface* surface = nullptr;
    if (window_ != nullptr && renderer_ == nullptr) {
        // The picture goes straight onto the window's own surface (the X server's shared-memory
        // image): one copy a frame, where a software renderer would first copy it into its
        // texture, and no OpenGL loaded at all.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        surface = SDL_GetWindowSurface(window_);
    }
    if (renderer_ == nullptr && surface == nullptr) {
        const std::string error = SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        release_sdl_subsystem(SDL_INIT_VIDEO);
        throw std::runtime_error("cannot open a window: " + error);
    }
    SDL_SetWindowMinimumSize(window_, kBaseWidth / 2, kBaseHeight / 2);
    // The thread that runs the machine hands the sound over at every frame and sleeps between:
    // raised above the host's other work (as SDL raises its own audio thread), a busy host does
    // not make it late. Where the system refuses, it runs as it is. Threads and processes started
    // from it after this inherit the raise; the recorder's encoder has started before.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    if (surface != nullptr) {
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
    }
}

Window::~Window() {
    if (picture_texture_ != nullptr) SDL_DestroyTexture(picture_texture_);
    if (panel_texture_ != nullptr) SDL_DestroyTexture(panel_texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    release_sdl_subsystem(SDL_INIT_VIDEO);
}

WindowInput Window::pump() {
    WindowInput input;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            input.closed = true;
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
            input.closed = true;
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            input.resized = true;
        } else if (event.type == SDL_KEYDOWN) {
            const SDL_Keysym& key = event.key.keysym;
            if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT)) {
                if (!event.key.repeat) toggle_fullscreen();
                input.resized = true;
            } else if (const std::optional<HostKey> host = host_key(event.key)) {
                const bool repeats = *host == HostKey::Step || *host == HostKey::VolumeDown || *host == HostKey::VolumeUp;
                if (!event.key.repeat || repeats) input.host_keys.push_back(*host);
            } else if (const std::optional<PcKey> pc = pc_key(key)) {
                input.pc_keys.push_back(*pc);
            }
        }
    }
    return input;
}

bool Window::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::toggle_fullscreen() {
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::set_panel(bool shown) {
    if (shown == panel_) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    const PanelLayout layout = panel_layout(width, height);
    panel_ = shown;
    // In full screen, and in a page, whose canvas the page sizes, the picture makes room instead.
    if (fullscreen() || !window_sized_by_program()) return;
    const SDL_Rect usable = usable_bounds(std::max(0, SDL_GetWindowDisplayIndex(window_)));
    WindowSize size{layout.picture.width, layout.picture.height};
    if (shown) {
        size_before_panel_ = WindowSize{width, height};
        size = window_with_panel(usable.w, usable.h, scale_);
    } else if (size_before_panel_) {
        size = *size_before_panel_;
        size_before_panel_.reset();
    }
    SDL_SetWindowSize(window_, size.width, size.height);
    // The whole window on the desktop, its frame included, moving as little as it takes.
    int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    x = std::max(usable.x + left, std::min(x, usable.x + usable.w - right - size.width));
    y = std::max(usable.y + top, std::min(y, usable.y + usable.h - bottom - size.height));
    SDL_SetWindowPosition(window_, x, y);
}

SDL_Texture* Window::texture_for(SDL_Texture*& texture, int& texture_width, int& texture_height, int width,
                                 int height) {
    if (texture == nullptr || texture_width != width || texture_height != height) {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        // Nearest-neighbour: the pixels stay crisp at every scale.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (texture == nullptr) throw std::runtime_error(std::string("cannot draw the picture: ") + SDL_GetError());
        texture_width = width;
        texture_height = height;
    }
    return texture;
}

void Window::show(const uint32_t* pixels, int width, int height, const Image* panel) {
    if (pixels == nullptr) return;
    if (renderer_ == nullptr) {
        show_on_surface(pixels, width, height, panel);
        return;
    }
    SDL_Texture* picture =
        texture_for(picture_texture_, picture_texture_width_, picture_texture_height_, width, height);
    SDL_UpdateTexture(picture, nullptr, pixels, width * static_cast<int>(sizeof(uint32_t)));
    int window_width = 0, window_height = 0;
    SDL_GetRendererOutputSize(renderer_, &window_width, &window_height);
    const PanelLayout layout =
        panel ? panel_layout(window_width, window_height) : PanelLayout{fit_viewport(window_width, window_height), {}};
    // Black bars only where the picture leaves some; a picture over the whole target needs none.
    if (panel || layout.picture.width != window_width || layout.picture.height != window_height) {
        SDL_RenderClear(renderer_);
    }
    // Made larger, the picture's dots stay blocks, as on a monitor; the panel's text is filtered
    // at a size that is no whole multiple of its own, so that its strokes keep one weight; made
    // smaller, both are filtered, so that thin lines and text stay.
    auto copy = [&](SDL_Texture* texture, int from_width, int from_height, const Viewport& to, bool blocks) {
        const bool smaller = to.width < from_width || to.height < from_height;
        const bool whole = to.width % from_width == 0 && to.height % from_height == 0;
        SDL_SetTextureScaleMode(texture, !smaller && (blocks || whole) ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        const SDL_Rect target{to.x, to.y, to.width, to.height};
        SDL_RenderCopy(renderer_, texture, nullptr, &target);
    };
    copy(picture, width, height, layout.picture, true);
    if (panel) {
        SDL_Texture* texture =
            texture_for(panel_texture_, panel_texture_width_, panel_texture_height_, panel->width, panel->height);
        SDL_UpdateTexture(texture, nullptr, panel->pixels.data(), panel->width * static_cast<int>(sizeof(uint32_t)));
        copy(texture, panel->width, panel->height, layout.panel, false);
    }
    SDL_RenderPresent(renderer_);
}

namespace {

// `pixels` as they lie (0x00RRGGBB, without a copy) onto `screen` at `target`, stretched to
// nearest where the sizes differ.
void blit_onto(SDL_Surface* screen, const uint32_t* pixels, int width, int height, const Viewport& target) {
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGB888);
    if (picture == nullptr) throw std::runtime_error(std::string("cannot draw the picture: ") + SDL_GetError());
    SDL_Rect rect{target.x, target.y, target.width, target.height};
    const int drawn = target.width == width && target.height == height ? SDL_BlitSurface(picture, nullptr, screen, &rect)
                                                                       : SDL_BlitScaled(picture, nullptr, screen, &rect);
    SDL_FreeSurface(picture);
    if (drawn != 0) throw std::runtime_error(std::string("cannot draw the picture: ") + SDL_GetError());
}

}  // namespace

uint32_t* Window::picture_memory(int width, int height) {
    given_ = nullptr;
    if (renderer_ != nullptr || panel_) return nullptr;
    // Asked again every frame: a resize or the full-screen toggle makes a new one.
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr || screen->w != width || screen->h != height || screen->pitch != width * 4 ||
        screen->format->format != SDL_PIXELFORMAT_RGB888) {
        return nullptr;
    }
    given_ = static_cast<uint32_t*>(screen->pixels);
    return given_;
}

void Window::show_on_surface(const uint32_t* pixels, int width, int height, const Image* panel) {
    // Asked again every frame: a resize or the full-screen toggle makes a new one.
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr) throw std::runtime_error(std::string("cannot draw the picture: ") + SDL_GetError());
    if (pixels == screen->pixels && !panel) {
        // Drawn where it is shown.
        SDL_UpdateWindowSurface(window_);
        return;
    }
    const PanelLayout layout =
        panel ? panel_layout(screen->w, screen->h) : PanelLayout{fit_viewport(screen->w, screen->h), {}};
    if (panel || layout.picture.width != screen->w || layout.picture.height != screen->h) {
        SDL_FillRect(screen, nullptr, 0);
    }
    // The surface's own scaling only drops dots: what is shown smaller is averaged down first.
    auto blit = [&](Image& shrunk, const uint32_t* from, int from_width, int from_height, const Viewport& to) {
        if (to.width < from_width || to.height < from_height) {
            shrink_into(shrunk, from, from_width, from_height, to.width, to.height);
            blit_onto(screen, shrunk.pixels.data(), to.width, to.height, to);
        } else {
            blit_onto(screen, from, from_width, from_height, to);
        }
    };
    blit(shrunk_picture_, pixels, width, height, layout.picture);
    if (panel) blit(shrunk_panel_, panel->pixels.data(), panel->width, panel->height, layout.panel);
    SDL_UpdateWindowSurface(window_);
}

void Window::pace(pc::Nanos frame_time) {
    const Pacer::Clock::time_point due = pacer_.due(frame_time, Pacer::Clock::now());
    if (pacer_.late()) ++dropped_frames_;
    sleep_until(due);
}

}  // namespace host
