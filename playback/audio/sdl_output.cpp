#include "sdl_output.h"

#include <SDL.h>

#include <cstring>

namespace kelvari::audio {

std::unique_ptr<Output> SdlOutput::open(RenderFn render) {
    std::unique_ptr<SdlOutput> out(new SdlOutput());
    out->render_ = std::move(render);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Kelvari");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    out->subsystem_started_ = true;

    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = 2048; // about 46 ms a period: half the wake-ups of 23 ms
    want.callback = &SdlOutput::callback;
    want.userdata = out.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the device really takes.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (out->device_ == 0) return nullptr;
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool server =
        driver && (std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pipewire") == 0);
    out->delay_frames_ = have.samples * (server ? 2 : 1);
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

SdlOutput::~SdlOutput() {
    if (device_ != 0) SDL_CloseAudioDevice(device_); // waits for a running callback
    if (subsystem_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlOutput::lost() const {
    return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void SdlOutput::callback(void* self, std::uint8_t* stream, int len) {
    auto* out = static_cast<SdlOutput*>(self);
    // The device's status is an atomic flag that SDL reads without a lock.
    if (out->lost()) {
        std::memset(stream, 0, std::size_t(len));
        return;
    }
    out->render_(reinterpret_cast<Sample*>(stream), len / kBytesPerFrame, out->delay_frames_);
}

} // namespace kelvari::audio
