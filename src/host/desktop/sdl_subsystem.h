// SDL's subsystems are counted: each user of one takes it and lets it go.
#pragma once

#include <SDL.h>

namespace host {

// Lets `subsystem` go; the last user of SDL shuts all of it down, which also closes its D-Bus
// connection.
inline void release_sdl_subsystem(Uint32 subsystem) {
    SDL_QuitSubSystem(subsystem);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace host
