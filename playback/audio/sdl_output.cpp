#include "sdl_output.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kelvari::audio {
namespace {

// A call this far off the even pace means the pace itself has changed.
constexpr std::int64_t kFarOffNs = 100'000'000;

} // namespace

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
    out->paced_ = server;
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
    out->asked_.store(true, std::memory_order_relaxed);
    const int frames = len / kBytesPerFrame;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t late = out->paced_ ? out->pace_.late_frames(now, frames) : 0;
    out->render_(reinterpret_cast<Sample*>(stream), frames,
                 int(std::max<std::int64_t>(0, out->delay_frames_ - late)));
}

std::int64_t SdlOutput::Pace::mean_ns() const {
    return calls > 0 ? off_sum_ns / std::min(calls, kCalls) : 0;
}

std::int64_t SdlOutput::Pace::late_frames(std::int64_t now_ns, int frames) {
    if (filling > 0) {
        --filling;
        start_ns = 0;
        return 0;
    }
    const auto even_ns = [](std::int64_t f) { return f * 1'000'000'000 / kSampleRate; };
    std::int64_t off = now_ns - start_ns - even_ns(frames_since);
    // The first call, or one far off the pace (the device stalled, or SDL
    // started it again): the pace starts afresh here.
    if (start_ns == 0 || std::abs(off - mean_ns()) > kFarOffNs) {
        *this = Pace{};
        filling = 0;
        start_ns = now_ns;
        off = 0;
    }
    const int slot = calls % kCalls;
    if (calls >= kCalls) off_sum_ns -= off_ns[slot];
    off_ns[slot] = off;
    off_sum_ns += off;
    ++calls;
    frames_since += frames;
    return (off - mean_ns()) * kSampleRate / 1'000'000'000;
}

} // namespace kelvari::audio
