#include "pipewire_output.h"

#include "pipewire_format.h"

#include <pipewire/pipewire.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>

namespace kelvari::audio {
namespace {

// How long opening waits for the server itself to take the stream (not for
// the session manager to link it): a server that does not answer in this
// time is as good as none, and the device thread tries again.
constexpr auto kServerAnswer = std::chrono::seconds(2);
// The block asked for when the server names no size (1024 frames, 23 ms).
constexpr std::uint32_t kDefaultBlockFrames = 1024;

void init_once() {
    static std::once_flag done;
    std::call_once(done, [] { pw_init(nullptr, nullptr); });
}

std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

} // namespace

struct PipeWireOutput::Events {
    pw_stream_events stream{};
    spa_hook listener{};
};

void PipeWireOutput::LoopStopper::operator()(pw_thread_loop* loop) const {
    pw_thread_loop_stop(loop);
    pw_thread_loop_destroy(loop);
}

void PipeWireOutput::StreamDestroyer::operator()(pw_stream* stream) const {
    pw_stream_destroy(stream);
}

PipeWireOutput::PipeWireOutput() : events_(std::make_unique<Events>()) {}

std::unique_ptr<Output> PipeWireOutput::open(RenderFn render, const std::string& device) {
    init_once();
    std::unique_ptr<PipeWireOutput> out(new PipeWireOutput());
    out->render_ = std::move(render);
    out->device_ = device;
    out->loop_.reset(pw_thread_loop_new("kelvari-output", nullptr));
    if (!out->loop_) return nullptr;

    Events& ev = *out->events_;
    ev.stream.version = PW_VERSION_STREAM_EVENTS;
    ev.stream.process = [](void* self) { static_cast<PipeWireOutput*>(self)->process(); };
    ev.stream.state_changed = [](void* self, pw_stream_state, pw_stream_state state, const char*) {
        static_cast<PipeWireOutput*>(self)->state_changed(state);
    };

    // With no device named, no target: the server links it to the desktop's
    // default device and moves it when the default changes. A cycle of about
    // 43 ms when the player is alone on the device: half the wake-ups of the
    // server's default, for no loss, since the position follows what the
    // server says is heard whatever the cycle.
    pw_properties* props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music",
        PW_KEY_APP_NAME, "Kelvari", PW_KEY_APP_ID, "io.github.kelvari.Kelvari",
        PW_KEY_APP_ICON_NAME, "io.github.kelvari.Kelvari", PW_KEY_NODE_NAME, "kelvari",
        PW_KEY_MEDIA_NAME, "Music", PW_KEY_NODE_LATENCY, "2048/48000", nullptr);
    if (!device.empty()) pw_properties_set(props, PW_KEY_TARGET_OBJECT, device.c_str());
    pw_thread_loop_lock(out->loop_.get());
    out->stream_.reset(pw_stream_new_simple(pw_thread_loop_get_loop(out->loop_.get()), "Kelvari",
                                            props, &ev.stream, out.get()));
    if (!out->stream_) {
        pw_thread_loop_unlock(out->loop_.get());
        return nullptr;
    }
    out->live_stream_ = out->stream_.get();
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[1] = {StreamFormat(&builder)};
    const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                       PW_STREAM_FLAG_RT_PROCESS);
    if (pw_stream_connect(out->stream_.get(), PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) <
            0 ||
        pw_thread_loop_start(out->loop_.get()) < 0) {
        out->stream_.reset();
        pw_thread_loop_unlock(out->loop_.get());
        return nullptr;
    }
    // Waits for the server's word: it took the stream (paused until it is
    // linked, or streaming already), or there is no server, or it refused
    // the stream.
    const auto taken = [&] {
        return out->state_ == PW_STREAM_STATE_PAUSED || out->state_ == PW_STREAM_STATE_STREAMING;
    };
    const auto until = std::chrono::steady_clock::now() + kServerAnswer;
    while (!taken() && out->state_ != PW_STREAM_STATE_ERROR &&
           std::chrono::steady_clock::now() < until)
        pw_thread_loop_timed_wait(out->loop_.get(), 1);
    const bool running = taken();
    if (!running) out->stream_.reset();
    pw_thread_loop_unlock(out->loop_.get());
    if (!running) return nullptr;
    return out;
}

PipeWireOutput::~PipeWireOutput() {
    if (!loop_) return;
    // Destroyed under the loop's lock: after it, no process() runs.
    pw_thread_loop_lock(loop_.get());
    stream_.reset();
    pw_thread_loop_unlock(loop_.get());
    loop_.reset();
}

void PipeWireOutput::state_changed(int state) {
    // An error, or unconnected after it ran: the server went away. Paused
    // (the player never pauses the stream): not linked yet, moved to another
    // device, or its device went; which of them, the registry tells the
    // device thread.
    const int before = state_.exchange(state);
    if (state == PW_STREAM_STATE_ERROR ||
        (state == PW_STREAM_STATE_UNCONNECTED && before != PW_STREAM_STATE_UNCONNECTED &&
         before != PW_STREAM_STATE_CONNECTING))
        lost_ = true;
    pw_thread_loop_signal(loop_.get(), false);
}

bool PipeWireOutput::lost() const {
    return lost_.load(std::memory_order_relaxed);
}

bool PipeWireOutput::linked() const {
    return state_.load(std::memory_order_relaxed) == PW_STREAM_STATE_STREAMING;
}

void PipeWireOutput::process() {
    // Not stream_: while the stream is destroyed, stream_ already reads null
    // and a last cycle may still run here.
    pw_stream* const stream = live_stream_;
    pw_buffer* b = pw_stream_dequeue_buffer(stream);
    if (!b) return;
    spa_data& data = b->buffer->datas[0];
    if (!data.data) return (void)pw_stream_queue_buffer(stream, b);
    const std::uint32_t room = data.maxsize / kBytesPerFrame;
    std::uint32_t frames = b->requested ? std::uint32_t(b->requested) : kDefaultBlockFrames;
    frames = std::min(frames, room);

    // When this block's first frame is heard, by the server's documented
    // rule: after what its resampler keeps and what waits queued in the
    // stream, and after the delay to the device (in the graph's clock) as of
    // `now`, less what has passed since. No block of its own is added: the
    // delay already counts from the cycle this block is taken in.
    pw_time time{};
    std::int64_t delay = 0;
    if (pw_stream_get_time_n(stream, &time, sizeof time) == 0 && time.rate.denom != 0) {
        delay = time.delay * kSampleRate * std::int64_t(time.rate.num) / time.rate.denom +
                std::int64_t(time.queued) + std::int64_t(time.buffered);
        if (time.now > 0) delay -= (monotonic_ns() - time.now) * kSampleRate / 1'000'000'000;
    }
    render_(static_cast<Sample*>(data.data), int(frames), int(std::max<std::int64_t>(0, delay)));
    data.chunk->offset = 0;
    data.chunk->stride = kBytesPerFrame;
    data.chunk->size = frames * kBytesPerFrame;
    // Counted in frames, so that `queued` above is too.
    b->size = frames;
    pw_stream_queue_buffer(stream, b);
}

} // namespace kelvari::audio
