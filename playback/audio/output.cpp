/*
 * Chooses the backend by kind: PipeWire gets the device name, while SDL is opened without it.
 */
#include "output.h"

#include "pipewire_output.h"
#include "sdl_output.h"

#include <SDL.h>

namespace kelvari::audio {

std::unique_ptr<Output> Output::open(OutputKind kind, RenderFn render, const std::string& device) {
    if (kind == OutputKind::Native) return PipeWireOutput::open(std::move(render), device);
    return SdlOutput::open(std::move(render));
}

void Output::release_thread_state() {
    SDL_TLSCleanup();
}

} // namespace kelvari::audio
