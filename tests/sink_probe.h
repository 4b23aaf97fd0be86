// When each sample reaches a sink, measured by the sound server itself: a
// capture stream on the sink's monitor, whose every buffer comes with the
// server's time (pw_stream_get_time_n). The probe finds the clicks in what
// it records and keeps the moment (CLOCK_MONOTONIC) each one passed; of a
// ramp (test_support.h), it keeps the last frame that passed.
//
// Where a buffer stands in time comes from PipeWire's scheduling, not from
// the player's model of it: the sink drives the graph, and a node that
// reads the driver's own output (its monitor) runs after the driver has
// finished its cycle, so it is scheduled in the next one. Each monitor
// buffer therefore carries the cycle before the one it arrives in: its
// first sample passed the sink one cycle (the buffer's own length) before
// the cycle `now` of its arrival, less the capture's delay and what its
// resampler holds.
//
// Threads: PipeWire's thread loop runs process(); the test reads clicks()
// under the probe's lock.
#pragma once

#include "test_support.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kelvari::test {

class SinkProbe {
public:
    // Records `sink`'s monitor; a sample louder than `threshold` after at
    // least `quiet_frames` quieter ones is a click.
    SinkProbe(const std::string& sink, int threshold = 8000, int quiet_frames = 2000)
        : threshold_(threshold), quiet_frames_(quiet_frames) {
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("sink-probe", nullptr);
        events_.version = PW_VERSION_STREAM_EVENTS;
        events_.process = [](void* self) { static_cast<SinkProbe*>(self)->process(); };
        pw_properties* props =
            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                              PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_TARGET_OBJECT,
                              sink.c_str(), PW_KEY_NODE_NAME, "sink-probe", nullptr);
        pw_thread_loop_lock(loop_);
        stream_ = pw_stream_new_simple(pw_thread_loop_get_loop(loop_), "sink-probe", props,
                                       &events_, this);
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_S16;
        info.rate = 44100;
        info.channels = 2;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* params[1] = {
            spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        pw_stream_connect(stream_, PW_DIRECTION_INPUT, PW_ID_ANY,
                          pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                          params, 1);
        pw_thread_loop_start(loop_);
        pw_thread_loop_unlock(loop_);
    }
    ~SinkProbe() {
        pw_thread_loop_lock(loop_);
        pw_stream_destroy(stream_);
        pw_thread_loop_unlock(loop_);
        pw_thread_loop_stop(loop_);
        pw_thread_loop_destroy(loop_);
    }
    SinkProbe(const SinkProbe&) = delete;
    SinkProbe& operator=(const SinkProbe&) = delete;

    // The moments (CLOCK_MONOTONIC, ns) each click passed the sink, in order.
    std::vector<std::int64_t> clicks() {
        std::lock_guard lock(mutex_);
        return clicks_;
    }
    // The index of the last ramp frame that passed the sink, -1 for none.
    std::int64_t last_ramp_frame() {
        std::lock_guard lock(mutex_);
        return last_ramp_;
    }
    // Breaks in a ramp that passed the sink: a frame that is not the one
    // after the frame before it (a block lost or repeated), or a gap of
    // other frames between two of its frames.
    int ramp_breaks() {
        std::lock_guard lock(mutex_);
        return ramp_breaks_;
    }
    // Buffers recorded so far: the probe is linked and running.
    int buffers() {
        std::lock_guard lock(mutex_);
        return buffers_;
    }

private:
    void process() {
        pw_buffer* b = pw_stream_dequeue_buffer(stream_);
        if (!b) return;
        const spa_data& d = b->buffer->datas[0];
        pw_time t{};
        pw_stream_get_time_n(stream_, &t, sizeof t);
        if (d.data && d.chunk && t.rate.denom) {
            const std::uint32_t frames = d.chunk->size / 4;
            const auto* s = reinterpret_cast<const std::int16_t*>(
                static_cast<const std::uint8_t*>(d.data) + d.chunk->offset);
            // The buffer carries the cycle before this one (see the top of
            // this file): its first sample passed the sink its own length
            // before `now`, and `delay` (graph ticks) and the resampler's
            // frames earlier still.
            const std::int64_t first_ns =
                t.now - t.delay * 1'000'000'000 * std::int64_t(t.rate.num) / t.rate.denom -
                (std::int64_t(frames) + std::int64_t(t.buffered)) * 1'000'000'000 / 44100;
            std::lock_guard lock(mutex_);
            ++buffers_;
            for (std::uint32_t i = 0; i < frames; ++i) {
                const bool loud = std::abs(s[2 * i]) > threshold_;
                if (loud && quiet_ >= quiet_frames_)
                    clicks_.push_back(first_ns + std::int64_t(i) * 1'000'000'000 / 44100);
                quiet_ = loud ? 0 : quiet_ + 1;
                const std::int64_t ramp = ramp_index(s[2 * i], s[2 * i + 1]);
                if (ramp >= 0) {
                    if (last_ramp_ >= 0 && (ramp_gap_ || ramp != last_ramp_ + 1)) ++ramp_breaks_;
                    ramp_gap_ = false;
                    last_ramp_ = ramp;
                } else if (last_ramp_ >= 0) {
                    ramp_gap_ = true;
                }
            }
        }
        pw_stream_queue_buffer(stream_, b);
    }

    const int threshold_, quiet_frames_;
    pw_thread_loop* loop_ = nullptr;
    pw_stream* stream_ = nullptr;
    pw_stream_events events_{};
    std::mutex mutex_;
    std::vector<std::int64_t> clicks_; // guarded by mutex_
    // The process thread's. What came before the probe was linked counts as
    // quiet: a sound already playing then begins, for the probe, there.
    int quiet_ = quiet_frames_;
    int buffers_ = 0;             // guarded by mutex_
    std::int64_t last_ramp_ = -1; // guarded by mutex_
    bool ramp_gap_ = false;       // likewise: other frames since the ramp's last
    int ramp_breaks_ = 0;         // likewise
};

} // namespace kelvari::test
