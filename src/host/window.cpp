#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/sdl_subsystem.h"

namespace host {

namespace {

constexpr int kBaseWidth = 640;
constexpr int kBaseHeight = 480;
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

// Whether the renderer draws through OpenGL on the CPU (Mesa's llvmpipe, softpipe or swrast, as
// under Xvfb or in a virtual machine): there SDL's own software renderer onto the X server's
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

// The largest whole multiple of 640 x 480 that fits most of the desktop, at least 1.
int initial_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    const int scale = std::min(usable.w * 9 / 10 / kBaseWidth, usable.h * 9 / 10 / kBaseHeight);
    return std::max(scale, 1);
}

}  // namespace

Viewport fit_viewport(int window_width, int window_height) {
    int height = std::min(window_height, window_width * 3 / 4);
    if (height >= kBaseHeight) height -= height % kBaseHeight;
    const int width = height * 4 / 3;
    return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

Window::Window() {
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
    const int scale = initial_scale();
    window_ = SDL_CreateWindow("Zobravine", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kBaseWidth * scale,
                               kBaseHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    SDL_Surface* surface = nullptr;
    if (renderer_ != nullptr && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && renders_gl_on_the_cpu(renderer_)) {
        // The picture goes straight onto the X server's shared-memory image: one copy a frame,
        // where a software renderer would first copy it into its texture.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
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
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    release_sdl_subsystem(SDL_INIT_VIDEO);
}

bool Window::pump(const std::function<void(PcKey)>& type_key) {
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            open = false;
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
            open = false;
        } else if (event.type == SDL_KEYDOWN) {
            const SDL_Keysym& key = event.key.keysym;
            if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT)) {
                if (!event.key.repeat) toggle_fullscreen();
            } else if (const std::optional<PcKey> pc = pc_key(key)) {
                type_key(*pc);
            }
        }
    }
    return open;
}

void Window::toggle_fullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::show(const pc::Frame& frame) {
    if (frame.pixels == nullptr) return;
    if (renderer_ == nullptr) {
        show_on_surface(frame);
        return;
    }
    if (texture_ == nullptr || texture_width_ != frame.width || texture_height_ != frame.height) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        // Nearest-neighbour: the pixels stay crisp at every scale.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                     frame.height);
        if (texture_ == nullptr) throw std::runtime_error(std::string("cannot draw the picture: ") + SDL_GetError());
        texture_width_ = frame.width;
        texture_height_ = frame.height;
    }
    SDL_UpdateTexture(texture_, nullptr, frame.pixels, frame.width * static_cast<int>(sizeof(uint32_t)));
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const Viewport viewport = fit_viewport(width, height);
    const SDL_Rect target{viewport.x, viewport.y, viewport.width, viewport.height};
    // Black bars only where the picture leaves some; a picture over the whole target needs none.
    if (viewport.width != width || viewport.height != height) SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void Window::show_on_surface(const pc::Frame& frame) {
    // Asked again every frame: a resize or the full-screen toggle makes a new one.
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr) throw std::runtime_error(std::string("cannot draw the picture: ") + SDL_GetError());
    // The frame's pixels as they lie, 0x00RRGGBB, without a copy.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(frame.pixels), frame.width,
                                                              frame.height, 32, frame.width * 4, SDL_PIXELFORMAT_RGB888);
    if (picture == nullptr) throw std::runtime_error(std::string("cannot draw the picture: ") + SDL_GetError());
    const Viewport viewport = fit_viewport(screen->w, screen->h);
    SDL_Rect target{viewport.x, viewport.y, viewport.width, viewport.height};
    if (viewport.width != screen->w || viewport.height != screen->h) SDL_FillRect(screen, nullptr, 0);
    // Nearest-neighbour stretching where the window is larger than the picture.
    const int drawn = viewport.width == frame.width && viewport.height == frame.height
                          ? SDL_BlitSurface(picture, nullptr, screen, &target)
                          : SDL_BlitScaled(picture, nullptr, screen, &target);
    SDL_FreeSurface(picture);
    if (drawn != 0) throw std::runtime_error(std::string("cannot draw the picture: ") + SDL_GetError());
    SDL_UpdateWindowSurface(window_);
}

void Window::pace(pc::Nanos frame_time) {
    const Pacer::Clock::time_point due = pacer_.due(frame_time, Pacer::Clock::now());
    std::this_thread::sleep_until(due);
}

}  // namespace host
