#include "output.h"

#include "pipewire_output.h"
#include "sdl_output.h"

#include <SDL.h>

#include <cstdlib>

namespace kelvari::audio {

std::unique_ptr<Output> Output::open(RenderFn render) {
    // A driver named for SDL is what the person (or a test) asked for.
    if (!std::getenv("SDL_AUDIODRIVER"))
        if (auto native = PipeWireOutput::open(render)) return native;
    return SdlOutput::open(std::move(render));
}

void Output::release_thread_state() {
    SDL_TLSCleanup();
}

} // namespace kelvari::audio
