#include "output.h"

#include "pipewire_output.h"
#include "sdl_output.h"

#include <SDL.h>

#include <cstdlib>

namespace kelvari::audio {

std::unique_ptr<Output> Output::open(RenderFn render, const std::string& device) {
    // A driver named for SDL is what the person (or a test) asked for.
    if (!std::getenv("SDL_AUDIODRIVER")) {
        bool server_answered = false;
        if (auto native = PipeWireOutput::open(render, device, &server_answered)) return native;
        // A PipeWire server with no device to play on: SDL would reach the
        // same server (through its PulseAudio side) and play into nothing.
        if (server_answered) return nullptr;
    }
    return SdlOutput::open(std::move(render));
}

void Output::release_thread_state() {
    SDL_TLSCleanup();
}

} // namespace kelvari::audio
