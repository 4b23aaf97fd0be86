/*
 * Captures what the default sink plays and hands it on as blocks of frames, each with the time its
 * first frame is heard. open() builds a threaded main loop, a context and a record stream, sets
 * the callbacks under the loop's lock, and returns once the connect request is sent. From then on
 * the callbacks do the work: check_source() opens the gate `accepting_` when the stream's source
 * proves to be a monitor, follow_default() closes it and moves the stream, and on_read() drains
 * the stream and delivers while the gate is open.
 */
#include "pulse_desktop.h"

#include "pulse_library.h"

#include <chrono>
#include <thread>

namespace kelvari::audio {
namespace {

// libpulse, loaded: open() and server_answers() go no further without it.
const pulse::Library& pa() {
    return *pulse::library();
}

// How long opening waits for the server to answer.
constexpr auto kServerAnswer = std::chrono::seconds(2);
// Reads of about 23 ms: the pictures' pace, without waking more often.
constexpr std::uint32_t kFragmentBytes = 1024 * kBytesPerFrame;

// Stopping waits for the loop's thread to end, so the loop's lock must not be held when this runs.
struct MainLoopDeleter {
    void operator()(pa_threaded_mainloop* loop) const {
        pa().threaded_mainloop_stop(loop);
        pa().threaded_mainloop_free(loop);
    }
};
struct ContextDeleter {
    void operator()(pa_context* context) const {
        pa().context_disconnect(context);
        pa().context_unref(context);
    }
};
struct StreamDeleter {
    void operator()(pa_stream* stream) const {
        pa().stream_disconnect(stream);
        pa().stream_unref(stream);
    }
};

// Waits, the loop's lock held, until `context` is ready or has failed, or
// the server has not answered in time.
bool WaitReady(pa_threaded_mainloop* loop, pa_context* context) {
    const auto until = std::chrono::steady_clock::now() + kServerAnswer;
    for (;;) {
        const pa_context_state_t state = pa().context_get_state(context);
        if (state == PA_CONTEXT_READY) return true;
        if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() >= until) return false;
        // The loop's thread needs this lock to handle the server's answer; sleeping with it held
        // would leave the state unchanged until the time ran out.
        pa().threaded_mainloop_unlock(loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pa().threaded_mainloop_lock(loop);
    }
}

} // namespace

struct PulseDesktop::Connection {
    // Destroyed in the reverse order: the stream first, the loop last.
    std::unique_ptr<pa_threaded_mainloop, MainLoopDeleter> loop;
    std::unique_ptr<pa_context, ContextDeleter> context;
    std::unique_ptr<pa_stream, StreamDeleter> stream;
};

PulseDesktop::PulseDesktop() : connection_(std::make_unique<Connection>()) {}

bool PulseDesktop::server_answers() {
    if (!pulse::library()) return false;
    std::unique_ptr<pa_threaded_mainloop, MainLoopDeleter> loop(pa().threaded_mainloop_new());
    if (!loop) return false;
    std::unique_ptr<pa_context, ContextDeleter> context(
        pa().context_new(pa().threaded_mainloop_get_api(loop.get()), "Kelvari"));
    if (!context ||
        pa().context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    if (pa().threaded_mainloop_start(loop.get()) < 0) return false;
    pa().threaded_mainloop_lock(loop.get());
    const bool ready = WaitReady(loop.get(), context.get());
    // Released under the lock because the loop's thread is still running. The loop itself goes at
    // the return, after the unlock.
    context.reset();
    pa().threaded_mainloop_unlock(loop.get());
    return ready;
}

std::unique_ptr<DesktopCapture> PulseDesktop::open() {
    if (!pulse::library()) return nullptr;
    std::unique_ptr<PulseDesktop> self(new PulseDesktop());
    Connection& c = *self->connection_;
    c.loop.reset(pa().threaded_mainloop_new());
    if (!c.loop) return nullptr;
    pa_proplist* props = pa().proplist_new();
    pa().proplist_sets(props, PA_PROP_APPLICATION_NAME, "Kelvari");
    pa().proplist_sets(props, PA_PROP_APPLICATION_ID, "io.github.kelvari.Kelvari");
    pa().proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "io.github.kelvari.Kelvari");
    c.context.reset(pa().context_new_with_proplist(pa().threaded_mainloop_get_api(c.loop.get()),
                                                   "Kelvari", props));
    // The context has its own copy of the properties, so the list is freed whether or not the
    // context was made.
    pa().proplist_free(props);
    if (!c.context ||
        pa().context_connect(c.context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa().threaded_mainloop_start(c.loop.get()) < 0)
        return nullptr;
    pa().threaded_mainloop_lock(c.loop.get());
    // Must unlock before the return: `self` is destroyed there, and its destructor stops the loop,
    // which would wait forever for a thread blocked on a lock held here.
    const auto fail = [&] {
        c.stream.reset();
        c.context.reset();
        pa().threaded_mainloop_unlock(c.loop.get());
        return nullptr;
    };
    if (!WaitReady(c.loop.get(), c.context.get())) return fail();

    // The server converts the monitor's sound to this format, which lets on_read() cast the bytes
    // straight to samples.
    const pa_sample_spec spec{PA_SAMPLE_S16LE, std::uint32_t(kSampleRate), std::uint8_t(kChannels)};
    c.stream.reset(
        pa().stream_new(c.context.get(), "Desktop sound for the pictures", &spec, nullptr));
    if (!c.stream) return fail();
    pa().stream_set_read_callback(
        c.stream.get(),
        [](pa_stream*, std::size_t bytes, void* me) {
            static_cast<PulseDesktop*>(me)->on_read(bytes);
        },
        self.get());
    pa().stream_set_moved_callback(
        c.stream.get(),
        [](pa_stream*, void* me) { static_cast<PulseDesktop*>(me)->check_source(); }, self.get());
    // The first source is checked here, since the moved callback does not run for the first
    // connection and the device index is not known before the stream is ready.
    pa().stream_set_state_callback(
        c.stream.get(),
        [](pa_stream* s, void* me) {
            if (pa().stream_get_state(s) == PA_STREAM_READY)
                static_cast<PulseDesktop*>(me)->check_source();
        },
        self.get());
    // A change of the default sink: the capture goes to its monitor.
    pa().context_set_subscribe_callback(
        c.context.get(),
        [](pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* me) {
            // The type also carries bits for new, changed or removed, hence the mask. Other server
            // changes arrive here too; follow_default() does nothing when the monitor is already
            // the right one.
            if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER)
                static_cast<PulseDesktop*>(me)->follow_default();
        },
        self.get());
    // Letting go of the operation does not cancel it.
    if (pa_operation* o =
            pa().context_subscribe(c.context.get(), PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
        pa().operation_unref(o);
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.fragsize = kFragmentBytes;
    // The two timing flags keep the latency known on this side, so that on_read() can ask for it
    // without a round trip to the server.
    const auto flags =
        pa_stream_flags_t(PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND | PA_STREAM_ADJUST_LATENCY |
                          PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    // Success means that the request was sent, not that the stream is ready: linked_to() stays
    // empty until check_source() has its answer.
    if (pa().stream_connect_record(c.stream.get(), "@DEFAULT_MONITOR@", &attr, flags) < 0)
        return fail();
    pa().threaded_mainloop_unlock(c.loop.get());
    return self;
}

PulseDesktop::~PulseDesktop() {
    Connection& c = *connection_;
    if (!c.loop) return;
    // Ended under the loop's lock: after it, no callback runs.
    pa().threaded_mainloop_lock(c.loop.get());
    if (c.stream) {
        pa().stream_set_read_callback(c.stream.get(), nullptr, nullptr);
        pa().stream_set_moved_callback(c.stream.get(), nullptr, nullptr);
        pa().stream_set_state_callback(c.stream.get(), nullptr, nullptr);
    }
    if (c.context) pa().context_set_subscribe_callback(c.context.get(), nullptr, nullptr);
    c.stream.reset();
    // Disconnecting also cancels lookups still pending, whose callbacks hold `this`.
    c.context.reset();
    pa().threaded_mainloop_unlock(c.loop.get());
    c.loop.reset();
}

// Asks the server about the stream's present source; the answer comes later on this same thread,
// and the gate stays shut if the lookup fails.
void PulseDesktop::check_source() {
    // On the loop's thread: until the source is known, nothing is kept.
    accepting_ = false;
    pa_stream* stream = connection_->stream.get();
    if (!stream) return;
    pa_operation* o = pa().context_get_source_info_by_index(
        connection_->context.get(), pa().stream_get_device_index(stream),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            if (eol || !info) return;
            auto* me = static_cast<PulseDesktop*>(data);
            if (info->monitor_of_sink == PA_INVALID_INDEX) {
                // Never a microphone: back to the default sink's monitor.
                ++me->refused_;
                me->follow_default();
                return;
            }
            {
                // The name is stored before the gate opens, so linked_to() does not see an open
                // gate with no name yet. It is copied because `info` lasts no longer than this
                // callback.
                std::lock_guard lock(me->mutex_);
                me->source_ = info->name;
            }
            me->accepting_ = true;
        },
        this);
    if (o) pa().operation_unref(o);
}

void PulseDesktop::follow_default() {
    // On the loop's thread: the default sink's monitor, by the sink's name.
    pa_operation* o = pa().context_get_sink_info_by_name(
        connection_->context.get(), "@DEFAULT_SINK@",
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            if (eol || !info || !info->monitor_source_name) return;
            auto* me = static_cast<PulseDesktop*>(data);
            pa_stream* stream = me->connection_->stream.get();
            if (!stream || pa().stream_get_state(stream) != PA_STREAM_READY) return;
            const char* now = pa().stream_get_device_name(stream);
            // Already on the right monitor: leaving here keeps the gate open and the capture
            // unbroken.
            if (now && std::string(now) == info->monitor_source_name) return;
            // Shut before the move, so that nothing from the source in between is delivered; the
            // moved callback runs check_source(), which opens it again.
            me->accepting_ = false;
            if (pa_operation* m = pa().context_move_source_output_by_name(
                    me->connection_->context.get(), pa().stream_get_index(stream),
                    info->monitor_source_name, nullptr, nullptr))
                pa().operation_unref(m);
        },
        this);
    if (o) pa().operation_unref(o);
}

void PulseDesktop::on_read(std::size_t) {
    pa_stream* stream = connection_->stream.get();
    const void* data = nullptr;
    std::size_t bytes = 0;
    // Drains all that is waiting, whatever byte count the callback was given. Zero bytes from the
    // peek means an empty buffer, which must not be dropped.
    while (pa().stream_readable_size(stream) > 0 && pa().stream_peek(stream, &data, &bytes) == 0 &&
           bytes > 0) {
        // Null data with a byte count is a hole in the recording: skipped here, but still dropped
        // below.
        if (data && accepting_.load(std::memory_order_relaxed)) {
            // The first frame read passed the sink `latency` ago, by the
            // server's account; a monitor's latency is negative: what the
            // sink has rendered is heard once the device has played what it
            // still holds.
            pa_usec_t latency = 0;
            int negative = 0;
            std::int64_t heard = steady_ns();
            // Microseconds to nanoseconds: a negative latency of 20000 puts `heard` 20 ms after
            // now, a positive 5000 puts it 5 ms before. With no timing yet, `heard` stays at now.
            if (pa().stream_get_latency(stream, &latency, &negative) == 0)
                heard += (negative ? 1 : -1) * std::int64_t(latency) * 1000;
            deliver(static_cast<const Sample*>(data), std::int64_t(bytes / kBytesPerFrame), heard);
        }
        // Needed for skipped fragments too, or the next peek would return the same one. `data` is
        // no longer valid after it.
        pa().stream_drop(stream);
    }
}

// Empty while the source is unknown or the stream is being moved, even though `source_` still
// holds the last name.
std::string PulseDesktop::linked_to() const {
    if (!accepting_) return {};
    std::lock_guard lock(mutex_);
    return source_;
}

} // namespace kelvari::audio
